// The client hosting a real module in-process: log-in against the sandbox bank, menus by role,
// windows embedded in tabs, closing by the window and by the tab, the status line, keyed calls
// routed through the host context library, and log-out / log-in as another user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>

#include "language.h"
#include "logindialog.h"

#include "clientapp.h"
#include "clienttestenv.h"
#include "gbk.h"
#include "workarea.h"

namespace {

class ClientHosting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(clienttest::MakeTempDir());
    setenv("XDG_DATA_HOME", dir_->c_str(), 1);
  }

  void SetUp() override {
    std::string missing = clienttest::MissingLibraries();
    if (!missing.empty()) GTEST_SKIP() << "not built yet: " << missing;
    ClientOptions options;
    options.module = clienttest::TestModule();
    options.bank = "embedded:" + *dir_ + "/bank.db";
    options.offerRenewal = true;
    Installation inst = ResolveInstallation(std::string(KX_BINARY_DIR) + "/bin");
    app_ = std::make_unique<ClientApp>(options, inst);
    ASSERT_TRUE(app_->Start()) << app_->StartError().toStdString();
    ASSERT_NE(app_->FirstModule(), nullptr);
  }

  void TearDown() override { app_.reset(); }

  void LogIn(const char* user) {
    QString error;
    ASSERT_TRUE(app_->Login(user, "demo", error)) << error.toStdString();
  }

  // Every action caption of the module menus, depth first.
  QStringList MenuCaptions() const {
    Settle();
    QStringList captions;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
      for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr)
          walk(action->menu());
        else if (action->data().isValid())
          captions << action->text();
      }
    };
    for (QMenu* menu : app_->Window()->menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (menu->objectName().startsWith("menuModule")) walk(menu);
    }
    return captions;
  }

  WorkArea* Work() const { return app_->Window()->Work(); }

  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Press(QWidget* window, const char* name) {
    auto* control = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(control, nullptr) << name;
    control->click();
  }

  static std::string* dir_;
  std::unique_ptr<ClientApp> app_;
};

std::string* ClientHosting::dir_ = nullptr;

// Each user's module menu holds only the commands their role allows. Log-out must empty the module
// menus before the next user's menus are built, so the second and third halves check both what
// appears and what is gone.
TEST_F(ClientHosting, MenusFollowTheRolesAndChangeWithTheUser) {
  LogIn("operator");
  QStringList menu = MenuCaptions();
  EXPECT_TRUE(menu.contains("Apply window(&C)")) << menu.join("|").toStdString();
  EXPECT_FALSE(menu.contains("Approve window(&D)"));

  ASSERT_TRUE(app_->Logout());
  EXPECT_TRUE(MenuCaptions().isEmpty());
  LogIn("approver");
  menu = MenuCaptions();
  EXPECT_TRUE(menu.contains("Approve window(&D)")) << menu.join("|").toStdString();
  EXPECT_FALSE(menu.contains("Apply window(&C)"));

  // The viewer holds every mode without a role: its records are approver records with both
  // flags N, the only kind the menu filter lets queries through with.
  ASSERT_TRUE(app_->Logout());
  LogIn("viewer");
  menu = MenuCaptions();
  EXPECT_TRUE(menu.contains("Approve window(&D)")) << menu.join("|").toStdString();
  EXPECT_FALSE(menu.contains("Apply window(&C)"));
}

// A refused log-in returns false and carries the bank's code FSSC001 in the error text. It
// publishes no user keys, so the context has no SYS:USER:STATUS.
TEST_F(ClientHosting, WrongPasswordLeavesNobodyLoggedIn) {
  QString error;
  EXPECT_FALSE(app_->Login("operator", "wrong", error));
  EXPECT_TRUE(error.contains("FSSC001")) << error.toStdString();
  EXPECT_FALSE(app_->LoggedIn());
  EXPECT_FALSE(app_->Context()->Has("SYS:USER:STATUS"));
}

