#pragma once
// The sandbox bank's engine: transaction code + request text + session in, answer text or error
// text out. Used embedded (through libnvbanklink) and by the nelvar-bankd server.
// All texts are GBK byte strings. Thread-safe: calls are serialised inside.
#include <memory>
#include <string>
#include <string_view>

namespace bankhost {

struct Result {
  bool ok = false;
  std::string text;  // ok: the answer record-set text; otherwise the error text ("CODE text")
};

struct EngineOptions {
  std::string dbPath;               // SQLite file; created when missing
  std::string seed = "demo";        // "demo", "large" or "none": applied only to a new store
  std::string seedPassword = "demo";  // password of the seeded sandbox users
  int pageSize = 500;               // records per answer page before continuation
};

class Engine {
 public:
  // Opens (and on first use creates and seeds) the store. Throws std::runtime_error when the
  // store cannot be opened.
  static std::unique_ptr<Engine> Open(const EngineOptions& options);
  virtual ~Engine() = default;

  // Checks user name and password; the answer is the log-in record set (docs/bankhost.md),
  // carrying the session token.
  virtual Result Login(std::string_view user, std::string_view password) = 0;
  virtual Result Logout(std::string_view session) = 0;
  // One transaction of `session`.
  virtual Result Transact(std::string_view session, std::string_view code, std::string_view request) = 0;
};

}  // namespace bankhost
