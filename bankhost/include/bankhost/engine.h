#pragma once
// The sandbox bank's engine: transaction code + request text + session in, answer text or error
// text out. Used embedded (through libnvbanklink) and by the nelvar-bankd server.
// All texts are GBK byte strings. Thread-safe: calls are serialised inside.
// The sections of every transaction, the log-in answer and the error codes: docs/bankhost.md.
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bankhost {

struct Result {
  bool ok = false;
  std::string text;  // ok: the answer record-set text; otherwise the error text ("CODE text")
  // Fault injection only: the connection is to be dropped without an answer. An embedded link
  // reports this as a lost connection.
  bool drop = false;
};

struct EngineOptions {
  std::string dbPath;                 // SQLite file; created when missing
  std::string seed = "demo";          // "demo", "large" or "none": applied only to a new store
  std::string seedPassword = "demo";  // password of the seeded sandbox users
  int pageSize = 500;                 // records per answer page before continuation
  int kdfIterations = 200000;         // PBKDF2-HMAC-SHA256 iterations of passwords hashed by this run
  int sessionSeconds = 1800;          // idle lifetime of a session
  // Every business commits with synchronous=FULL (an answered submission or decision survives
  // a power cut); false only to measure what that costs.
  bool durable = true;
  int journalKeepDays = 90;         // journal rows older than this are deleted; 0 keeps them all
  size_t journalTextLimit = 65536;  // bytes of each request and answer text the journal keeps
  // Log-in back-off. Failures count per pair of user name and peer address: after
  // loginFreeFailures in a row of one pair, each further failure locks that pair out for
  // loginBackoffMs, doubling up to loginBackoffMaxMs; while locked out, its attempts are answered
  // as a wrong password without being checked. A stranger failing from elsewhere therefore never
  // keeps a user out. Only much higher rates lock more than a pair: loginWideFailures failures of
  // one user name (from any addresses), or from one address (for any names), within
  // loginWideWindowMs lock that name (address) out for everyone until the window ends.
  int loginFreeFailures = 5;
  int loginBackoffMs = 1000;
  int loginBackoffMaxMs = 60000;
  int loginWideFailures = 100;
  int loginWideWindowMs = 60000;
  // Budget of each session: a burst of sessionRequestBurst requests refilled at
  // sessionRequestsPerSecond, and sessionByteBurst bytes of request text refilled at
  // sessionBytesPerSecond. A request over either is refused (NTER019 requests, NTER020 bytes)
  // before it is read. 0 leaves that budget out (the embedded bank serves one user in its own
  // process; nelvar-bankd sets both).
  int sessionRequestBurst = 0;
  int sessionRequestsPerSecond = 0;
  std::int64_t sessionByteBurst = 0;
  std::int64_t sessionBytesPerSecond = 0;
  // The clock of sessions and back-off; tests set their own.
  std::function<std::chrono::steady_clock::time_point()> clock;
  // Called by a log-in right where its password is hashed, outside every lock of the engine;
  // tests hold a log-in there to show that other callers go on meanwhile.
  std::function<void()> whileHashing;
  // Called by a transaction right where its request text is read, outside every lock of the
  // engine; tests hold a large request there to show that other users go on meanwhile.
  std::function<void()> whileReading;
};

// One exchange as the journal keeps it (never a password or a session token).
struct JournalEntry {
  std::int64_t id = 0;
  std::string time;  // YYYYMMDDhhmmss
  std::string code;  // transaction code, "LOGIN" or "LOGOUT"
  std::string user;  // log-in name, empty when unknown
  bool ok = false;
  std::string request;  // the request text (for a log-in: the user name only)
  std::string answer;   // the answer or error text (for a log-in: without the session token)
};

enum class FaultKind {
  Error,          // answer `text` as the bank's error text
  Delay,          // wait `delayMs`, then answer normally
  Hold,           // wait until `gate` is released, then answer normally
  Drop,           // drop the connection (Result::drop)
  Malformed,      // answer a text that is not a record set
  Truncated,      // answer the first half of the real answer
  ExpireSession,  // end the caller's session and answer the expiry error
  // Run and commit the transaction as usual, then drop the connection (Result::drop): the
  // request was done but its answer is lost.
  DropAfterCommit,
};

struct Fault {
  Fault(std::string code, FaultKind kind, std::string text = {}, int delayMs = 0, int times = -1,
        std::shared_future<void> gate = {})
      : code(std::move(code)),
        kind(kind),
        text(std::move(text)),
        delayMs(delayMs),
        times(times),
        gate(std::move(gate)) {}

  std::string code;  // transaction code, "LOGIN", or "*" for every code
  FaultKind kind = FaultKind::Error;
  std::string text;  // Error: the error text
  int delayMs = 0;   // Delay: milliseconds
  int times = -1;    // how many exchanges it hits; -1 until cleared
  // Hold: the exchange waits (outside the engine's lock) until the promise behind it is
  // fulfilled, so a test decides when a held request goes on instead of guessing a delay.
  std::shared_future<void> gate;
};

class Engine {
 public:
  // Opens (and on first use creates and seeds) the store. Throws std::runtime_error when the
  // store cannot be opened.
  static std::unique_ptr<Engine> Open(const EngineOptions& options);
  // Reads the last `limit` journal entries of a store without opening an engine on it.
  static std::vector<JournalEntry> ReadJournal(const std::string& dbPath, int limit);
  virtual ~Engine() = default;

  // Checks user name and password; the answer is the log-in record set (docs/bankhost.md),
  // carrying the session token. `peer` (the client's address, empty when embedded) has its own
  // back-off after repeated failures. The password is hashed outside the engine's lock.
  virtual Result Login(std::string_view user, std::string_view password, std::string_view peer) = 0;
  Result Login(std::string_view user, std::string_view password) { return Login(user, password, {}); }
  // True while `session` is live (a cheap test that never waits for a running transaction).
  virtual bool HasSession(std::string_view session) = 0;
  virtual Result Logout(std::string_view session) = 0;
  // One transaction of `session`.
  virtual Result Transact(std::string_view session, std::string_view code, std::string_view request) = 0;

  // Journal entries with an id above `afterId`, oldest first, at most `limit`.
  virtual std::vector<JournalEntry> Journal(std::int64_t afterId = 0, int limit = 1000) = 0;
  // Test hooks: faults apply to the next exchanges of their code until cleared or used up.
  virtual void InjectFault(const Fault& fault) = 0;
  virtual void ClearFaults() = 0;
};

}  // namespace bankhost
