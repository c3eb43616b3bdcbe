/*
 * Runs the client process: loads the fixed shared libraries, wraps the host context and bank link,
 * publishes installation data and library handles, then loads the modules. Logging in publishes
 * the user, registers each module's menu keys with routes back into CallModule, and fills the
 * notice and approval panels. Those panels query the bank through the link. Any refusal or channel
 * flag that signals an expired session switches to a renewal flow that keeps open windows.
 * Teardown runs in the reverse order: windows, keys, bank session, module registrations, then
 * libraries.
 */
#include "clientapp.h"

#include <sys/syscall.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTimer>
#include <filesystem>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iostream>

#include "gbk.h"
#include "language.h"
#include "linkmessage.h"
#include "logindialog.h"
#include "recordset.h"
#include "sessionpublisher.h"
#include "workarea.h"

namespace {

struct LibraryEntry {
  const char* name;  // the SYS:BASEDLL: key's last part, or the library's role
  const char* file;
  bool required;
};

// In load order: the host context first, the bank link before the libraries built on it.
const LibraryEntry kLibraries[] = {
    {"HOSTCTX", "libnvhostctx.so", true},
    {"BANKLINK", "libnvbanklink.so", true},
    {"NVCRYPT", "libnvcrypt.so", false},
    {"NVCOM", "libnvcom.so", false},
    {"NVBASE", "libnvbase.so", false},
    {"PRINT", "libnvprint.so", false},
    {"NVCOMPONENTS", "libnvcomponents.so", false},
    {"COMMON", "libnvcommon.so", false},
    {"FILES", "libnvfiles.so", false},
};

// The cast to unsigned char keeps std::tolower defined for bytes above 127; a module named
// "Kestrine" becomes part of the file name libkestrine.so.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The bank's list of the customer's factoring notices: input BUSCOD, answer records with
// TRXNBR, INTTY1 and the notice date NTCDAT.
constexpr const char* kNoticeListCode = "NTNTCLST";

// The display name of a notice type (GBK).
std::string NoticeTypeName(const std::string& type) {
  // The names are written as UTF-8 literals and converted to GBK through QString; an unknown code
  // is returned as it came, so the panel shows the raw type.
  static const std::pair<const char*, const char*> kNames[] = {
      {"E01", "出口额度核准通知"}, {"E02", "出口额度变更通知"}, {"E03", "出口折让通知"},     {"E04", "出口争议通知"},
      {"E05", "反转让通知"},       {"I01", "进口额度核准通知"}, {"I02", "进口额度变更通知"}, {"I03", "发票转入通知"},
      {"I04", "贷项清单通知"},     {"I05", "直接付款通知"},     {"I06", "进口争议通知"},     {"I07", "争议答复通知"},
      {"I08", "应收账款付款通知"}, {"I09", "逾期催收通知"},
  };
  for (const auto& [code, name] : kNames) {
    if (type == code) return gbk::FromQString(QString::fromUtf8(name));
  }
  return type;
}

// The name of a business type (ENTTYP) of the factoring module (GBK).
std::string BusinessTypeName(const std::string& type) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"313", "额度申请"}, {"318", "额度变更"}, {"1", "发票转让"},      {"2", "保理融资"},
      {"18", "贷项通知"},  {"22", "间接付款"},  {"32", "对外付汇确认"},
  };
  for (const auto& [code, name] : kNames) {
    if (type == code) return gbk::FromQString(QString::fromUtf8(name));
  }
  return type;
}

// A plain decimal amount with its thousands grouped ("150000.00" → "150,000.00"); any other
// text unchanged.
std::string GroupedAmount(const std::string& amount) {
  // For "-1234567.5": start is 1 and end is 8, so commas go before the digits at positions 2 and
  // 5. The result is "-1,234,567.5". The text after the point is appended unchecked; "", "-", ".5"
  // and "12a" come back unchanged.
  size_t start = !amount.empty() && amount[0] == '-' ? 1 : 0;
  size_t point = amount.find('.');
  size_t end = point == std::string::npos ? amount.size() : point;
  if (end <= start || amount.find_first_not_of("0123456789", start) < end) return amount;
  std::string grouped = amount.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) grouped += ',';
    grouped += amount[i];
  }
  return grouped + amount.substr(end);
}

