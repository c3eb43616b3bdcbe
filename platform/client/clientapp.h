#pragma once
// The client itself: loads its libraries and modules, publishes the host context, logs users
// in and out, builds the menus and serves the panels. One object per process, owned by main.
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "banksession.h"
#include "clientoptions.h"
#include "hostcontext.h"
#include "installation.h"
#include "mainwindow.h"
#include "menutext.h"
#include "modulelibrary.h"
#include "sharedlibrary.h"

class ClientApp : public QObject {
  Q_OBJECT
 public:
  ClientApp(ClientOptions options, Installation installation);
  ~ClientApp() override;

  // Loads libraries and modules and shows the main window; false with StartError() when the
  // host context library or the bank link cannot be used.
  bool Start();
  const QString& StartError() const { return startError_; }

  // Logs `user` in; on failure `error` holds the bank's text (display form).
  bool Login(const QString& user, const QString& password, QString& error);
  // Asks the open windows, logs out at the bank and clears the user's keys; false when a
  // window refused to close.
  bool Logout();
  // Shows the log-in dialog; true when a user is logged in afterwards.
  bool LoginInteractive();
  bool LoggedIn() const { return loggedIn_; }
  // The bank ended the session (FSSC019, FSSC020): the user is still known, the windows stay.
  bool SessionExpired() const { return expired_; }
  // Logs the same user in again after an expiry, keeping every window; false with `error`.
  bool Renew(const QString& password, QString& error);

  // Calls CallFunc of `module` with the command text; the windows it hands over land in tabs. A
  // result other than 0 is shown in the status line.
  int CallModule(const ModuleLibrary* module, const std::string& command, const std::string& params);
  // Calls a [CUSTOM-CALLFUNC] key through the host context library's routing.
  bool CallKey(const std::string& key, const std::string& params, std::string& error);

  MainWindow* Window() const { return window_.get(); }
  HostContext* Context() const { return context_.get(); }
  const ModuleLibrary* FirstModule() const;
  // The shared module "Common" (libnvcommon.so), or null when it is not loaded.
  const SharedLibrary* CommonLibrary() const { return Library("COMMON"); }
  // The print library (libnvprint.so), or null when it is not loaded.
  const SharedLibrary* PrintLibrary() const { return Library("PRINT"); }
  // The filtered menu text of every module, as GetConfig returned it.
  std::string MenuTexts() const;
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  struct LoadedModule {
    std::string name;
    ModuleLibrary library;
    std::string menuText;
    MenuConfig menu;
  };
  struct KeyRoute {
    ClientApp* app = nullptr;
    const ModuleLibrary* module = nullptr;
    int command = 0;
  };

  void LoadLibraries();
  void CreateLogFolder();
  // The library loaded for `role` (HOSTCTX, BANKLINK, NVBASE, ...), or null.
  const SharedLibrary* Library(const char* role) const;
  void PublishHandles();
  void LoadModules();
  // The modules to load, in order: Modules/List of the client's settings file
  // ($NELVAR_CLIENT_CONFIG, else $XDG_CONFIG_HOME/ZVK/nelvar-client.ini), default "Kestrine".
  static std::vector<std::string> ConfiguredModules();

 public:
  // The client's settings file: $NELVAR_CLIENT_CONFIG, else $XDG_CONFIG_HOME/ZVK/nelvar-client.ini.
  static QString SettingsFile();

 private:
  void RefreshMenus();
  void UnregisterKeys();
  void RefreshPanels();
  void OpenNotice(const NVProperty& record);
  void OpenApproval(const NVProperty& record);
  bool LoadNotices(NVPropertyVector& rows, std::string& error);
  bool LoadApprovals(NVPropertyVector& rows, std::string& error);
  void ShowStatus(const QString& text);
  // A bank or link failure as the user reads it (a link failure composed in the user's language).
  QString BankFailureText(const std::string& failure) const;
  // Learns of an expired session from the channel's flag or a refusal's text.
  void CheckSession();
  void NoteRefusal(const std::string& error);
  void SessionEnded();
  void OfferRenewal();
  std::string ModuleName(const ModuleLibrary* module) const;
  static int RouteKey(void* context, const char* command, const char* params, char** answer, char* err, int errLen);

  ClientOptions options_;
  Installation inst_;
  std::vector<std::pair<std::string, SharedLibrary>> libraries_;  // in load order
  std::unique_ptr<HostContext> context_;
  std::unique_ptr<BankSession> bank_;
  std::vector<std::unique_ptr<LoadedModule>> modules_;
  std::vector<std::unique_ptr<KeyRoute>> keyRoutes_;
  std::vector<std::string> keyNames_;
  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> warnings_;
  QString startError_;
  QString bankDescription_;
  bool loggedIn_ = false;
  bool expired_ = false;
  bool renewing_ = false;
  QString user_;  // the logged-in user's log-in name
};
