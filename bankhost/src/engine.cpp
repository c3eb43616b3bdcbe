/*
 * Runs the bank host over one SQLite store: it opens, creates and seeds the store, logs users in
 * against salted password hashes with back-off on failures, keeps sessions with request and byte
 * credit, and sends each transaction code to its definition's handler. Login and Transact first
 * take any injected fault for their code; Transact then admits the caller and reads and checks the
 * request before taking mutex_, which is held for the connection, the journal and the fault list,
 * while sessionsMutex_ is held for sessions and the failure tables. A writing business commits in
 * one transaction with its journal row, and refusals are journalled too.
 */
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <thread>

#include "engineimpl.h"
#include "gbk.h"
#include "hostparams.h"
#include "kdf.h"
#include "money.h"

namespace bankhost {
namespace {

// Limits, in bytes, on a whole request, one value and one name; kMaxRecords caps one section's
// records, a failure table is pruned once it reaches kMaxFailureEntries, and the journal is pruned
// after every kJournalPruneEvery rows this engine writes.
constexpr size_t kMaxRequest = 4 * 1024 * 1024;
constexpr size_t kMaxValue = 1024;
constexpr size_t kMaxName = 64;
constexpr size_t kMaxRecords = 2000;
constexpr size_t kMaxFailureEntries = 4096;
constexpr int kJournalPruneEvery = 1000;

// The 32-byte buffer holds the 8- and 14-digit stamps built from it.
std::string Stamp(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

// Backs gbk_contains(text, part): both arguments are read as raw bytes so GBK text is not
// reinterpreted as UTF-8, and a NULL argument counts as empty.
void ContainsFn(sqlite3_context* context, int, sqlite3_value** values) {
  auto text = static_cast<const char*>(sqlite3_value_blob(values[0]));
  auto part = static_cast<const char*>(sqlite3_value_blob(values[1]));
  std::string_view t(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(values[0])));
  std::string_view p(part ? part : "", static_cast<size_t>(sqlite3_value_bytes(values[1])));
  sqlite3_result_int(context, GbkContains(t, p) ? 1 : 0);
}

// record_money(rec, name): the amount field `name` of a stored record line, NULL when absent or
// malformed.
void RecordMoneyFn(sqlite3_context* context, int, sqlite3_value** values) {
  auto text = static_cast<const char*>(sqlite3_value_blob(values[0]));
  auto name = static_cast<const char*>(sqlite3_value_blob(values[1]));
  std::string_view line(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(values[0])));
  std::string_view field(name ? name : "", static_cast<size_t>(sqlite3_value_bytes(values[1])));
  std::optional<Money> amount = ParseMoney(RecordSet::FieldInLine(line, field));
  if (amount) {
    sqlite3_result_int64(context, *amount);
  } else {
    sqlite3_result_null(context);
  }
}

// Control bytes other than the line breaks, tab and form feed a value may carry.
bool HasControlBytes(std::string_view text, bool lineBreaksAllowed) {
  for (unsigned char c : text) {
    // DEL counts as a control byte; bytes from 0x80 up pass here and are left to the GBK check.
    if (c == 0x7F) return true;
    if (c >= 0x20) continue;
    // Tab passes everywhere; carriage return, line feed and form feed only when lineBreaksAllowed,
    // as for values but not names.
    bool allowed = c == '\t' || (lineBreaksAllowed && (c == '\r' || c == '\n' || c == '\f'));
    if (!allowed) return true;
  }
  return false;
}

bool CleanName(std::string_view name) {
  return name.size() <= kMaxName && IsGbk(name) && !HasControlBytes(name, false);
}

// Every section name, field name and value must be GBK, free of control bytes and of sane size.
void CheckValues(const RecordSet& request) {
  for (const auto& [section, records] : request.Sections()) {
    // Refuse throws, so the first offending name or value ends the check, with the field or
    // section name as detail.
    if (!CleanName(section)) Refuse("NTER003", "段名非法:", section);
    if (records.size() > kMaxRecords) Refuse("NTER003", "记录过多:", section);
    for (const Record& record : records) {
      for (const auto& [name, value] : record) {
        if (!CleanName(name)) Refuse("NTER003", "字段名非法:", name);
        if (!IsGbk(value) || HasControlBytes(value, true)) Refuse("NTER003", "包含非法字符:", name);
        if (value.size() > kMaxValue) Refuse("NTER003", "字段过长:", name);
      }
    }
  }
}

// The journal keeps a bounded prefix of every text.
std::string Bounded(std::string_view text, size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // Example: limit 10 and a 25-byte text give its first 10 bytes followed by "...(25 bytes)".
  return std::string(text.substr(0, limit)) + "...(" + std::to_string(text.size()) + " bytes)";
}

// A new store file is created readable by its owner only; SQLite gives its WAL and shared-memory
// files the same mode. The folder is the caller's (the bank link makes its own 0700).
const std::string& PrepareStoreFile(const std::string& path) {
  // An empty path and ":memory:" name no file to create.
  if (path.empty() || path == ":memory:") return path;
  // O_EXCL makes the open fail on an existing file, so only a new store gets mode 0600; SQLite
  // then opens the empty file as a new database.
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return path;
}

// A business commits with synchronous=FULL; everything else (queries' journal rows, log-ins)
// with NORMAL, which WAL keeps consistent and which the next business commit makes durable.
class DurableScope {
 public:
  explicit DurableScope(Db& db) : db_(db) { db_.Exec("PRAGMA synchronous=FULL"); }
  ~DurableScope() {
    try {
      db_.Exec("PRAGMA synchronous=NORMAL");
    } catch (...) {
    }
  }
  DurableScope(const DurableScope&) = delete;
  DurableScope& operator=(const DurableScope&) = delete;