// Log-in publishes user, company and base facts into the host context. The local root ends in '/'
// so file names can be appended directly. Log-out removes the per-user keys but keeps
// SYS:BASEDLL:MAINFORM, which belongs to the host rather than to the session.
TEST_F(ClientHosting, PublishesTheUserAndRemovesItAtLogout) {
  LogIn("operator");
  HostContext& context = *app_->Context();
  EXPECT_EQ(context.Text("SYS:USER:USRNAM"), "operator");
  EXPECT_FALSE(context.Text("SYS:CORP:RELNBR").empty());
  EXPECT_FALSE(context.Text("SYS:CORP:CORPTYPE").empty());
  EXPECT_TRUE(context.Has("SYS:USER:VPAUTY"));
  EXPECT_TRUE(context.Has("SYS:BASE:SERVERTIMEDIFFERENT"));
  EXPECT_EQ(context.Text("SYS:BASE:APPNAM"), "Nelvar");
  std::string root = context.Text("SYS:LOCALFILE:ROOTDIR");
  EXPECT_EQ(root.back(), '/');
  ASSERT_TRUE(app_->Logout());
  EXPECT_FALSE(context.Has("SYS:USER:USRNAM"));
  EXPECT_FALSE(context.Has("SYS:USER:VPAUTY"));
  EXPECT_TRUE(context.Has("SYS:BASEDLL:MAINFORM"));
}

// Command "1" returns 0 and opens exactly one tab titled with the window's caption. The window is
// reparented under the work area, so it is not a top-level window. Command "77" is unknown: it
// returns 2 and adds no tab.
TEST_F(ClientHosting, CommandOpensAnEmbeddedTabWithTheWindowsCaption) {
  LogIn("both");
  EXPECT_EQ(app_->CallModule(app_->FirstModule(), "1", ""), 0);
  ASSERT_EQ(Work()->count(), 1);
  EXPECT_EQ(Work()->tabText(0), QString::fromUtf8("测试查询"));
  QWidget* window = Work()->WindowAt(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->objectName(), "TTestQueryFrm");
  EXPECT_TRUE(Work()->isAncestorOf(window));
  EXPECT_FALSE(window->isWindow());
  EXPECT_EQ(app_->CallModule(app_->FirstModule(), "77", ""), 2);
  EXPECT_EQ(Work()->count(), 1);
}

// QPointer turns null once the window object is destroyed. Pressing btnExit must delete the window
// and drop its tab, after which only the window opened second, TTestApplyFrm, remains.
TEST_F(ClientHosting, WindowsOwnExitButtonClosesItsTab) {
  LogIn("both");
  app_->CallModule(app_->FirstModule(), "1", "");
  app_->CallModule(app_->FirstModule(), "2", "");
  ASSERT_EQ(Work()->count(), 2);
  QPointer<QWidget> first = Work()->WindowAt(0);
  Press(first, "btnExit");
  Settle();
  ASSERT_EQ(Work()->count(), 1);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(Work()->WindowAt(0)->objectName(), "TTestApplyFrm");
}

// With chkRefuse checked, the module turns down the close. RequestClose then returns false and the
// tab stays. Unchecked, the close goes through, and after Settle the window object is gone.
TEST_F(ClientHosting, TabCloseAsksTheModuleFirst) {
  LogIn("both");
  app_->CallModule(app_->FirstModule(), "1", "");
  QPointer<QWidget> window = Work()->WindowAt(0);
  window->findChild<QCheckBox*>("chkRefuse")->setChecked(true);
  EXPECT_FALSE(Work()->RequestClose(0));
  EXPECT_EQ(Work()->count(), 1);
  window->findChild<QCheckBox*>("chkRefuse")->setChecked(false);
  EXPECT_TRUE(Work()->RequestClose(0));
  Settle();
  EXPECT_EQ(Work()->count(), 0);
  EXPECT_TRUE(window.isNull());
}

// Log-out first asks every open window to close. One refusal stops the whole log-out and leaves
// the session logged in.
TEST_F(ClientHosting, LogoutIsRefusedWhileAWindowWillNotClose) {
  LogIn("both");
  app_->CallModule(app_->FirstModule(), "1", "");
  Work()->WindowAt(0)->findChild<QCheckBox*>("chkRefuse")->setChecked(true);
  EXPECT_FALSE(app_->Logout());
  EXPECT_TRUE(app_->LoggedIn());
  Work()->WindowAt(0)->findChild<QCheckBox*>("chkRefuse")->setChecked(false);
  EXPECT_TRUE(app_->Logout());
}

// The module's status message reaches the main window's status line as the window's own text.
TEST_F(ClientHosting, StatusLineShowsTheWindowsText) {
  LogIn("both");
  app_->CallModule(app_->FirstModule(), "1", "");
  Press(Work()->WindowAt(0), "btnStatus");
  EXPECT_EQ(app_->Window()->StatusLineText(), QString::fromUtf8("查询完成"));
}

