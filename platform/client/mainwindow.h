#pragma once
// The client's main window: menu bar built from the modules' menu texts, the side panels
// (bank notices, business awaiting approval), the tabbed work area and the status line. It is
// the handler of every window message the modules send.
#include <ctime>

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <functional>
#include <vector>

#include "businesspanel.h"
#include "hostmessagerouter.h"
#include "menutext.h"

class ElidedLabel;
class ModuleLibrary;
class QLabel;
class QStackedWidget;
class WorkArea;

class MainWindow : public QMainWindow, public HostMessageSink {
  Q_OBJECT
 public:
  struct ModuleMenu {
    const ModuleLibrary* module = nullptr;
    MenuConfig config;
  };

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  std::intptr_t HostHandle() { return router_.Handle(); }
  WorkArea* Work() const { return work_; }
  BusinessPanel* Notices() const { return notices_; }
  BusinessPanel* Approvals() const { return approvals_; }

  // Rebuilds the module menus between the system menu and the window menu.
  void SetModuleMenus(const std::vector<ModuleMenu>& menus);
  void SetSession(const QString& user, const QString& corporation);
  void ClearSession();
  void SetBankDescription(const QString& text);
  // The settings file that keeps the window's size and place: read now, written when the
  // user closes the window.
  void UseSettingsFile(const QString& file);
  // The bank ended the session: the indicator turns red and 登录 offers to log in again; the
  // windows stay.
  void SetSessionExpired();
  bool SessionExpired() const;
  // The module whose CallFunc is running: windows it hands over answer to it.
  void SetCallingModule(const ModuleLibrary* module) { callingModule_ = module; }
  QString StatusLineText() const;
  QSize LastReportedSize() const { return lastSize_; }

  // HostMessageSink
  void WindowOpened(const EmbedRecord& record) override;
  void WindowClosed(std::uint32_t nativeHandle) override;
  void BeforeModuleCall(const std::string& module) override;
  void HelpRequested(std::intptr_t context) override;
  void WindowResized(int width, int height) override;
  void StatusText(const std::string& gbkText) override;
  void AfterExchange() override;

 signals:
  void loginRequested();
  void logoutRequested();
  void commandChosen(const ModuleLibrary* module, int command);
  void windowOpened(QWidget* window, const EmbedRecord& record);
  void moduleCallAnnounced(const QString& module);
  // Every text put in the status line, by a module (1234) or by the client.
  void statusShown(const QString& text);
  // After every exchange with the bank (message 1260).
  void exchanged();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Keys that belong to the main window wherever the focus is (Ctrl+Tab), Esc kept to the
  // window that has the focus, and the main window active again after a modal dialog.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildSystemMenu();
  void BuildCentralArea();
  void BuildStatusBar();
  void AddMenuNodes(QMenu* menu, const ModuleLibrary* module, const std::vector<MenuNode>& nodes);
  void ShowAbout();
  void UpdateCentralPage();
  void RebuildWindowMenu();
  void StepWindow(int delta);
  void ReactivateAfterModal();
  bool OwnsFocus(const QObject* target) const;

  HostMessageRouter router_;
  WorkArea* work_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  BusinessPanel* notices_ = nullptr;
  BusinessPanel* approvals_ = nullptr;
  QLabel* homeUser_ = nullptr;
  ElidedLabel* statusText_ = nullptr;
  ElidedLabel* userLabel_ = nullptr;
  ElidedLabel* bankLabel_ = nullptr;
  QLabel* connection_ = nullptr;
  std::time_t lastExchangeShown_ = 0;  // the second lastExchangeText_ shows
  QString lastExchangeText_;
  QAction* loginAction_ = nullptr;
  QAction* logoutAction_ = nullptr;
  QAction* switchAction_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  std::vector<QMenu*> moduleMenus_;
  const ModuleLibrary* callingModule_ = nullptr;
  QSize lastSize_;
  QString settingsFile_;
};