 private:
  Db& db_;
};

}  // namespace

// Keeps printable ASCII and whole valid GBK pairs, writes '?' for any other byte, and stops before
// the output passes limit. Example with limit 3: 'A', byte 0x01, then a valid pair gives "A?",
// since the pair would bring the output to 4 bytes.
std::string Printable(std::string_view text, size_t limit) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < limit; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    // The i + 1 test turns a lead byte at the very end of the text into '?'.
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size() && IsGbk(text.substr(i, 2))) {
      if (out.size() + 2 > limit) break;
      out.append(text.substr(i, 2));
      ++i;
      continue;
    }
    out += '?';
  }
  return out;
}

// Checks run in this order: size before parsing, then the required input section, then each name
// and value, then repeated field names in the raw text; each failure throws BankError.
RecordSet ReadRequest(std::string_view text, const std::string& inputSection) {
  if (text.size() > kMaxRequest) Refuse("NTER003", "请求过长");
  RecordSet set;
  if (!set.Parse(text)) Refuse("NTER001", "请求格式错误");
  if (!set.Has(inputSection)) Refuse("NTER001", "缺少输入段:", inputSection);
  CheckValues(set);
  std::string repeated = RecordSet::RepeatedField(text);
  if (!repeated.empty()) Refuse("NTER009", "字段重复(字段值不能含\" ;\"):", repeated);
  return set;
}

[[noreturn]] void Refuse(const char* code, const char* utf8, const std::string& detail) {
  // The message is the fixed text converted to GBK followed by at most kMaxName bytes of the
  // detail, which Printable limits to printable ASCII, valid GBK pairs and '?'.
  throw BankError(code, Gbk(utf8) + Printable(detail, kMaxName));
}

std::string Now14() { return Stamp("%Y%m%d%H%M%S"); }
std::string Today() { return Stamp("%Y%m%d"); }

// Expects a date as eight digits YYYYMMDD. timegm normalises the out-of-range day in place:
// 20240301 with -1 sets day 0 of March, which becomes 20240229. Noon keeps the arithmetic away
// from midnight.
std::string AddDays(const std::string& date, int days) {
  std::tm day{};
  day.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  day.tm_mon = std::stoi(date.substr(4, 2)) - 1;
  day.tm_mday = std::stoi(date.substr(6, 2)) + days;
  day.tm_hour = 12;
  timegm(&day);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y%m%d", &day);
  return buffer;
}

std::string AddYears(const std::string& date, int years) {
  std::string next = std::to_string(std::stoi(date.substr(0, 4)) + years) + date.substr(4);
  // 29 February of a leap year becomes 28 February.
  return next.substr(4) == "0229" ? next.substr(0, 4) + "0228" : next;
}

std::unique_ptr<Engine> Engine::Open(const EngineOptions& options) { return std::make_unique<EngineImpl>(options); }

// Opens its own read-only connection, so it needs no engine. Rows are read newest first so LIMIT
// keeps the latest ones, then reversed to come back oldest first.
std::vector<JournalEntry> Engine::ReadJournal(const std::string& dbPath, int limit) {
  Db db(dbPath, true);
  Stmt stmt = db.Prepare("SELECT id, at, code, usrnam, ok, request, answer FROM journal ORDER BY id DESC LIMIT ?1");
  stmt.Bind(1, limit);
  std::vector<JournalEntry> entries;
  while (stmt.Step()) {
    entries.push_back(
        {stmt.Int(0), stmt.Text(1), stmt.Text(2), stmt.Text(3), stmt.Int(4) != 0, stmt.Text(5), stmt.Text(6)});
  }
  return {entries.rbegin(), entries.rend()};
}