// YYYYMMDD shown as YYYY-MM-DD, as the date pickers show dates; anything else unchanged.
std::string DisplayDate(const std::string& date) {
  // For example, "12345678" becomes "1234-56-78"; only exactly eight digits are reformatted.
  bool digits = date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos;
  return digits ? date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) : date;
}

QString BankDescription(const std::string& target) {
  // rfind with position 0 is a prefix test: any target starting with "embedded" gets the fixed
  // sandbox text.
  if (target.rfind("embedded", 0) == 0) return QStringLiteral("沙箱银行（内嵌）");
  return QStringLiteral("银行 %1").arg(QString::fromStdString(target));
}

}  // namespace

ClientApp::ClientApp(ClientOptions options, Installation installation)
    : options_(std::move(options)), inst_(std::move(installation)) {}

ClientApp::~ClientApp() {
  // Logout may fail when a window refuses to close; the teardown below closes the windows again
  // either way.
  if (loggedIn_ && window_) {
    window_->Work()->RequestCloseAll();
    Logout();
  }
  // The KeyRoute objects are freed here, so the context must stop routing keys to them before
  // anything else goes.
  UnregisterKeys();
  // Module windows go while their code is still loaded, then the modules, then the libraries
  // in reverse order of loading.
  if (window_) {
    window_->Work()->RequestCloseAll();
    window_.reset();
  }
  // Widgets closed with deleteLater are destroyed now, while the module code they may belong to is
  // still mapped.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (bank_ && bank_->HasSession()) bank_->Logout();
  if (context_) {
    for (const auto& module : modules_) context_->Unregister(module->name);
  }
  // Modules stay loaded until the process ends: their own detach code runs then, as it would
  // at the end of any host process, instead of inside a dlclose() of ours.
  for (auto& module : modules_) module->library.KeepLoaded();
  modules_.clear();
  // bank_ and context_ were built on libraries_[1] and libraries_[0], so they are destroyed before
  // those libraries are popped.
  bank_.reset();
  context_.reset();
  while (!libraries_.empty()) libraries_.pop_back();
}

bool ClientApp::Start() {
  // The window exists before anything is published, because PublishInstallation reads its device
  // pixel ratio and PublishHandles publishes its pointer and host handle.
  window_ = std::make_unique<MainWindow>();
  LoadLibraries();
  // LoadLibraries leaves both null when a required library fails, with startError_ already set.
  if (!context_ || !bank_) return false;
  try {
    PublishInstallation(*context_, inst_, window_->devicePixelRatioF(),
                        static_cast<std::int64_t>(::syscall(SYS_gettid)));
    PublishHandles();
  } catch (const std::exception& e) {
    startError_ = QString::fromStdString(e.what());
    return false;
  }
  // An optional library that failed to open still has an entry in libraries_, so Library() is
  // non-null and IsOpen decides.
  if (const SharedLibrary* base = Library("NVBASE"); base != nullptr && base->IsOpen()) {
    if (!bank_->UseBaseLibrary(*base, Library("HOSTCTX")->Handle())) {
      warnings_.push_back("libnvbase.so: not usable for log-in, the bank link is used directly");
    }
  }
  if (const SharedLibrary* crypt = Library("NVCRYPT"); crypt != nullptr && crypt->IsOpen()) {
    for (const std::string& file : PublishParameterFiles(*context_, *crypt, inst_.rootDir)) {
      warnings_.push_back("parameter file not read: " + file);
    }
  }
  BankResult configured = bank_->Configure(options_.bank);
  if (!configured.ok) {
    startError_ = QStringLiteral("无法连接银行：") + gbk::ToQString(configured.text);
    return false;
  }
  bankDescription_ = BankDescription(options_.bank);
  window_->SetBankDescription(bankDescription_);
  // Nothing of a user from an earlier session in this process may survive into this one.
  try {
    ClearUser(*context_);
  } catch (const std::exception& e) {
    warnings_.push_back(e.what());
  }
  CreateLogFolder();
  LoadModules();

  // After an expiry the same button offers renewal for the known user instead of a fresh log-in
  // that would close the windows.
  connect(window_.get(), &MainWindow::loginRequested, this, [this]() {
    if (expired_)
      OfferRenewal();
    else
      LoginInteractive();
  });
  connect(window_.get(), &MainWindow::exchanged, this, &ClientApp::CheckSession);
  connect(window_.get(), &MainWindow::logoutRequested, this, [this]() { Logout(); });
  connect(window_.get(), &MainWindow::commandChosen, this,
          [this](const ModuleLibrary* module, int command) { CallModule(module, std::to_string(command), ""); });
  connect(window_->Notices(), &BusinessPanel::opened, this, &ClientApp::OpenNotice);
  connect(window_->Approvals(), &BusinessPanel::opened, this, &ClientApp::OpenApproval);
  window_->Notices()->SetLoader(
      [this](NVPropertyVector& rows, std::string& error) { return LoadNotices(rows, error); });
  window_->Approvals()->SetLoader(
      [this](NVPropertyVector& rows, std::string& error) { return LoadApprovals(rows, error); });
  // Warnings from every earlier step are collected first and printed once here.
  for (const std::string& warning : warnings_) std::cerr << "nelvar-client: " << warning << "\n";
  window_->UseSettingsFile(SettingsFile());
  window_->show();
  return true;
}