// The help box is a non-modal child of the main window, so the module keeps working while it
// shows. The indicator is cleared first, so the text checked after btnExchange can only come from
// that exchange message.
TEST_F(ClientHosting, HelpAndExchangeMessagesReachTheMainWindow) {
  LogIn("both");
  app_->CallModule(app_->FirstModule(), "1", "");
  Press(Work()->WindowAt(0), "btnHelp");
  auto* help = app_->Window()->findChild<QMessageBox*>("helpBox");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isModal());
  EXPECT_TRUE(help->text().contains(QString::fromUtf8("测试查询")));
  EXPECT_TRUE(help->text().contains("123456"));
  auto* indicator = app_->Window()->findChild<QLabel*>("connectionIndicator");
  indicator->clear();
  Press(Work()->WindowAt(0), "btnExchange");
  EXPECT_TRUE(indicator->text().contains(QString::fromUtf8("最近交易"))) << indicator->text().toStdString();
}

// Parameters travel as a [data] section of CR LF lines, with fields written "NAME=VALUE ;". The
// operator may call N33010ViewNote but not N33010Auth. After switching to an approver, the same
// key opens the auth window.
TEST_F(ClientHosting, KeyedCallsReachTheModuleThroughTheHostContext) {
  LogIn("operator");
  std::string error;
  ASSERT_TRUE(app_->CallKey("N33010ViewNote", "[data]\r\nINTTY1=E01 ;TRXNBR=T1 ;\r\n", error)) << error;
  ASSERT_EQ(Work()->count(), 1);
  QWidget* window = Work()->WindowAt(0);
  EXPECT_EQ(window->objectName(), "TTestNoticeFrm");
  EXPECT_TRUE(window->findChild<QLabel*>("lblParams")->text().contains("TRXNBR=T1"));
  // The approval key belongs to approvers only.
  EXPECT_FALSE(app_->CallKey("N33010Auth", "", error));
  ASSERT_TRUE(app_->Logout());
  LogIn("approver");
  EXPECT_TRUE(app_->CallKey("N33010Auth", "[data]\r\nRSV30Z=IMP ;\r\n", error)) << error;
  EXPECT_EQ(Work()->WindowAt(0)->objectName(), "TTestAuthFrm");
}

// Emitting opened for a panel row must open the auth window keyed by that row. Its parameters
// start with [data] and carry the row's RSV30Z side.
TEST_F(ClientHosting, ApprovalPanelListsPendingBusinessAndOpensItByKey) {
  LogIn("approver");
  BusinessPanel* approvals = app_->Window()->Approvals();
  ASSERT_GT(approvals->RowCount(), 0) << "the sandbox bank's seed has business awaiting approval";
  const NVProperty& first = approvals->Rows().front();
  std::string side = first.at("RSV30Z");
  EXPECT_TRUE(side == "EXP" || side == "IMP");
  EXPECT_FALSE(first.at("REQNBR").empty());
  emit approvals->opened(first);
  ASSERT_EQ(Work()->count(), 1);
  QString params = Work()->WindowAt(0)->findChild<QLabel*>("lblParams")->text();
  EXPECT_EQ(Work()->WindowAt(0)->objectName(), "TTestAuthFrm");
  EXPECT_TRUE(params.contains(QString::fromStdString("RSV30Z=" + side))) << params.toStdString();
  EXPECT_TRUE(params.startsWith("[data]"));
}

// The keyboard as people use it, with real key events on the main window.
class ClientKeyboard : public ClientHosting {
 protected:
  // GTEST_SKIP in the base SetUp only returns from that function, so IsSkipped stops this one too.
  // The main window must be active, or key clicks sent to the focus widget would not be handled as
  // real typing.
  void SetUp() override {
    ClientHosting::SetUp();
    if (IsSkipped()) return;
    LogIn("both");
    Main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
  }
  MainWindow* Main() const { return app_->Window(); }
  QWidget* PanelList() const { return Main()->findChild<QWidget*>("noticePanelList"); }
  // Keys go to whatever widget has the focus at that moment, as a user's typing does. Settle then
  // lets tab switches and deletions finish before the test checks them.
  static void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    Settle();
  }
};

