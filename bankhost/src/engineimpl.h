#pragma once
// The engine behind bankhost::Engine: sessions, dispatch of transaction codes, the journal and
// fault injection. The transactions themselves live in queries.cpp, workflow.cpp, notices.cpp.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bankhost/engine.h"
#include "db.h"
#include "money.h"
#include "recordset.h"

namespace bankhost {

// A refusal of the bank: becomes the error text "CODE text".
class BankError : public std::runtime_error {
 public:
  BankError(std::string code, std::string text) : std::runtime_error(code + " " + text), code_(std::move(code)) {}
  const std::string& Code() const { return code_; }

 private:
  std::string code_;
};

// Throws BankError(code, the GBK form of `utf8` followed by `detail`). The detail comes from the
// request: bytes that are not printable GBK are shown as '?', and it is cut at 64 bytes.
[[noreturn]] void Refuse(const char* code, const char* utf8, const std::string& detail = "");

// `text` with every byte that is neither printable ASCII nor part of a GBK character replaced by
// '?', at most `limit` bytes.
std::string Printable(std::string_view text, size_t limit);

// Reads a request text as the bank accepts it: a record-set text holding `inputSection`, every
// section name, field name and value GBK without control bytes and within the size limits, no
// field twice in one record line (a value cannot carry " ;"). Throws BankError.
RecordSet ReadRequest(std::string_view text, const std::string& inputSection);

// The amount field `name` of a request in `currency` as the bank takes it: empty is a missing
// field (NTER002); malformed, beyond the amount range, finer than the currency's unit (more than
// two decimals, any fraction of yen) or not above zero it is refused (NTER009), never read
// loosely or rounded.
Money PositiveAmount(const Record& record, const char* name, const std::string& currency);

struct Caller {
  std::string user;
  std::string cltnbr;
};

struct Session {
  Caller caller;
  std::chrono::steady_clock::time_point expires;
  int lifetime = 0;
  // What is left of the session's budget (EngineOptions), as of `refilled`: requests in
  // thousandths, bytes.
  std::chrono::steady_clock::time_point refilled;
  std::int64_t requestCredit = 0;
  std::int64_t byteCredit = 0;
};

struct Tx {
  const Caller& caller;
  const std::string& code;
  const RecordSet& request;
  const Record& input;  // first record of the input section
  RecordSet answer;
};

class EngineImpl;
using Handler = void (EngineImpl::*)(Tx&);

struct TxDef {
  const char* input;   // input section
  const char* output;  // answer section
  Handler handler;
  bool writes;  // runs inside one store transaction
};

class EngineImpl : public Engine {
 public:
  explicit EngineImpl(const EngineOptions& options);

  using Engine::Login;
  Result Login(std::string_view user, std::string_view password, std::string_view peer) override;
  bool HasSession(std::string_view session) override;
  Result Logout(std::string_view session) override;
  Result Transact(std::string_view session, std::string_view code, std::string_view request) override;
  std::vector<JournalEntry> Journal(std::int64_t afterId, int limit) override;
  void InjectFault(const Fault& fault) override;
  void ClearFaults() override;

  // Seeding (seed.cpp) runs the real submission and decision paths.
  void SeedDemo();
  void SeedLarge(int invoices);
  void SeedDetails();
  void SeedNotices();
  void SeedBusiness();

 private:
  static const std::map<std::string, TxDef>& Definitions();

  // Runs the transaction read from `request`; its journal row is written in the same store
  // transaction as a business it changes. Called under mutex_.
  Result Dispatch(const Caller& caller, const std::string& code, const TxDef& def, const RecordSet& set,
                  std::string_view request);
  Result JournalisedRefusal(const std::string& code, const std::string& user, std::string_view request,
                            const std::string& text);
  std::optional<Caller> LiveCaller(const std::string& session);
  // The caller of a live session whose budget takes one more request of `bytes`, charged to it;
  // with `refusal` set (and nothing charged) when the budget is spent.
  std::optional<Caller> Admit(const std::string& session, size_t bytes, std::string& refusal);
  // Log-in back-off (under sessionsMutex_): a pair of user name and peer backs off after a few
  // failures in a row; a user name, or a peer, only at a much higher rate of failures.
  struct Failures {
    int count = 0;  // pair: failures in a row; wide: failures in the current window
    std::chrono::steady_clock::time_point until;   // locked out until
    std::chrono::steady_clock::time_point window;  // wide: start of the current window
  };
  bool LockedOut(const std::string& user, const std::string& peer);
  void CountFailure(const std::string& user, const std::string& peer);
  void CountWideFailure(std::map<std::string, Failures>& table, const std::string& key);
  void ClearFailures(const std::string& user, const std::string& peer);
  std::chrono::steady_clock::time_point Now() const;
  void PruneJournal();
  std::optional<Fault> TakeFault(const std::string& code);
  // Waits out a Delay or Hold fault (called without a lock); false for every other kind.
  static bool WaitOut(const Fault& fault);
  Result Faulted(const Fault& fault, const std::string& session, const std::string& code, std::string_view request);
  // One journal row; texts are kept up to journalTextLimit bytes.
  void Journalise(const std::string& code, const std::string& user, bool ok, std::string_view request,
                  std::string_view answer);
  bool HasSchema();
  void CreateStore();
  void CreateSchema();
  void CreateUser(const std::string& name, const std::string& cltnbr, const std::string& info, int lifetime);
  std::string NextNumber(const std::string& counter, const std::string& prefix);