void ClientApp::LoadLibraries() {
  // Optional entries are added even when opening failed, so every name in kLibraries up to the
  // first failing required one has an entry.
  for (const LibraryEntry& entry : kLibraries) {
    SharedLibrary library;
    if (!library.Open(inst_.libDir + "/" + entry.file)) {
      if (entry.required) {
        startError_ = QStringLiteral("无法加载 %1：%2").arg(entry.file, QString::fromStdString(library.Error()));
        return;
      }
      warnings_.push_back(std::string(entry.file) + " not loaded: " + library.Error());
    }
    libraries_.emplace_back(entry.name, std::move(library));
  }
  try {
    // Indices 0 and 1 hold HOSTCTX and BANKLINK: both are required and first in kLibraries, and a
    // failure of either returns before this point.
    context_ = std::make_unique<HostContext>(libraries_[0].second);
    bank_ = std::make_unique<BankSession>(libraries_[1].second);
  } catch (const std::exception& e) {
    startError_ = QString::fromStdString(e.what());
    context_.reset();
    bank_.reset();
  }
}

const SharedLibrary* ClientApp::Library(const char* role) const {
  for (const auto& [name, library] : libraries_) {
    if (name == role) return &library;
  }
  return nullptr;
}

void ClientApp::PublishHandles() {
  auto handleOf = [this](const char* name) -> std::intptr_t {
    const SharedLibrary* library = Library(name);
    return library != nullptr ? reinterpret_cast<std::intptr_t>(library->Handle()) : 0;
  };
  // Every key is published, 0 for a library that is not there, so that a module reading the
  // handles learns of the absence from the value rather than from a failed read.
  context_->SetHandle("SYS:BASEDLL:NVBASE", handleOf("NVBASE"));
  context_->SetHandle("SYS:BASEDLL:NVCRYPT", handleOf("NVCRYPT"));
  context_->SetHandle("SYS:BASEDLL:NVCOM", handleOf("NVCOM"));
  context_->SetHandle("SYS:BASEDLL:PRINT", handleOf("PRINT"));
  // FINANCE and EXCEL are both served by libnvfiles.so.
  context_->SetHandle("SYS:BASEDLL:FINANCE", handleOf("FILES"));
  context_->SetHandle("SYS:BASEDLL:EXCEL", handleOf("FILES"));
  context_->SetHandle("SYS:BASEDLL:NVCOMPONENTS", handleOf("NVCOMPONENTS"));
  context_->SetHandle("SYS:BASEDLL:COMMON", handleOf("COMMON"));
  context_->SetHandle("SYS:BASEDLL:MAINAPP", reinterpret_cast<std::intptr_t>(static_cast<QWidget*>(window_.get())));
  context_->SetHandle("SYS:BASEDLL:MAINFORM", window_->HostHandle());
  // InitModule of libnvcommon.so receives the host context library's handle before the library is
  // registered under the module name "Common".
  if (void* common = reinterpret_cast<void*>(handleOf("COMMON"))) {
    using InitFn = int (*)(void*);
    if (auto init = Library("COMMON")->Function<InitFn>("InitModule")) init(Library("HOSTCTX")->Handle());
    try {
      context_->RegisterModule("Common", common);
    } catch (const std::exception& e) {
      warnings_.push_back(e.what());
    }
  }
}

