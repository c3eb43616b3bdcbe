// The client hosting the real module in-process, when libkestrine.so has been built: a menu
// command opens its window in a tab with the window's caption, and the window's own exit button
// and the tab's close both end it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "clientapp.h"
#include "clienttestenv.h"
#include "workarea.h"

namespace {

class ClientWithKestrineInProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string module = clienttest::LibDir() + "/libkestrine.so";
    if (!std::filesystem::exists(module) || !clienttest::MissingLibraries().empty()) {
      GTEST_SKIP() << "libkestrine.so or the platform libraries are not built";
    }
    std::string dir = clienttest::MakeTempDir();
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    ClientOptions options;
    options.module = module;
    options.bank = "embedded:" + dir + "/bank.db";
    app_ = std::make_unique<ClientApp>(options, ResolveInstallation(std::string(KX_BINARY_DIR) + "/bin"));
    ASSERT_TRUE(app_->Start()) << app_->StartError().toStdString();
    QString error;
    ASSERT_TRUE(app_->Login("both", "demo", error)) << error.toStdString();
  }

  WorkArea* Work() const { return app_->Window()->Work(); }

  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<ClientApp> app_;
};

TEST_F(ClientWithKestrineInProcess, QueryWindowOpensInATabAndClosesByItsExitButtonAndByTheTab) {
  ASSERT_EQ(app_->CallModule(app_->FirstModule(), "15", ""), 0);
  ASSERT_EQ(Work()->count(), 1);
  EXPECT_EQ(Work()->tabText(0), QString::fromUtf8("应收账款明细查询"));
  QPointer<QWidget> window = Work()->WindowAt(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->objectName(), "TReceivableAccountQueryFrm");
  auto* exit = window->findChild<QAbstractButton*>("btnExit");
  ASSERT_NE(exit, nullptr);
  exit->click();
  Settle();
  EXPECT_EQ(Work()->count(), 0);
  EXPECT_TRUE(window.isNull());

  ASSERT_EQ(app_->CallModule(app_->FirstModule(), "15", ""), 0);
  window = Work()->WindowAt(0);
  EXPECT_TRUE(Work()->RequestClose(0));
  Settle();
  EXPECT_EQ(Work()->count(), 0);
  EXPECT_TRUE(window.isNull());
}

// Opening a row of the side panels calls the module's key; the module answers with a window or
// a message, never with nothing.
TEST_F(ClientWithKestrineInProcess, OpeningAPanelRowReachesTheModuleAndIsNeverSilent) {
  auto count = app_->CommonLibrary()->Function<int (*)()>("nvcommon_record_count");
  ASSERT_NE(count, nullptr);
  for (const char* name : {"noticePanelList", "approvalPanelList"}) {
    auto* list = app_->Window()->findChild<QTreeWidget*>(name);
    ASSERT_NE(list, nullptr) << name;
    ASSERT_GT(list->topLevelItemCount(), 0) << name << ": the seed has rows for 'both'";
    auto* side = app_->Window()->findChild<QTabWidget*>("sidePanel");
    side->setCurrentIndex(side->indexOf(list->parentWidget()));
    list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
    int tabs = Work()->count();
    int dialogs = count();
    // Enter on a row opens it, as a double-click does.
    QTest::keyClick(list, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(Work()->count() > tabs || count() > dialogs) << name << ": the double-click went nowhere";
  }
}

TEST_F(ClientWithKestrineInProcess, UnknownCommandOpensNothing) {
  EXPECT_EQ(app_->CallModule(app_->FirstModule(), "abc", ""), 2);
  EXPECT_EQ(Work()->count(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
