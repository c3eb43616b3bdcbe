#pragma once
// The client's connection to the bank through the bank link (libnvbanklink.so): choosing the
// bank, logging a user in and out, and the few reads the client's own panels make.
// The password is handed to the link and never kept, logged or shown.
#include <string>

#include "formats/nviniplus.h"
#include "sharedlibrary.h"

struct BankResult {
  bool ok = false;
  std::string text;  // the answer record-set text, or the error text (GBK)
};

// What the client keeps of a successful log-in (all GBK).
struct LoginFacts {
  std::string user;        // USRNAM
  std::string userName;    // USRALS
  std::string corpName;    // CORPINFO.CORPNAM
  std::string serverTime;  // SVRTIM, YYYYMMDDhhmmss
  NVIniPlus answer;        // the whole answer, session token removed
};

class BankSession {
 public:
  // Binds the link's entry points; throws std::runtime_error when one is missing.
  explicit BankSession(const SharedLibrary& link);
  // Logs in and out through the base library from now on (its Login also fills the host
  // context); false, and the link stays in charge, when `base` lacks an entry point or its
  // InitModule refuses `hostContext`.
  bool UseBaseLibrary(const SharedLibrary& base, void* hostContext);
  bool UsesBaseLibrary() const { return baseLogin_ != nullptr; }

  BankResult Configure(const std::string& target);
  // Logs in and reads the answer; on failure `error` holds the bank's or the link's text.
  bool Login(const std::string& user, const std::string& password, LoginFacts& facts, std::string& error);
  BankResult Logout();
  BankResult Transact(const std::string& code, const std::string& request);
  bool HasSession() const;

 private:
  using ConfigureFn = int (*)(const char*, char*, int);
  using LoginFn = int (*)(const char*, const char*, char**, char*, int);
  using LogoutFn = int (*)(char*, int);
  using TransactFn = int (*)(const char*, const char*, char**, char*, int);
  using HasSessionFn = int (*)();
  using FreeFn = void (*)(char*);

  ConfigureFn configure_ = nullptr;
  LoginFn login_ = nullptr;
  LogoutFn logout_ = nullptr;
  TransactFn transact_ = nullptr;
  HasSessionFn hasSession_ = nullptr;
  FreeFn free_ = nullptr;
  // The base library's entry points (0 = success there).
  LoginFn baseLogin_ = nullptr;
  LogoutFn baseLogout_ = nullptr;
  FreeFn baseFree_ = nullptr;
};

// Reads the facts of a log-in answer; false when it lacks the NVLOGINZ record.
bool ReadLoginFacts(const std::string& answerText, LoginFacts& facts);