void ClientApp::LoadModules() {
  std::vector<std::pair<std::string, std::string>> wanted;  // name, path
  if (!options_.module.empty()) {
    // A module given in the options is loaded with an empty name; RefreshMenus later takes the
    // name from its menu's moduleName.
    wanted.emplace_back("", options_.module);
  } else {
    for (const std::string& name : ConfiguredModules()) {
      wanted.emplace_back(name, inst_.libDir + "/lib" + Lower(name) + ".so");
    }
  }
  void* hostLib = libraries_[0].second.Handle();
  for (auto& [name, path] : wanted) {
    auto module = std::make_unique<LoadedModule>();
    // A module that fails to load is skipped with a warning. One whose InitModule answers non-zero
    // is still kept and only warned about.
    if (!module->library.Load(path)) {
      warnings_.push_back(module->library.Error());
      continue;
    }
    int rc = module->library.InitModule(hostLib);
    if (rc != 0) warnings_.push_back(path + ": InitModule answered " + std::to_string(rc));
    module->name = name;
    modules_.push_back(std::move(module));
  }
}

QString ClientApp::SettingsFile() {
  QString file = qEnvironmentVariable("NELVAR_CLIENT_CONFIG");
  if (!file.isEmpty()) return file;
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
  return config + "/ZVK/nelvar-client.ini";
}

std::vector<std::string> ClientApp::ConfiguredModules() {
  QSettings settings(SettingsFile(), QSettings::IniFormat);
  // Entries are trimmed and blank ones dropped; without a Modules/List value the single module
  // "Kestrine" is loaded.
  QStringList names = settings.value("Modules/List", QStringList{"Kestrine"}).toStringList();
  std::vector<std::string> modules;
  for (const QString& name : names) {
    if (!name.trimmed().isEmpty()) modules.push_back(name.trimmed().toStdString());
  }
  return modules;
}

const ModuleLibrary* ClientApp::FirstModule() const { return modules_.empty() ? nullptr : &modules_.front()->library; }

bool ClientApp::LoginInteractive() {
  // Switching user keeps the session and its windows until the new log-in is tried: a
  // cancelled dialog changes nothing.
  LoginDialog dialog(
      bankDescription_,
      [this](const QString& user, const QString& password, QString& error) { return Login(user, password, error); },
      window_.get());
  if (!options_.user.empty()) dialog.SetUser(QString::fromStdString(options_.user));
  dialog.exec();
  // The dialog may call Login several times; the result reflects only the state after it closes.
  return loggedIn_;
}

void ClientApp::CreateLogFolder() {
  // The module writes its log there (SYS:BASE:LOGCFG); nothing creates it on a fresh profile.
  std::error_code failed;
  std::filesystem::path folder = inst_.userDataDir + "Log";
  // The error_code overloads report failures in `failed` instead of throwing. Permissions are
  // restricted to the owner only after creation succeeded.
  std::filesystem::create_directories(folder, failed);
  if (!failed) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, failed);
  if (failed) warnings_.push_back("log folder " + folder.string() + ": " + failed.message());
}