namespace {
// Detail queries filtered by currency keep their (dat, id) order from details_ccy; the plain
// query index would read every row of the account to test its currency. business_ref finds a
// customer's business by reference; journal_at serves the journal's retention; details_limit
// gives a limit's invoices in the order of their id, so that a page of them reads that page.
constexpr const char* kLaterIndexes =
    "CREATE INDEX IF NOT EXISTS details_ccy ON details(kind, cltnbr, fctval, ccy, dat);"
    "CREATE INDEX IF NOT EXISTS business_ref ON business(cltnbr, yurref);"
    "CREATE INDEX IF NOT EXISTS journal_at ON journal(at);"
    "CREATE INDEX IF NOT EXISTS details_limit ON details(connum);";
}  // namespace

// PrepareStoreFile runs in the initialiser, before db_ opens the path, so a new store file exists
// with its mode set first. Option values below 1 are raised to 1 so page size, KDF iterations and
// both failure thresholds are at least one.
EngineImpl::EngineImpl(const EngineOptions& options) : options_(options), db_(PrepareStoreFile(options.dbPath)) {
  if (options_.pageSize < 1) options_.pageSize = 1;
  if (options_.kdfIterations < 1) options_.kdfIterations = 1;
  if (options_.loginFreeFailures < 1) options_.loginFreeFailures = 1;
  if (options_.loginWideFailures < 1) options_.loginWideFailures = 1;
  // foreign_keys is per connection and must be set on each open.
  db_.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  // Both functions are registered on this connection only, so SQL that calls them must run through
  // db_.
  sqlite3_create_function(db_.Handle(), "gbk_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ContainsFn,
                          nullptr, nullptr);
  sqlite3_create_function(db_.Handle(), "record_money", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, RecordMoneyFn,
                          nullptr, nullptr);
  if (!HasSchema()) CreateStore();
  // Indexes added since the first stores were made; they cost nothing when present.
  db_.Exec(kLaterIndexes);
  // Old journal rows are dropped on every open as well as after each kJournalPruneEvery writes.
  PruneJournal();
}

bool EngineImpl::HasSchema() {
  Stmt exists = db_.Prepare("SELECT count(*) FROM sqlite_master WHERE name='meta'");
  exists.Step();
  return exists.Int(0) != 0;
}

// Schema and seed commit together: a store killed while seeding is seeded again next time.
// Another process may be creating the same new store at this moment: whoever takes the write
// lock first creates it, and the other waits for that lock (as long as a large seed may take) and
// then finds the store made.
void EngineImpl::CreateStore() {
  constexpr int kCreationWaitMs = 10 * 60 * 1000;
  // The long wait covers only BEGIN IMMEDIATE, which may queue behind another process's seeding;
  // it is set back before any other statement runs.
  db_.SetBusyTimeout(kCreationWaitMs);
  Transaction transaction(db_);
  db_.SetBusyTimeout(Db::kBusyTimeoutMs);
  // Checked again under the write lock: another process may have made the store while this one
  // waited; returning lets the destructor roll back the empty transaction.
  if (HasSchema()) return;
  CreateSchema();
  // "large" gets the demo seed and then the large one.
  if (options_.seed == "demo" || options_.seed == "large") SeedDemo();
  if (options_.seed == "large") SeedLarge(100000);
  transaction.Commit();
}

