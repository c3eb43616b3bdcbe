// The client hosting a real module in-process: log-in against the sandbox bank, menus by role,
// windows embedded in tabs, closing by the window and by the tab, the status line, keyed calls
// routed through the host context library, and log-out / log-in as another user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "logindialog.h"

#include "clientapp.h"
#include "gbk.h"
#include "clienttestenv.h"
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
        if (action->menu() != nullptr) walk(action->menu());
        else if (action->data().isValid()) captions << action->text();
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

  ASSERT_TRUE(app_->Logout());
  LogIn("viewer");
  EXPECT_TRUE(MenuCaptions().isEmpty());
}

TEST_F(ClientHosting, WrongPasswordLeavesNobodyLoggedIn) {
  QString error;
  EXPECT_FALSE(app_->Login("operator", "wrong", error));
  EXPECT_TRUE(error.contains("FSSC001")) << error.toStdString();
  EXPECT_FALSE(app_->LoggedIn());
  EXPECT_FALSE(app_->Context()->Has("SYS:USER:STATUS"));
}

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

TEST_F(ClientHosting, LogoutIsRefusedWhileAWindowWillNotClose) {
  LogIn("both");
  app_->CallModule(app_->FirstModule(), "1", "");
  Work()->WindowAt(0)->findChild<QCheckBox*>("chkRefuse")->setChecked(true);
  EXPECT_FALSE(app_->Logout());
  EXPECT_TRUE(app_->LoggedIn());
  Work()->WindowAt(0)->findChild<QCheckBox*>("chkRefuse")->setChecked(false);
  EXPECT_TRUE(app_->Logout());
}

TEST_F(ClientHosting, StatusLineShowsTheWindowsText) {
  LogIn("both");
  app_->CallModule(app_->FirstModule(), "1", "");
  Press(Work()->WindowAt(0), "btnStatus");
  EXPECT_EQ(app_->Window()->StatusLineText(), QString::fromUtf8("查询完成"));
}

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
  void SetUp() override {
    ClientHosting::SetUp();
    if (IsSkipped()) return;
    LogIn("both");
    Main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
  }
  MainWindow* Main() const { return app_->Window(); }
  QWidget* PanelList() const { return Main()->findChild<QWidget*>("noticePanelList"); }
  static void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    Settle();
  }
};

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

TEST_F(ClientKeyboard, EscActsOnlyOnTheWindowThatHasTheFocus) {
  app_->CallModule(app_->FirstModule(), "1", "");
  PanelList()->setFocus();
  Keys(Qt::Key_Escape);
  EXPECT_EQ(Work()->count(), 1) << "Esc in the side panel closed the work window";
  Work()->WindowAt(0)->findChild<QWidget*>("btnStatus")->setFocus();
  Keys(Qt::Key_Escape);
  EXPECT_EQ(Work()->count(), 0);
}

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

TEST_F(ClientHosting, AnOperatorHasNothingToApprove) {
  LogIn("operator");
  EXPECT_EQ(app_->Window()->Approvals()->RowCount(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
