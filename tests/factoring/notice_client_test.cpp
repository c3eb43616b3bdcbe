// Every notice of the sandbox bank end to end: the client hosts the module against a fresh
// embedded bank, opens each notice from command 24 and from the key N33010ViewNote, and the
// window's PDF button writes a PDF whose text holds the notice number.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "clientapp.h"
#include "clienttestenv.h"
#include "nvcomponents/tnvbrowser.h"
#include "qtenv.h"
#include "tests/print/pdftext.h"

namespace {

using clienttest::LibDir;

// The seeded notices in the bank's order: NT2026000101 (E01) to NT2026000114 (I09).
const char* const kTypes[] = {"E01", "E02", "E03", "E04", "E05", "I01", "I02",
                              "I03", "I04", "I05", "I06", "I07", "I08", "I09"};

std::string NoticeParams(const std::string& trxNbr, const std::string& type) {
  // Values are followed by " ;" and the section lines end in CR LF. The key test passes padded
  // values through here unchanged.
  return "[data]\r\nINTTY1=" + type + " ;TRXNBR=" + trxNbr + " ;\r\n";
}

class NoticeClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The directory string is heap-held for the whole suite. The variables set below point every
    // client in the suite at it.
    dir_ = new std::string(clienttest::MakeTempDir());
    setenv("XDG_DATA_HOME", dir_->c_str(), 1);
    setenv("NELVAR_REGISTRY_FILE", (*dir_ + "/registry.ini").c_str(), 1);
    setenv("NVCOMMON_TEST_MODE", "1", 1);
  }

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(LibDir() + "/libkestrine.so"));
    ClientOptions options;
    options.module = LibDir() + "/libkestrine.so";
    // The bank is an embedded database file inside the suite's temporary directory.
    options.bank = "embedded:" + *dir_ + "/bank.db";
    app_ = std::make_unique<ClientApp>(options, ResolveInstallation(std::string(KX_BINARY_DIR) + "/bin"));
    ASSERT_TRUE(app_->Start()) << app_->StartError().toStdString();
    QString error;
    ASSERT_TRUE(app_->Login("operator", "demo", error)) << error.toStdString();
    // RTLD_NOLOAD only returns a handle if the started client already loaded the library; null
    // means it did not.
    void* common = dlopen((LibDir() + "/libnvcommon.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(common, nullptr);
    // The path is pushed before each PDF click, so the file written is the one PdfText reads back
    // afterwards.
    pushFile_ = reinterpret_cast<void (*)(const char*)>(dlsym(common, "nvcommon_push_file_answer"));
    ASSERT_NE(pushFile_, nullptr);
  }

  void TearDown() override { app_.reset(); }

  // The notice window that has run its deferred initialisation, or null.
  static QWidget* NoticeWindow() {
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "TViewNoticeFrm" && w->isVisible()) window = w;
    if (window != nullptr) {
      // Waits up to 10 s for the flag. A timeout is recorded as a failure, but the window is still
      // returned.
      EXPECT_TRUE(QTest::qWaitFor([&] { return window->property("nvInitialised").toBool(); }, 10000));
    }
    return window;
  }

  static void Close(QWidget* window) {
    window->findChild<QAbstractButton*>("btnExit")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
  }

  static inline std::string* dir_ = nullptr;
  std::unique_ptr<ClientApp> app_;
  void (*pushFile_)(const char*) = nullptr;
};

TEST_F(NoticeClient, EveryNoticeOpensFromCommand24AndItsPdfHoldsItsNumber) {
  for (int i = 0; i < 14; ++i) {
    // Example: i = 0 gives NT2026000101, and i = 13 gives NT2026000114, matching kTypes[i].
    const std::string trxNbr = "NT20260001" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    SCOPED_TRACE(trxNbr + " " + kTypes[i]);
    app_->CallModule(app_->FirstModule(), "24", NoticeParams(trxNbr, kTypes[i]));
    QWidget* window = NoticeWindow();
    ASSERT_NE(window, nullptr);
    auto* page = window->findChild<TNVBrowser*>("cwbNotice");
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->toPlainText().toStdString().find(trxNbr), std::string::npos);

    const std::string pdf = *dir_ + "/" + trxNbr + ".pdf";
    pushFile_(pdf.c_str());
    window->findChild<QAbstractButton*>("btnPdf")->click();
    EXPECT_NE(PdfText(pdf).find(trxNbr), std::string::npos);
    // Closing each window before the next call keeps NoticeWindow from finding the previous
    // notice.
    Close(window);
  }
}

TEST_F(NoticeClient, TheNoticePanelsKeyOpensTheNotice) {
  std::string error;
  ASSERT_TRUE(app_->CallKey("N33010ViewNote", NoticeParams(" NT2026000104 ", " E04 "), error)) << error;
  QWidget* window = NoticeWindow();
  ASSERT_NE(window, nullptr);
  const std::string shown = window->findChild<TNVBrowser*>("cwbNotice")->toPlainText().toStdString();
  EXPECT_NE(shown.find("NT2026000104"), std::string::npos);
  EXPECT_NE(shown.find("INV-0001-005"), std::string::npos);
  Close(window);
}

}  // namespace