// Ctrl+Tab cycles work windows even when the focus is in the side panel. It must not change the
// side panel's tab. The focus returns to btnHelp, the widget that last had it in window 0.
// Ctrl+Shift+Backtab moves back the other way.
TEST_F(ClientKeyboard, CtrlTabSwitchesWorkWindowsWhereverTheFocusIsAndTheFocusComesBack) {
  app_->CallModule(app_->FirstModule(), "1", "");
  app_->CallModule(app_->FirstModule(), "2", "");
  ASSERT_EQ(Work()->currentIndex(), 1);
  // A new window takes the keys in its first control.
  EXPECT_EQ(QApplication::focusWidget(), Work()->WindowAt(1)->findChild<QWidget*>("chkRefuse"));

  Work()->setCurrentIndex(0);
  QWidget* help = Work()->WindowAt(0)->findChild<QWidget*>("btnHelp");
  help->setFocus();
  Keys(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Work()->currentIndex(), 1);

  auto* side = Main()->findChild<QTabWidget*>("sidePanel");
  int sideTab = side->currentIndex();
  PanelList()->setFocus();
  Keys(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Work()->currentIndex(), 0);
  EXPECT_EQ(side->currentIndex(), sideTab) << "Ctrl+Tab flipped the side panel";
  EXPECT_EQ(QApplication::focusWidget(), help) << "the focus did not come back where it was";

  Keys(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Work()->currentIndex(), 1);
}

// The window menu is rebuilt on aboutToShow, so the test emits it by hand, and entries are
// numbered &1, &2 in tab order. Ctrl+F4 closes the current window (index 0 after
// actPreviousWindow). Ctrl+W closes the one that is left.
TEST_F(ClientKeyboard, CtrlF4ClosesTheCurrentWindowAndTheWindowMenuListsThem) {
  app_->CallModule(app_->FirstModule(), "1", "");
  app_->CallModule(app_->FirstModule(), "2", "");
  auto* menu = Main()->findChild<QMenu*>("menuWindow");
  emit menu->aboutToShow();
  QStringList titles;
  for (QAction* action : menu->actions()) titles << action->text();
  EXPECT_TRUE(titles.contains(QString::fromUtf8("&1 测试查询"))) << titles.join('|').toStdString();
  EXPECT_TRUE(titles.contains(QString::fromUtf8("&2 测试申请")));
  Main()->findChild<QAction*>("actPreviousWindow")->trigger();
  EXPECT_EQ(Work()->currentIndex(), 0);

  Keys(Qt::Key_F4, Qt::ControlModifier);
  ASSERT_EQ(Work()->count(), 1);
  EXPECT_EQ(Work()->WindowAt(0)->objectName(), "TTestApplyFrm");
  Keys(Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(Work()->count(), 0);
}

// Esc closes a work window only when the focus is inside it. The first press, in the side panel
// list, must leave the count at 1.
TEST_F(ClientKeyboard, EscActsOnlyOnTheWindowThatHasTheFocus) {
  app_->CallModule(app_->FirstModule(), "1", "");
  PanelList()->setFocus();
  Keys(Qt::Key_Escape);
  EXPECT_EQ(Work()->count(), 1) << "Esc in the side panel closed the work window";
  Work()->WindowAt(0)->findChild<QWidget*>("btnStatus")->setFocus();
  Keys(Qt::Key_Escape);
  EXPECT_EQ(Work()->count(), 0);
}

// The zero-delay timer fires inside the log-in dialog's modal loop and clicks Cancel.
// LoginInteractive still returns true, because the old session stays. Its windows remain and the
// bank still answers both the approvals refresh and a new command.
TEST_F(ClientKeyboard, CancellingSwitchUserKeepsTheSessionAndItsWindowsAndTheMainWindowTakesTheKeys) {
  app_->CallModule(app_->FirstModule(), "1", "");
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr) dialog->findChild<QAbstractButton*>("btnCancel")->click();
  });
  EXPECT_TRUE(app_->LoginInteractive());
  EXPECT_TRUE(app_->LoggedIn());
  EXPECT_EQ(Work()->count(), 1);
  QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Main()));
  // The session still answers: the approvals are read again from the bank.
  Main()->Approvals()->Refresh();
  EXPECT_GT(Main()->Approvals()->RowCount(), 0);
  EXPECT_EQ(app_->CallModule(app_->FirstModule(), "2", ""), 0);
  EXPECT_EQ(Work()->count(), 2);
}

// Eighty characters of status text, 20 repeats of a nine-character phrase, cannot fit at 1024
// wide. The label shows them cut with U+2026. StatusLineText and the tooltip keep the full text.
TEST_F(ClientKeyboard, LongTextsEndInAnEllipsisAt1024x700) {
  Main()->resize(1024, 700);
  Settle();
  QString longText = QString::fromUtf8("应收账款明细查询：").repeated(20);
  Main()->StatusText(gbk::FromQString(longText));
  Settle();
  auto* status = Main()->findChild<QLabel*>("statusText");
  EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
  EXPECT_LE(status->width(), 1024);
  EXPECT_EQ(Main()->StatusLineText(), longText);
  EXPECT_EQ(status->toolTip(), longText);
}