bool ClientApp::Login(const QString& user, const QString& password, QString& error) {
  // Switching user goes through a full Logout first; if any window refuses to close, the current
  // session stays as it was.
  if (loggedIn_ && !Logout()) {
    error = QStringLiteral("请先关闭已打开的窗口");
    return false;
  }
  LoginFacts facts;
  std::string bankError;
  if (!bank_->Login(gbk::FromQString(user), gbk::FromQString(password), facts, bankError)) {
    error = BankFailureText(bankError);
    return false;
  }
  try {
    PublishUser(*context_, facts, std::time(nullptr));
  } catch (const std::exception& e) {
    // The bank session is ended again so that a failed publication leaves no half-logged-in state.
    bank_->Logout();
    error = QString::fromStdString(e.what());
    return false;
  }
  loggedIn_ = true;
  expired_ = false;
  user_ = user;
  QString name = gbk::ToQString(facts.userName.empty() ? facts.user : facts.userName);
  window_->SetSession(name, gbk::ToQString(facts.corpName));
  RefreshMenus();
  RefreshPanels();
  // Loading the panels can itself detect an expired session; the check keeps the greeting from
  // replacing the expiry message.
  if (!expired_) ShowStatus(QStringLiteral("%1 已登录").arg(name));
  return true;
}

bool ClientApp::Logout() {
  if (!loggedIn_) return true;
  // Windows must close before keys and user data go, as they may still call into the modules.
  if (!window_->Work()->RequestCloseAll()) return false;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  UnregisterKeys();
  bank_->Logout();
  try {
    ClearUser(*context_);
  } catch (const std::exception& e) {
    warnings_.push_back(e.what());
  }
  loggedIn_ = false;
  expired_ = false;
  // Menus are rebuilt from each module's MenuText at the next log-in, so nothing of this user's
  // menus is kept.
  for (auto& module : modules_) {
    module->menuText.clear();
    module->menu = {};
  }
  window_->ClearSession();
  ShowStatus(QStringLiteral("已注销"));
  return true;
}

void ClientApp::RefreshMenus() {
  // Keys from a previous log-in are dropped first, so each log-in registers every key exactly
  // once.
  UnregisterKeys();
  std::vector<MainWindow::ModuleMenu> menus;
  for (auto& module : modules_) {
    module->menuText = module->library.MenuText();
    module->menu = ParseMenuConfig(module->menuText);
    // An empty name is filled from the menu, so a module loaded from the options gets registered
    // under the name its menu gives.
    if (module->name.empty()) module->name = module->menu.moduleName;
    if (!module->name.empty()) {
      try {
        context_->RegisterModule(module->name, module->library.Handle());
      } catch (const std::exception& e) {
        warnings_.push_back(e.what());
      }
    }
    for (const auto& [key, command] : module->menu.keys) {
      // Each route is heap-allocated so the pointer handed to the context stays valid while
      // keyRoutes_ grows.
      auto route = std::make_unique<KeyRoute>(KeyRoute{this, &module->library, command});
      context_->RegisterHandler(key, &ClientApp::RouteKey, route.get());
      keyRoutes_.push_back(std::move(route));
      keyNames_.push_back(key);
    }
    menus.push_back({&module->library, module->menu});
  }
  window_->SetModuleMenus(menus);
}

void ClientApp::UnregisterKeys() {
  if (context_) {
    for (const std::string& key : keyNames_) context_->Unregister(key);
  }
  keyNames_.clear();
  keyRoutes_.clear();
}

// The command text passed in is ignored; the module's command number comes from the route
// registered for the key.
int ClientApp::RouteKey(void* context, const char* /*command*/, const char* params, char** answer, char* /*err*/,
                        int /*errLen*/) {
  auto* route = static_cast<KeyRoute*>(context);
  *answer = nullptr;
  // The handler always returns 0; a failing module call is reported in the status line by
  // CallModule instead.
  route->app->CallModule(route->module, std::to_string(route->command), params != nullptr ? params : "");
  return 0;
}

int ClientApp::CallModule(const ModuleLibrary* module, const std::string& command, const std::string& params) {
  // 2 is also the result that CallModule treats as "no such command".
  if (module == nullptr) return 2;
  // The window learns which module is calling before CallFunc runs, so windows handed over during
  // the call can be attributed to it.
  window_->SetCallingModule(module);
  int result = module->CallFunc(command, params);
  if (result == 0) return result;
  // The module answered without opening anything; the user learns why nothing happened.
  QString name = QString::fromStdString(ModuleName(module));
  QString commandText = gbk::ToQString(command);
  ShowStatus(result == 2 ? QStringLiteral("模块 %1 没有命令 %2").arg(name, commandText)
                         : QStringLiteral("模块 %1 未能执行命令 %2（结果 %3）").arg(name, commandText).arg(result));
  return result;
}