  // Paging by position: `stmt` selects `rec` (column 0) and then the `keyColumns` columns of its
  // sort key, and already starts after the key a continued request carries (see ResumeKey); its
  // LIMIT is the parameter at `limitIndex`. One page goes into `output`; while more rows follow,
  // the next request's CTNKEY is the last row's sort key, so no page re-reads earlier rows.
  void Page(Tx& tx, Stmt& stmt, int limitIndex, int keyColumns, const std::string& output);
  // Paging over records already gathered (short lists): CTNKEY is an offset.
  void Page(Tx& tx, const Records& all, const std::string& output);
  // The offset a continued request asks for (its CTNKEY), 0 for a first request.
  static size_t Offset(const Tx& tx);
  // The sort key a continued request carries in CTNKEY (parts separated by ','), one part per
  // entry of `digitsOnly`; empty for a first request. A part marked true must be a non-empty
  // number, the others letters and digits; anything else is refused with NTER009.
  static std::vector<std::string> ResumeKey(const Tx& tx, std::initializer_list<bool> digitsOnly);
  void Continue(Tx& tx, bool continued, bool more, const std::string& next);

  // queries.cpp
  void QryLimits(Tx& tx);       // NTQRYFCT
  void QryContracts(Tx& tx);    // NTCONLT1, NTCONLT2
  void QryInvoiceList(Tx& tx);  // NTIVCLST
  void QryControl(Tx& tx);      // NTFCTCTL
  void QryPending(Tx& tx);      // NTWAUFQY, NTWCLFQY, NTFCTQRY
  void QryDetails(Tx& tx);      // the nine detail queries
  void QryAccounts(Tx& tx);     // NTCUSACC
  void QryDepartments(Tx& tx);  // NTDPTNBR
  void QryBusiness(Tx& tx);     // NTFCTINF
  void QryHistory(Tx& tx);      // NTQBSHST
  void QryNotice(Tx& tx);       // the fourteen notice codes
  void QryNoticeList(Tx& tx);   // NTNTCLST

  // workflow.cpp
  void Submit(Tx& tx);  // every application code
  void Decide(Tx& tx);  // NTFCTGRT
  Record DecideOne(const Caller& caller, const Record& request);
  void Execute(const std::string& reqnbr, const Caller& approver, const std::string& opinion, Record& result);
  void AddFlow(const std::string& reqnbr, Record step);
  void SetState(const std::string& reqnbr, const std::string& reqsta, const std::string& rtnflg);
  bool HasRole(const Caller& caller, const std::string& busmod, bool approver);
  std::optional<bankhost::Record> Contract(const std::string& cltnbr, const std::string& connum);
  void SaveRec(const char* table, const char* keyColumn, const std::string& key, const bankhost::Record& rec);
  void Notify(const std::string& cltnbr, const std::string& code, bankhost::Record rec, const Records& lines);
  struct Detail {
    std::int64_t id = 0;
    bankhost::Record rec;
  };
  std::optional<Detail> Invoice(const std::string& cltnbr, const std::string& connum, const std::string& ivcnbr);
  void UpdateDetail(const Detail& detail);
  void InsertDetail(const std::string& kind, const std::string& cltnbr, const std::string& fctval,
                    const bankhost::Record& rec, const std::string& dateField, const std::string& partyField);
  void ApplyEffects(const std::string& reqnbr, const std::string& cltnbr, const bankhost::Record& business,
                    const Records& rows);
  // Books the new limit; answers its CONNUM.
  std::string BookLimit(const std::string& cltnbr, const bankhost::Record& business);
  void BookChange(const std::string& cltnbr, const bankhost::Record& business);
  void BookInvoices(const std::string& cltnbr, const bankhost::Record& business, const Records& rows);
  std::string UserAlias(const std::string& user);
  // Runs one handler directly, inside the caller's store transaction (used by the seed).
  RecordSet Direct(const Caller& caller, const std::string& code, const RecordSet& request);

  void RefuseRepeatedReference(const std::string& cltnbr, const std::string& yurref);
  void RefuseSecondHandling(const std::string& cltnbr, const std::string& original, const std::string& enttyp);

  EngineOptions options_;
  // mutex_ guards the store and the faults; sessionsMutex_ the sessions and the back-off. When
  // both are held, mutex_ is taken first.
  std::mutex mutex_;
  std::mutex sessionsMutex_;
  Db db_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, Failures> pairFailures_;  // keyed user name, NUL, peer
  std::map<std::string, Failures> userFailures_;
  std::map<std::string, Failures> peerFailures_;
  std::vector<Fault> faults_;
  int journalWrites_ = 0;
};

// A record whose values are written in UTF-8 in the sources and kept in GBK.
bankhost::Record G(std::initializer_list<std::pair<const char*, std::string>> fields);

std::string Now14();
std::string Today();
// Calendar arithmetic on YYYYMMDD dates.
std::string AddDays(const std::string& date, int days);
std::string AddYears(const std::string& date, int years);

}  // namespace bankhost
