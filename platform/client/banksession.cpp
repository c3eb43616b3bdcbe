/*
 * Binds the bank link's C entry points into one session object, which the client uses to choose
 * the bank, log in and out, and run transactions. The constructor throws when any entry point is
 * missing. After UseBaseLibrary succeeds, log-in and log-out go through the base library, while
 * Configure, Transact and HasSession stay with the link. The link reports success with nonzero,
 * the base library with 0; every answer text is copied and then released by the library that
 * allocated it.
 */
#include "banksession.h"

#include <stdexcept>

#include "recordset.h"

namespace {

constexpr int kErrLen = 1024;

template <class F>
F Bind(const SharedLibrary& library, const char* name) {
  auto f = library.Function<F>(name);
  // One missing entry point fails the whole construction, so a constructed session never holds a
  // null link pointer.
  if (f == nullptr) throw std::runtime_error(std::string("bank link lacks ") + name);
  return f;
}

}  // namespace

BankSession::BankSession(const SharedLibrary& link) {
  configure_ = Bind<ConfigureFn>(link, "nvbank_configure");
  login_ = Bind<LoginFn>(link, "nvbank_login");
  logout_ = Bind<LogoutFn>(link, "nvbank_logout");
  transact_ = Bind<TransactFn>(link, "nvbank_transact");
  hasSession_ = Bind<HasSessionFn>(link, "nvbank_has_session");
  free_ = Bind<FreeFn>(link, "nvbank_free");
}

bool BankSession::UseBaseLibrary(const SharedLibrary& base, void* hostContext) {
  using InitFn = int (*)(void*);
  auto init = base.Function<InitFn>("InitModule");
  auto login = base.Function<LoginFn>("Login");
  auto logout = base.Function<LogoutFn>("Logout");
  auto release = base.Function<FreeFn>("FreeBuffer");
  // InitModule runs only once all four entry points are found; on any failure the members stay
  // null and the link keeps log-in.
  if (!init || !login || !logout || !release || init(hostContext) != 0) return false;
  baseLogin_ = login;
  baseLogout_ = logout;
  baseFree_ = release;
  return true;
}

BankResult BankSession::Configure(const std::string& target) {
  char err[kErrLen] = {};
  if (configure_(target.c_str(), err, kErrLen) == 0) return {false, err};
  return {true, {}};
}

bool BankSession::Login(const std::string& user, const std::string& password, LoginFacts& facts, std::string& error) {
  char err[kErrLen] = {};
  char* answer = nullptr;
  bool ok = baseLogin_ != nullptr ? baseLogin_(user.c_str(), password.c_str(), &answer, err, kErrLen) == 0
                                  : login_(user.c_str(), password.c_str(), &answer, err, kErrLen) != 0;
  if (!ok) {
    error = err;
    return false;
  }
  std::string text = answer != nullptr ? answer : "";
  (baseFree_ != nullptr ? baseFree_ : free_)(answer);
  if (!ReadLoginFacts(text, facts)) {
    // Ends the session just opened, since the client cannot use an answer without its NVLOGINZ
    // record.
    Logout();
    error = "the bank's log-in answer lacks its NVLOGINZ record";
    return false;
  }
  return true;
}

BankResult BankSession::Logout() {
  char err[kErrLen] = {};
  bool ok = baseLogout_ != nullptr ? baseLogout_(err, kErrLen) == 0 : logout_(err, kErrLen) != 0;
  if (!ok) return {false, err};
  return {true, {}};
}

BankResult BankSession::Transact(const std::string& code, const std::string& request) {
  char err[kErrLen] = {};
  char* answer = nullptr;
  if (transact_(code.c_str(), request.c_str(), &answer, err, kErrLen) == 0) return {false, err};
  std::string text = answer != nullptr ? answer : "";
  // Transactions always go through the link, so its free releases the answer even when the base
  // library is in use.
  free_(answer);
  return {true, text};
}

bool BankSession::HasSession() const { return hasSession_() != 0; }

bool ReadLoginFacts(const std::string& answerText, LoginFacts& facts) {
  NVIniPlus answer = recordset::Read(answerText);
  auto login = answer.find("NVLOGINZ");
  // An empty NVLOGINZ section counts as missing.
  if (login == answer.end() || login->second.empty()) return false;
  // The session token stays inside the bank link; nothing the client publishes carries it.
  login->second.front().erase("SESSID");
  const NVProperty& record = login->second.front();
  facts.user = FieldOf(record, "USRNAM");
  facts.userName = FieldOf(record, "USRALS");
  facts.serverTime = FieldOf(record, "SVRTIM");
  facts.corpName = FieldOf(recordset::First(answer, "CORPINFO"), "CORPNAM");
  facts.answer = std::move(answer);
  return true;
}