// Answers each log-in dialog that shows: logs in with the password, or cancels when it is empty.
class LoginAnswerer : public QObject {
 public:
  // The filter is installed on the application, so it sees the events of every object, including
  // dialogs created later. The destructor removes it, so it never outlives its test.
  explicit LoginAnswerer(QString password) : password_(std::move(password)) { qApp->installEventFilter(this); }
  ~LoginAnswerer() override { qApp->removeEventFilter(this); }
  // Counts Show events of log-in dialogs, so tests can wait until the dialog has really appeared.
  int shown = 0;

 protected:
  // The filter always returns false, so the dialog still gets its Show event. The answer is queued
  // with the dialog as context: it runs once the dialog's loop is running, and it is dropped if
  // the dialog is destroyed first. An empty password rejects instead of typing.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<LoginDialog*>(watched);
    if (dialog == nullptr || event->type() != QEvent::Show) return false;
    ++shown;
    QTimer::singleShot(0, dialog, [dialog, password = password_] {
      if (password.isEmpty()) {
        dialog->reject();
        return;
      }
      dialog->findChild<QLineEdit*>("edPassword")->setText(password);
      dialog->findChild<QAbstractButton*>("btnLogin")->click();
    });
    return false;
  }

 private:
  QString password_;
};

// Setting SessionOutOfTime and pressing btnExchange imitates the module's expiry report. The
// indicator turns to "expired", and the answerer logs in again with "demo". Afterwards the flag is
// back to 0, both tabs remain, and the typed "Acme" survives. The status line asks the user to
// redo the last action.
TEST_F(ClientHosting, ExpiredSessionTurnsTheIndicatorRedAndLoggingInAgainKeepsTheWindowsAndWhatWasTyped) {
  LogIn("both");
  app_->CallModule(app_->FirstModule(), "3", "");
  app_->CallModule(app_->FirstModule(), "1", "");
  Work()->WindowAt(0)->findChild<QLineEdit*>("edName")->setText("Acme");
  auto* indicator = app_->Window()->findChild<QLabel*>("connectionIndicator");
  LoginAnswerer answerer("demo");
  // What the module's channel does when the bank answers FSSC019: the flag, then message 1260.
  app_->Context()->SetInt("SessionOutOfTime", 1);
  Press(Work()->WindowAt(1), "btnExchange");
  EXPECT_TRUE(app_->SessionExpired());
  EXPECT_EQ(indicator->property("state").toString(), "expired");
  QTRY_COMPARE(answerer.shown, 1);
  QTRY_VERIFY(!app_->SessionExpired());
  EXPECT_EQ(indicator->property("state").toString(), "online");
  EXPECT_EQ(app_->Context()->Int("SessionOutOfTime"), 0);
  ASSERT_EQ(Work()->count(), 2);
  EXPECT_EQ(Work()->WindowAt(0)->findChild<QLineEdit*>("edName")->text(), "Acme");
  EXPECT_EQ(app_->Window()->StatusLineText(), QString::fromUtf8("已重新登录，请重做刚才的操作"));
}

// The answerer cancels the re-log-in dialog. The user stays logged in, but the session stays
// expired, which the indicator and the status line both show.
TEST_F(ClientHosting, TheBanksExpiryAnswerToAPanelIsNoticedAndCancellingKeepsTheUser) {
  LoginAnswerer cancel("");
  LogIn("expired");  // the sandbox bank gives this user sessions that expire at once
  EXPECT_TRUE(app_->SessionExpired());
  QTRY_COMPARE(cancel.shown, 1);
  EXPECT_TRUE(app_->LoggedIn());
  EXPECT_TRUE(app_->SessionExpired());
  EXPECT_EQ(app_->Window()->findChild<QLabel*>("connectionIndicator")->property("state").toString(), "expired");
  EXPECT_TRUE(app_->Window()->StatusLineText().contains(QString::fromUtf8("会话已超时")));
}