std::string ClientApp::ModuleName(const ModuleLibrary* module) const {
  for (const auto& loaded : modules_) {
    // A module without a name is identified by its library path; an unknown pointer yields an
    // empty string.
    if (&loaded->library == module) return loaded->name.empty() ? loaded->library.Path() : loaded->name;
  }
  return std::string();
}

bool ClientApp::CallKey(const std::string& key, const std::string& params, std::string& error) {
  try {
    // The key is passed both as the key and as the command text.
    context_->Call(key, key, params);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

std::string ClientApp::MenuTexts() const {
  std::string text;
  for (const auto& module : modules_) text += module->menuText;
  return text;
}

// Unlike Login this neither logs out nor rebuilds menus or keys: only the bank session and the
// published user are renewed for user_.
bool ClientApp::Renew(const QString& password, QString& error) {
  LoginFacts facts;
  std::string bankError;
  if (!bank_->Login(gbk::FromQString(user_), gbk::FromQString(password), facts, bankError)) {
    error = BankFailureText(bankError);
    return false;
  }
  try {
    PublishUser(*context_, facts, std::time(nullptr));
  } catch (const std::exception& e) {
    error = QString::fromStdString(e.what());
    return false;
  }
  expired_ = false;
  window_->SetSession(gbk::ToQString(facts.userName.empty() ? facts.user : facts.userName),
                      gbk::ToQString(facts.corpName));
  RefreshPanels();
  if (!expired_) ShowStatus(QStringLiteral("已重新登录，请重做刚才的操作"));
  return true;
}

void ClientApp::CheckSession() {
  // The flag is absent until the channel records an expiry; asking for a missing key costs the
  // context an error, and this runs after every exchange.
  if (loggedIn_ && !expired_ && context_->Has(kSessionOutOfTime) && context_->Int(kSessionOutOfTime) != 0)
    SessionEnded();
}

void ClientApp::NoteRefusal(const std::string& error) {
  // Only these two refusal codes count as a session end; any other refusal is just an error.
  if (error.find("FSSC019") == std::string::npos && error.find("FSSC020") == std::string::npos) return;
  if (loggedIn_ && !expired_) SessionEnded();
}

void ClientApp::SessionEnded() {
  expired_ = true;
  window_->SetSessionExpired();
  ShowStatus(QStringLiteral("会话已超时，请重新登录；已打开的窗口和录入的内容都保留"));
  // A scripted run never waits for a person: it reports the expiry and goes on.
  if (options_.offerRenewal) QTimer::singleShot(0, this, &ClientApp::OfferRenewal);
}

void ClientApp::OfferRenewal() {
  // exec runs a nested event loop in which another expiry can be reported; renewing_ keeps a
  // second dialog from opening over the first.
  if (!expired_ || renewing_) return;
  renewing_ = true;
  LoginDialog dialog(
      bankDescription_,
      [this](const QString&, const QString& password, QString& error) { return Renew(password, error); },
      window_.get());
  dialog.SetRenewal(user_);
  dialog.exec();
  renewing_ = false;
}

void ClientApp::RefreshPanels() {
  window_->Notices()->Refresh();
  window_->Approvals()->Refresh();
}

void ClientApp::ShowStatus(const QString& text) { window_->StatusText(gbk::FromQString(text)); }

QString ClientApp::BankFailureText(const std::string& failure) const {
  return LinkFailureText(failure, inst_.sysDataDir, InterfaceLocale());
}

bool ClientApp::LoadNotices(NVPropertyVector& rows, std::string& error) {
  NVProperty request;
  request["BUSCOD"] = "N33010";
  // The request section is the code with "X" appended ("NTNTCLSTX") and the answer section the
  // code with "Z".
  BankResult result = bank_->Transact(kNoticeListCode, recordset::Request(std::string(kNoticeListCode) + "X", request));
  // Each exchange is followed by AfterExchange, which emits the exchanged signal that CheckSession
  // listens to.
  window_->AfterExchange();
  if (!result.ok) {
    NoteRefusal(result.text);
    error = gbk::FromQString(BankFailureText(result.text));
    return false;
  }
  NVIniPlus answer = recordset::Read(result.text);
  rows = answer[std::string(kNoticeListCode) + "Z"];
  for (NVProperty& row : rows) {
    // A type name supplied by the bank is kept; only a missing one is filled from the local table.
    // The raw fields stay for OpenNotice.
    if (FieldOf(row, "C_INTTY1").empty()) row["C_INTTY1"] = NoticeTypeName(FieldOf(row, "INTTY1"));
    row["C_NTCDAT"] = DisplayDate(FieldOf(row, "NTCDAT"));
  }
  return true;
}

bool ClientApp::LoadApprovals(NVPropertyVector& rows, std::string& error) {
  // The export ("E") and import ("I") queries run in turn and append to the same rows. If the
  // import query fails after the export one succeeded, the panel drops both.
  for (const char* side : {"E", "I"}) {
    NVProperty request;
    request["BUSCOD"] = "N33010";
    request["FCTTAG"] = side;
    request["AUTSTR"] = "AUTBNKNTEFIN";
    request["RTNSTR"] = "SRFDCQ";
    BankResult result = bank_->Transact("NTWAUFQY", recordset::Request("NTFCTQRYY", request));
    window_->AfterExchange();
    if (!result.ok) {
      NoteRefusal(result.text);
      error = gbk::FromQString(BankFailureText(result.text));
      return false;
    }
    NVIniPlus answer = recordset::Read(result.text);
    for (NVProperty& row : answer["NTFCTQRYZ"]) {
      bool import = std::strcmp(side, "I") == 0;
      // RSV30Z marks the side of each row; OpenApproval passes it on to the approval key with
      // REQNBR.
      row["RSV30Z"] = import ? "IMP" : "EXP";
      row["C_SIDE"] = gbk::FromQString(import ? QStringLiteral("进口保理") : QStringLiteral("出口保理"));
      // What an approver decides by: the kind of business, its amount, its date and who sent it.
      row["C_BUSINESS"] = gbk::FromQString(import ? QStringLiteral("进口 ") : QStringLiteral("出口 ")) +
                          BusinessTypeName(FieldOf(row, "ENTTYP"));
      row["C_AMOUNT"] = FieldOf(row, "CCYNBR") + " " + GroupedAmount(FieldOf(row, "TRSAMT"));
      row["C_TRSDAT"] = DisplayDate(FieldOf(row, "TRSDAT"));
      std::string submitter = FieldOf(row, "OPRLGN");
      // The bank lets nobody decide business of their own; the panel says which rows those are.
      bool own = !submitter.empty() && submitter == gbk::FromQString(user_);
      row["C_OPRLGN"] = own ? submitter + gbk::FromQString(QStringLiteral("（本人提交）")) : submitter;
      rows.push_back(row);
    }
  }
  return true;
}

void ClientApp::OpenNotice(const NVProperty& record) {
  NVProperty data;
  // Only the transaction number and notice type are passed to the notice key.
  data["TRXNBR"] = FieldOf(record, "TRXNBR");
  data["INTTY1"] = FieldOf(record, "INTTY1");
  std::string error;
  if (!CallKey("N33010ViewNote", recordset::Request("data", data), error)) {
    ShowStatus(QStringLiteral("无法打开通知：") + gbk::ToQString(error));
  }
}

void ClientApp::OpenApproval(const NVProperty& record) {
  NVProperty data;
  data["RSV30Z"] = FieldOf(record, "RSV30Z");
  data["REQNBR"] = FieldOf(record, "REQNBR");
  std::string error;
  if (!CallKey("N33010Auth", recordset::Request("data", data), error)) {
    ShowStatus(QStringLiteral("无法打开审批：") + gbk::ToQString(error));
  }
}