void EngineImpl::CreateSchema() {
  db_.Exec(R"SQL(
    CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);
    CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
    CREATE TABLE corp(cltnbr TEXT PRIMARY KEY, info TEXT NOT NULL, props TEXT NOT NULL);
    CREATE TABLE users(usrnam TEXT PRIMARY KEY, cltnbr TEXT NOT NULL, salt TEXT NOT NULL, hash TEXT NOT NULL,
                       iter INTEGER NOT NULL, lifetime INTEGER NOT NULL, info TEXT NOT NULL);
    CREATE TABLE perms(usrnam TEXT NOT NULL, seq INTEGER NOT NULL, busmod TEXT NOT NULL, modals TEXT NOT NULL,
                       opr INTEGER NOT NULL, aut INTEGER NOT NULL);
    CREATE TABLE fctacc(cltnbr TEXT NOT NULL, busmod TEXT NOT NULL, fctval TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE TABLE cusacc(cltnbr TEXT NOT NULL, bbknbr TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE TABLE depts(parent TEXT NOT NULL, mnucod TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE TABLE contracts(connum TEXT PRIMARY KEY, cltnbr TEXT NOT NULL, side TEXT NOT NULL, fctval TEXT NOT NULL,
                           rec TEXT NOT NULL);
    CREATE TABLE details(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, cltnbr TEXT NOT NULL, fctval TEXT NOT NULL,
                         connum TEXT NOT NULL, ivcnbr TEXT NOT NULL, ccy TEXT NOT NULL, dat TEXT NOT NULL,
                         cpname TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE INDEX details_query ON details(kind, cltnbr, fctval, dat);
    CREATE INDEX details_invoice ON details(connum, ivcnbr);
    CREATE TABLE business(reqnbr TEXT PRIMARY KEY, cltnbr TEXT NOT NULL, side TEXT NOT NULL, enttyp TEXT NOT NULL,
                          busmod TEXT NOT NULL, oprusr TEXT NOT NULL, trsdat TEXT NOT NULL, reqsta TEXT NOT NULL,
                          rtnflg TEXT NOT NULL, yurref TEXT NOT NULL, connum TEXT NOT NULL, rec TEXT NOT NULL);
    CREATE INDEX business_query ON business(cltnbr, trsdat);
    CREATE TABLE busrows(reqnbr TEXT NOT NULL, seq INTEGER NOT NULL, rec TEXT NOT NULL);
    CREATE INDEX busrows_req ON busrows(reqnbr, seq);
    CREATE TABLE flow(reqnbr TEXT NOT NULL, seq INTEGER NOT NULL, rec TEXT NOT NULL);
    CREATE INDEX flow_req ON flow(reqnbr, seq);
    CREATE TABLE notices(trxnbr TEXT NOT NULL, code TEXT NOT NULL, cltnbr TEXT NOT NULL, rec TEXT NOT NULL,
                         PRIMARY KEY(trxnbr, code));
    CREATE TABLE notlines(trxnbr TEXT NOT NULL, code TEXT NOT NULL, seq INTEGER NOT NULL, rec TEXT NOT NULL);
    CREATE TABLE journal(id INTEGER PRIMARY KEY, at TEXT NOT NULL, code TEXT NOT NULL, usrnam TEXT NOT NULL,
                         ok INTEGER NOT NULL, request TEXT NOT NULL, answer TEXT NOT NULL);
    INSERT INTO meta VALUES('schema', '1');
  )SQL");
}

// Each user gets a fresh salt, and the iteration count is stored beside the hash so that Login
// verifies with the count the hash was made with, even after kdfIterations changes.
void EngineImpl::CreateUser(const std::string& name, const std::string& cltnbr, const std::string& info, int lifetime) {
  std::string salt = RandomHex(16);
  Stmt stmt = db_.Prepare("INSERT INTO users VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  stmt.Bind(1, name).Bind(2, cltnbr).Bind(3, salt);
  stmt.Bind(4, HashPassword(options_.seedPassword, salt, options_.kdfIterations));
  stmt.Bind(5, options_.kdfIterations).Bind(6, lifetime).Bind(7, info);
  stmt.Run();
}

std::string EngineImpl::NextNumber(const std::string& counter, const std::string& prefix) {
  // The counter row is created at 0 on first use, then incremented and read, so the first number
  // of a counter is 1.
  db_.Prepare("INSERT OR IGNORE INTO counters VALUES(?1, 0)").Bind(1, counter).Run();
  db_.Prepare("UPDATE counters SET value = value + 1 WHERE name = ?1").Bind(1, counter).Run();
  Stmt stmt = db_.Prepare("SELECT value FROM counters WHERE name = ?1");
  stmt.Bind(1, counter).Step();
  std::string digits = std::to_string(stmt.Int(0));
  // Pads to at least eight digits: counter 42 with prefix "R" gives "R00000042"; values of nine
  // digits or more are not cut.
  return prefix + std::string(digits.size() < 8 ? 8 - digits.size() : 0, '0') + digits;
}

std::chrono::steady_clock::time_point EngineImpl::Now() const {
  return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

namespace {

// The NUL separator keeps ("ab", "c") and ("a", "bc") as different keys.
std::string PairKey(const std::string& user, const std::string& peer) { return user + '\0' + peer; }

// Only lock-outs in force, and windows still counting, are worth keeping when a table is full.
template <class Table>
void Prune(Table& table, std::chrono::steady_clock::time_point now, std::chrono::milliseconds window) {
  // Below kMaxFailureEntries nothing is removed; at that size, entries whose lock-out has ended
  // and whose window has run out are erased.
  if (table.size() < kMaxFailureEntries) return;
  std::erase_if(table, [&](const auto& entry) { return entry.second.until <= now && entry.second.window + window <= now; });
}

}  // namespace

bool EngineImpl::LockedOut(const std::string& user, const std::string& peer) {
  auto now = Now();
  auto locked = [now](const std::map<std::string, Failures>& table, const std::string& key) {
    auto it = table.find(key);
    return it != table.end() && it->second.until > now;
  };
  // The user and the pair are always checked; the address only when one is given.
  return locked(pairFailures_, PairKey(user, peer)) || locked(userFailures_, user) ||
         (!peer.empty() && locked(peerFailures_, peer));
}

void EngineImpl::CountFailure(const std::string& user, const std::string& peer) {
  auto now = Now();
  const std::chrono::milliseconds window(options_.loginWideWindowMs);
  Prune(pairFailures_, now, std::chrono::milliseconds(0));
  Failures& pair = pairFailures_[PairKey(user, peer)];
  ++pair.count;
  int over = pair.count - options_.loginFreeFailures;
  if (over >= 0) {
    // Exponential back-off once the free failures are used: with loginFreeFailures 3 and
    // loginBackoffMs 1000, failure 3 locks the pair for 1 s, failure 4 for 2 s, failure 5 for 4 s,
    // up to loginBackoffMaxMs; the shift stops at 20 to keep it bounded.
    long long delay = static_cast<long long>(options_.loginBackoffMs) << std::min(over, 20);
    delay = std::min<long long>(delay, options_.loginBackoffMaxMs);
    pair.until = now + std::chrono::milliseconds(delay);
  }
  Prune(userFailures_, now, window);
  CountWideFailure(userFailures_, user);
  if (!peer.empty()) {
    Prune(peerFailures_, now, window);
    CountWideFailure(peerFailures_, peer);
  }
}

void EngineImpl::CountWideFailure(std::map<std::string, Failures>& table, const std::string& key) {
  auto now = Now();
  const std::chrono::milliseconds window(options_.loginWideWindowMs);
  Failures& failures = table[key];
  // A fixed window: the first failure after the window ends opens a new one at now with the count
  // at zero.
  if (failures.window + window <= now) {
    failures.window = now;
    failures.count = 0;
  }
  // Reaching loginWideFailures inside one window locks the key until that window ends: with 5
  // allowed and a 60 s window opened at t, the fifth failure locks until t + 60 s.
  if (++failures.count >= options_.loginWideFailures) failures.until = failures.window + window;
}

void EngineImpl::ClearFailures(const std::string& user, const std::string& peer) {
  // A success ends the back-off of its own pair only: the rate of a name or an address stands.
  pairFailures_.erase(PairKey(user, peer));
}

Result EngineImpl::Login(std::string_view user, std::string_view password, std::string_view peer) {
  const std::string name(user);
  const std::string peerName(peer);
  // Only the printable name goes into the journal; the password appears in no row.
  const std::string request = "USRNAM=" + Printable(name, kMaxName);
  const std::string refusal = "FSSC001 " + Gbk("用户名或密码错误");
  std::optional<Fault> fault;
  {
    std::lock_guard lock(mutex_);
    fault = TakeFault("LOGIN");
  }
  // Delay and Hold are waited out and then forgotten, so the login goes on normally; Truncated
  // goes on and halves a successful answer; every other kind answers at once through Faulted.
  if (fault && WaitOut(*fault)) fault.reset();
  bool truncate = fault && fault->kind == FaultKind::Truncated;
  if (fault && !truncate) {
    std::lock_guard lock(mutex_);
    return Faulted(*fault, "", "LOGIN", request);
  }
  auto refuse = [&](bool counted) {
    // Failures feed the back-off; a refusal for an existing lock-out is not counted, so a refusal
    // during a lock-out does not lengthen it.
    if (counted) {
      std::lock_guard lock(sessionsMutex_);
      CountFailure(name, peerName);
    }
    std::lock_guard lock(mutex_);
    Journalise("LOGIN", name, false, request, refusal);
    return Result{false, refusal};
  };
  // Malformed input counts as a failed attempt and gets the same refusal text as a wrong password.
  if (!IsGbk(user) || user.size() > kMaxName || HasControlBytes(user, false) || password.size() > 256) {
    return refuse(true);
  }
  {
    std::lock_guard lock(sessionsMutex_);
    // Checked before the hash so that a locked-out caller costs no hashing work.
    if (LockedOut(name, peerName)) return refuse(false);
  }
  struct Account {
    bool found = false;
    std::string cltnbr, salt, hash, info;
    int iterations = 0;
    int lifetime = 0;
  } account;
  {
    std::lock_guard lock(mutex_);
    Stmt stmt = db_.Prepare("SELECT cltnbr, salt, hash, iter, lifetime, info FROM users WHERE usrnam = ?1");
    stmt.Bind(1, name);
    if (stmt.Step()) {
      account = {true,
                 stmt.Text(0),
                 stmt.Text(1),
                 stmt.Text(2),
                 stmt.Text(5),
                 static_cast<int>(stmt.Int(3)),
                 static_cast<int>(stmt.Int(4))};
    }
  }
  // The expensive part runs outside every lock, so that other users' transactions never wait
  // for it; an unknown name costs the same work, so that the time does not tell names apart.
  if (options_.whileHashing) options_.whileHashing();
  std::string hash = HashPassword(password, account.found ? account.salt : "0000000000000000",
                                  account.found ? account.iterations : options_.kdfIterations);
  // An unknown name and a wrong password are refused alike and both counted.
  if (!account.found || !SameSecret(hash, account.hash)) return refuse(true);

  std::lock_guard lock(mutex_);
  try {
    // A negative stored lifetime means the configured default.
    int lifetime = account.lifetime < 0 ? options_.sessionSeconds : account.lifetime;
    Record info = RecordSet::ParseLine(account.info);
    RecordSet answer;
    std::string token = RandomHex(32);
    info["SESSID"] = token;
    info["USRNAM"] = name;
    info["SVRTIM"] = Now14();
    info["SESTMO"] = std::to_string(lifetime);
    answer.Add("NVLOGINZ", info);

    Stmt perms = db_.Prepare("SELECT busmod, modals, opr, aut FROM perms WHERE usrnam = ?1 ORDER BY seq");
    perms.Bind(1, name);
    while (perms.Step()) {
      bool opr = perms.Int(2) != 0;
      bool aut = perms.Int(3) != 0;
      Record base{{"BUSCOD", "N33010"},
                  {"BUSMOD", perms.Text(0)},
                  {"MODALS", perms.Text(1)},
                  {"BUSOPR", opr ? "Y" : "N"},
                  {"BUSAUT", aut ? "Y" : "N"}};
      // A user with both roles gets two records for the mode, one with OPRSTP BUSOPR and one with
      // BUSAUT.
      if (opr) {
        base["OPRSTP"] = "BUSOPR";
        answer.Add("VPAUTY", base);
      }
      // A mode held without either role (a user who only queries) still gets one record: the
      // client's menu shows its queries only to users with a record of the business code.
      if (aut || !opr) {
        base["OPRSTP"] = "BUSAUT";
        answer.Add("VPAUTY", base);
      }
    }
    Stmt corp = db_.Prepare("SELECT info, props FROM corp WHERE cltnbr = ?1");
    corp.Bind(1, account.cltnbr);
    if (corp.Step()) {
      answer.Add("CORPINFO", RecordSet::ParseLine(corp.Text(0)));
      answer.Add("PROPCORPS", RecordSet::ParseLine(corp.Text(1)));
    }
    answer.Add("NEWHOSTPARAM", Record{{"TABTXT", HostParamText()}});
    {
      std::lock_guard sessionsLock(sessionsMutex_);
      ClearFailures(name, peerName);
      auto now = Now();
      // Sessions nobody ended are dropped once expired, so that the table does not grow for ever.
      std::erase_if(sessions_, [now](const auto& entry) { return entry.second.expires <= now; });
      // A new session starts with full credit; request credit is kept in thousandths of a request,
      // so a burst of 10 starts at 10000.
      sessions_[token] = {Caller{name, account.cltnbr},
                          now + std::chrono::seconds(lifetime),
                          lifetime,
                          now,
                          std::int64_t{options_.sessionRequestBurst} * 1000,
                          options_.sessionByteBurst};
    }
    std::string text = answer.ToText();
    // The token is removed before journalling, so the journal row carries no session id.
    info.erase("SESSID");
    Journalise("LOGIN", name, true, request, RecordSet::LineOf(info));
    if (truncate) text.resize(text.size() / 2);
    return {true, text};
  } catch (const std::exception&) {
    return {false, "NTER999 " + Gbk("主机处理失败")};
  }
}

// Unlike LiveCaller this neither extends the session nor removes it when expired.
bool EngineImpl::HasSession(std::string_view session) {
  std::lock_guard lock(sessionsMutex_);
  auto it = sessions_.find(std::string(session));
  return it != sessions_.end() && it->second.expires > Now();
}

std::optional<Caller> EngineImpl::LiveCaller(const std::string& session) {
  std::lock_guard lock(sessionsMutex_);
  auto it = sessions_.find(session);
  if (it == sessions_.end()) return std::nullopt;
  auto now = Now();
  if (it->second.expires <= now) {
    sessions_.erase(it);
    return std::nullopt;
  }
  // Sliding expiry: each live use pushes the end out by the session's full lifetime.
  it->second.expires = now + std::chrono::seconds(it->second.lifetime);
  return it->second.caller;
}

Result EngineImpl::Logout(std::string_view session) {
  std::string user;
  {
    std::lock_guard lock(sessionsMutex_);
    auto it = sessions_.find(std::string(session));
    if (it != sessions_.end()) {
      user = it->second.caller.user;
      sessions_.erase(it);
    }
  }
  std::lock_guard lock(mutex_);
  // An unknown or already-ended token still succeeds and is journalled with an empty user.
  Journalise("LOGOUT", user, true, "", "");
  return {true, ""};
}

std::optional<Caller> EngineImpl::Admit(const std::string& session, size_t bytes, std::string& refusal) {
  std::optional<Caller> caller = LiveCaller(session);
  if (!caller) {
    refusal = "FSSC019 " + Gbk("会话已超时，请重新登录");
    return std::nullopt;
  }
  std::lock_guard lock(sessionsMutex_);
  auto it = sessions_.find(session);
  // The session can vanish between LiveCaller's lock and this one; the caller is then let through
  // uncharged.
  if (it == sessions_.end()) return caller;
  Session& s = it->second;
  auto now = Now();
  std::int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - s.refilled).count();
  if (elapsedMs > 0) {
    s.refilled = now;
    // Refilled per millisecond; capped at the burst, and long pauses cannot overflow.
    elapsedMs = std::min<std::int64_t>(elapsedMs, 24LL * 3600 * 1000);
    // Example: at 5 requests per second, 200 ms since the last refill add 1000 thousandths, one
    // request; bytes refill at sessionBytesPerSecond / 1000 per millisecond.
    s.requestCredit = std::min<std::int64_t>(s.requestCredit + elapsedMs * options_.sessionRequestsPerSecond,
                                             std::int64_t{options_.sessionRequestBurst} * 1000);
    s.byteCredit = std::min<std::int64_t>(s.byteCredit + elapsedMs * options_.sessionBytesPerSecond / 1000,
                                          options_.sessionByteBurst);
  }
  // A burst of zero or less turns that limit off.
  const bool countRequests = options_.sessionRequestBurst > 0;
  const bool countBytes = options_.sessionByteBurst > 0;
  const auto size = static_cast<std::int64_t>(bytes);
  // A refusal spends no credit and still returns the caller, so Transact can journal the refusal
  // under the user's name.
  if (countRequests && s.requestCredit < 1000) {
    refusal = "NTER019 " + Gbk("请求过于频繁，请稍后再试");
  } else if (countBytes && s.byteCredit < size) {
    refusal = "NTER020 " + Gbk("请求数据量超过会话限额，请稍后再试");
  } else {
    if (countRequests) s.requestCredit -= 1000;
    if (countBytes) s.byteCredit -= size;
  }
  return caller;
}

Result EngineImpl::Transact(std::string_view session, std::string_view code, std::string_view request) {
  const std::string codeText(code);
  std::optional<Fault> fault;
  {
    std::lock_guard lock(mutex_);
    fault = TakeFault(codeText);
  }
  // A delay or a hold keeps only its own caller waiting, never the engine.
  if (fault && WaitOut(*fault)) fault.reset();
  bool truncate = fault && fault->kind == FaultKind::Truncated;
  bool dropAnswer = fault && fault->kind == FaultKind::DropAfterCommit;
  if (fault && !truncate && !dropAnswer) {
    std::lock_guard lock(mutex_);
    return Faulted(*fault, std::string(session), codeText, request);
  }
  std::string refusal;
  std::optional<Caller> caller = Admit(std::string(session), request.size(), refusal);
  if (!caller || !refusal.empty()) {
    // Refused before it was read: its journal row holds no request text.
    std::lock_guard lock(mutex_);
    JournalisedRefusal(codeText, caller ? caller->user : std::string(), "", refusal);
    return {false, refusal};
  }

  // The request is read outside the engine's lock, so that a large or malformed one costs its
  // own caller the time, never another user.
  std::optional<RecordSet> set;
  const TxDef* def = nullptr;
  try {
    auto found = Definitions().find(codeText);
    if (found == Definitions().end()) Refuse("NTER004", "未知交易码:", codeText);
    def = &found->second;
    if (options_.whileReading) options_.whileReading();
    // whileReading, when set, runs at this point, before mutex_ is taken.
    set = ReadRequest(request, def->input);
  } catch (const BankError& error) {
    std::lock_guard lock(mutex_);
    return JournalisedRefusal(codeText, caller->user, request, error.what());
  } catch (const std::exception&) {
    std::lock_guard lock(mutex_);
    return JournalisedRefusal(codeText, caller->user, request, "NTER999 " + Gbk("主机处理失败"));
  }

  std::lock_guard lock(mutex_);
  Result result = Dispatch(*caller, codeText, *def, *set, request);
  if (truncate && result.ok) result.text.resize(result.text.size() / 2);
  // The business, if it succeeded, is committed and journalled, yet the caller gets a dropped
  // answer.
  if (dropAnswer) return {false, "", true};
  return result;
}

Result EngineImpl::Dispatch(const Caller& caller, const std::string& code, const TxDef& def, const RecordSet& set,
                            std::string_view request) {
  // transaction is declared after durable, so it is destroyed first: a rollback happens while
  // synchronous is still FULL, before NORMAL is restored.
  std::optional<DurableScope> durable;
  std::optional<Transaction> transaction;
  try {
    // A section with no record stands for an empty condition record.
    static const Record empty;
    const Records& input = set.Section(def.input);
    Tx tx{caller, code, set, input.empty() ? empty : input.front(), {}};
    // Only writing definitions get a transaction; a read's journal row commits on its own.
    if (def.writes) {
      if (options_.durable) durable.emplace(db_);
      transaction.emplace(db_);
    }
    (this->*def.handler)(tx);
    // The output section is created empty when the handler added none, so the answer always
    // carries it.
    if (!tx.answer.Has(def.output)) tx.answer.Mutable(def.output);
    Result result{true, tx.answer.ToText()};
    // The journal row commits with the business it records.
    Journalise(code, caller.user, true, request, result.text);
    if (transaction) transaction->Commit();
    return result;
  } catch (const BankError& error) {
    // Rolling back first keeps the refusal's journal row: written after the rollback, it commits
    // by itself instead of being undone with the business.
    transaction.reset();
    return JournalisedRefusal(code, caller.user, request, error.what());
  } catch (const std::exception&) {
    transaction.reset();
    return JournalisedRefusal(code, caller.user, request, "NTER999 " + Gbk("主机处理失败"));
  }
}

Result EngineImpl::JournalisedRefusal(const std::string& code, const std::string& user, std::string_view request,
                                      const std::string& text) {
  try {
    Journalise(code, user, false, request, text);
  } catch (const std::exception&) {
    // The refusal stands even when the journal cannot take it.
  }
  return {false, text};
}

void EngineImpl::Journalise(const std::string& code, const std::string& user, bool ok, std::string_view request,
                            std::string_view answer) {
  Stmt stmt = db_.Prepare("INSERT INTO journal(at, code, usrnam, ok, request, answer) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  stmt.Bind(1, Now14()).Bind(2, Printable(code, 32)).Bind(3, Printable(user, kMaxName)).Bind(4, ok ? 1 : 0);
  stmt.Bind(5, Bounded(request, options_.journalTextLimit)).Bind(6, Bounded(answer, options_.journalTextLimit));
  stmt.Run();
  // journalWrites_ counts this engine's rows since it opened.
  if (++journalWrites_ % kJournalPruneEvery == 0) PruneJournal();
}

void EngineImpl::PruneJournal() {
  if (options_.journalKeepDays <= 0) return;
  Stmt stmt = db_.Prepare("DELETE FROM journal WHERE at < ?1");
  // Example: 30 days kept on 20240331 deletes rows before 20240301000000; at is a Now14 stamp, so
  // text comparison orders it by time.
  stmt.Bind(1, AddDays(Today(), -options_.journalKeepDays) + "000000").Run();
}

std::vector<JournalEntry> EngineImpl::Journal(std::int64_t afterId, int limit) {
  std::lock_guard lock(mutex_);
  // Pages forward by id: a reader passes the last id it saw to get the rows after it, oldest
  // first.
  Stmt stmt =
      db_.Prepare("SELECT id, at, code, usrnam, ok, request, answer FROM journal WHERE id > ?1 ORDER BY id LIMIT ?2");
  stmt.Bind(1, afterId).Bind(2, limit);
  std::vector<JournalEntry> entries;
  while (stmt.Step()) {
    entries.push_back(
        {stmt.Int(0), stmt.Text(1), stmt.Text(2), stmt.Text(3), stmt.Int(4) != 0, stmt.Text(5), stmt.Text(6)});
  }
  return entries;
}

void EngineImpl::InjectFault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void EngineImpl::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

bool EngineImpl::WaitOut(const Fault& fault) {
  if (fault.kind == FaultKind::Delay) {
    std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    return true;
  }
  if (fault.kind == FaultKind::Hold) {
    // Hold blocks this caller until the gate is released; a gate with no shared state does not
    // block.
    if (fault.gate.valid()) fault.gate.wait();
    return true;
  }
  return false;
}

std::optional<Fault> EngineImpl::TakeFault(const std::string& code) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->code != code && it->code != "*") continue;
    Fault fault = *it;
    // The first fault in the list that names this code or "*" wins. times above zero counts uses
    // down and removes the fault at zero; zero or less keeps it for every match.
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

Result EngineImpl::Faulted(const Fault& fault, const std::string& session, const std::string& code,
                           std::string_view request) {
  Result result;
  switch (fault.kind) {
    case FaultKind::Error:
      result = {false, fault.text};
      break;
    case FaultKind::Drop:
      result = {false, "", true};
      break;
    case FaultKind::Malformed:
      result = {true, "<html>503 upstream garbage"};
      break;
    case FaultKind::ExpireSession: {
      std::lock_guard lock(sessionsMutex_);
      sessions_.erase(session);
      result = {false, "FSSC019 " + Gbk("会话已超时，请重新登录")};
      break;
    }
    default:
      result = {false, ""};
  }
  // A faulted call is journalled with no user; for LOGIN the request text is left out as well.
  Journalise(code, "", result.ok, code == "LOGIN" ? "" : request, result.drop ? "(dropped)" : result.text);
  return result;
}

}  // namespace bankhost