// Masking with perms::all drops the set-id and sticky bits. What remains must be exactly owner_all
// (rwx for the owner, 0700), with nothing for group or others.
TEST_F(ClientHosting, CreatesItsLogFolderForTheOwnerOnly) {
  std::filesystem::path folder = std::filesystem::path(*dir_) / "ZVK/Nelvar/Log";
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// Each row carries display columns made from the raw ones. C_TRSDAT is yyyy-mm-dd. C_AMOUNT is the
// three-letter currency, a space, then the amount grouped by commas: for example "USD 1,234.50"
// strips to "1234.50", which must equal TRSAMT. Because its integer part "1234" has more than
// three digits, it must contain a comma. Only rows the user submitted are marked.
TEST_F(ClientHosting, ApprovalPanelShowsWhatAnApproverDecidesByAndMarksTheUsersOwnBusiness) {
  LogIn("both");
  const NVPropertyVector& rows = app_->Window()->Approvals()->Rows();
  ASSERT_FALSE(rows.empty());
  int own = 0;
  for (const NVProperty& row : rows) {
    QString date = gbk::ToQString(row.at("C_TRSDAT"));
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(date).hasMatch()) << date.toStdString();
    std::string amount = row.at("C_AMOUNT");
    EXPECT_EQ(amount.substr(0, 4), row.at("CCYNBR") + " ") << amount;
    QString plain = QString::fromStdString(amount.substr(4)).remove(',');
    EXPECT_EQ(plain.toStdString(), row.at("TRSAMT"));
    if (plain.section('.', 0, 0).size() > 3) {
      EXPECT_NE(amount.find(','), std::string::npos) << amount;
    }
    EXPECT_FALSE(row.at("C_BUSINESS").empty());
    bool marked = gbk::ToQString(row.at("C_OPRLGN")).endsWith(QString::fromUtf8("（本人提交）"));
    EXPECT_EQ(marked, row.at("OPRLGN") == "both") << row.at("REQNBR");
    own += marked ? 1 : 0;
  }
  EXPECT_GT(own, 0) << "the seed has business that 'both' submitted and may not decide";
  for (const NVProperty& row : app_->Window()->Notices()->Rows()) {
    EXPECT_EQ(row.at("C_NTCDAT").size(), 10u) << row.at("C_NTCDAT");
  }
}

// Closing the window writes its geometry into the given INI file. A fresh MainWindow pointed at
// the same file must restore 1100x720.
TEST_F(ClientHosting, MainWindowKeepsItsSizeInTheSettingsFile) {
  QString file = QString::fromStdString(*dir_ + "/geometry.ini");
  MainWindow* main = app_->Window();
  main->UseSettingsFile(file);
  main->resize(1100, 720);
  ASSERT_TRUE(main->close());
  EXPECT_FALSE(QSettings(file, QSettings::IniFormat).value("MainWindow/Geometry").toByteArray().isEmpty());
  MainWindow reopened;
  reopened.UseSettingsFile(file);
  EXPECT_EQ(reopened.size(), QSize(1100, 720));
}

// The registry file named by the environment decides the locale. With no Language line it is
// zh_CN, and the key is matched whatever its case and surrounding blanks. No Qt translation is
// installed for "en". Once zh_CN is installed, Qt's stock buttons show Chinese text.
TEST(ClientLanguage, QtsOwnButtonsSpeakTheInterfaceLanguage) {
  std::string registry = clienttest::MakeTempDir() + "/registry.ini";
  setenv("NELVAR_REGISTRY_FILE", registry.c_str(), 1);
  const std::pair<const char*, const char*> cases[] = {
      {"", "zh_CN"}, {"Language=English\n", "en"}, {"Language=繁體中文\n", "zh_TW"}, {"language = zh_CN\n", "zh_CN"}};
  for (const auto& [line, locale] : cases) {
    std::ofstream(registry) << "[SOFTWARE\\ZVK\\Nelvar\\Application]\n" << line;
    EXPECT_EQ(InterfaceLocale(), locale) << line;
  }
  unsetenv("NELVAR_REGISTRY_FILE");
  EXPECT_FALSE(InstallQtTranslation(*qApp, "en"));
  ASSERT_TRUE(InstallQtTranslation(*qApp, "zh_CN")) << "Qt's translations (qt6-translations-l10n) are missing";
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
}

// The operator role submits business but approves none, so the approval panel is empty.
TEST_F(ClientHosting, AnOperatorHasNothingToApprove) {
  LogIn("operator");
  EXPECT_EQ(app_->Window()->Approvals()->RowCount(), 0);
}

}  // namespace

// QApplication must exist before any widget is made, and it consumes Qt's own arguments such as
// -platform before gtest reads the rest.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
