// The application windows end to end: the client hosts the real module against the sandbox bank
// (embedded, or its HTTP server when a test needs the bank's fault injection), a user fills a
// window and submits; the bank's journal and business lists show what arrived.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "bankhost/engine.h"
#include "bankserver.h"
#include "clientapp.h"
#include "clienttestenv.h"
#include "commonrecords.h"
#include "formats/tiniplus.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvcheckbox.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"

namespace {

using clienttest::LibDir;

// The test sources are UTF-8; the bank and the module speak GBK.
std::string Gbk(const char* utf8) { return NVText::FromUtf8(utf8, NVText::kGbk); }

class ApplicationWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("NVCOMMON_TEST_MODE", "1", 1);
    // The module binds the host context library once for the life of the process, as in the
    // client; this test starts a client per test, so the library must stay where it was loaded.
    ASSERT_NE(dlopen((LibDir() + "/libnvhostctx.so").c_str(), RTLD_NOW | RTLD_NODELETE), nullptr) << dlerror();
  }

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(LibDir() + "/libkestrine.so"));
    dir_ = clienttest::MakeTempDir();
    // A user data folder of the test's own: drafts of one test never reach the next.
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }

  void TearDown() override {
    app_.reset();
    if (server_) server_->Stop();
    if (serverThread_.joinable()) serverThread_.join();
    server_.reset();
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::string BankFile() const { return dir_ + "/bank.db"; }

  // The client against the embedded bank, or against the bank's HTTP server in this process
  // (whose engine takes faults).
  void StartClient(bool overHttp) {
    ClientOptions options;
    options.module = LibDir() + "/libkestrine.so";
    if (overHttp) {
      bankhost::EngineOptions bank;
      bank.dbPath = BankFile();
      bank.kdfIterations = 1000;
      engine_ = bankhost::Engine::Open(bank);
      bankhost::ServerOptions http;
      http.port = 0;
      server_ = std::make_unique<bankhost::BankServer>(*engine_, http);
      ASSERT_TRUE(server_->Bind());
      serverThread_ = std::thread([this] { server_->Serve(); });
      options.bank = "http://127.0.0.1:" + std::to_string(server_->Port());
    } else {
      options.bank = "embedded:" + BankFile();
    }
    app_ = std::make_unique<ClientApp>(options, ResolveInstallation(std::string(KX_BINARY_DIR) + "/bin"));
    ASSERT_TRUE(app_->Start()) << app_->StartError().toStdString();
    LogIn("operator");
    common_.Bind();
    common_.setCertPassword("demo");
  }

  void LogIn(const char* user) {
    QString error;
    ASSERT_TRUE(app_->Login(user, "demo", error)) << error.toStdString();
  }

  QWidget* Open(int command, const char* className) {
    app_->CallModule(app_->FirstModule(), std::to_string(command), "");
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == className) window = w;
    if (window != nullptr) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return window->property("nvInitialised").toBool(); }, 10000));
    }
    return window;
  }

  template <class Control>
  static Control* Find(QWidget* window, const char* name) {
    auto* control = window->findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  // A complete limit application, as a user fills it: mode EXP01, the Shenzhen outlet, a buyer
  // in the United States, 500,000.00 US dollars.
  static void FillLimitApplication(QWidget* w) {
    ASSERT_TRUE(Find<TNVComboBoxEx>(w, "cbxBUSMOD")->IndexStr("EXP01"));
    ASSERT_TRUE(Find<TNVComboBoxEx>(w, "cbxPrcBrn1")->IndexStr("75"));
    ASSERT_TRUE(Find<TNVComboBoxEx>(w, "cbxPrcBrn2")->IndexStr("7501"));
    ASSERT_TRUE(Find<TNVComboBoxEx>(w, "cbxBUYCRY")->IndexStr("US"));
    const std::pair<const char*, const char*> edits[] = {
        {"edBUSDCT", "LED LAMPS"}, {"edPTENOR", "90"},        {"edEXPEOR", "2,000,000.00"},
        {"edEXPBUY", "3"},         {"edEXPINV", "120"},       {"edBUYNAM", "ACME TRADING INC."},
        {"edBUYADD", "1 MAIN ST"}, {"edREQAMT", "500,000.00"}};
    for (const auto& [name, value] : edits) Find<TNVEdit>(w, name)->SetValue(value);
    Find<TNVCheckBox>(w, "chkBusTyp4")->setChecked(true);
  }

  static void Click(QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
    QCoreApplication::processEvents();
  }

  std::vector<bankhost::JournalEntry> JournalOf(const std::string& code) const {
    std::vector<bankhost::JournalEntry> found;
    for (auto& entry : bankhost::Engine::ReadJournal(BankFile(), 100000))
      if (entry.code == code) found.push_back(entry);
    return found;
  }

  static NVProperty RequestRecord(const bankhost::JournalEntry& entry, const char* section) {
    TIniPlus request;
    request.LoadStream(entry.request);
    NVProperty record;
    if (request.GetSectionSize(section) > 0) request.GetProperty(record, section, 0);
    return record;
  }

  // The businesses the bank holds under `yurRef` (asked as the operator, over the engine).
  int BusinessesWithReference(const std::string& yurRef) {
    bankhost::Result login = engine_->Login("operator", "demo");
    TIniPlus answer;
    answer.LoadStream(login.text);
    NVProperty session;
    answer.GetProperty(session, "NVLOGINZ", 0);
    bankhost::Result found = engine_->Transact(FieldOf(session, "SESSID"), "NTFCTQRY",
                                               "[NTFCTQRYY]\r\nFCTTAG=E ;YURREF=" + yurRef + " ;\r\n");
    EXPECT_TRUE(found.ok) << found.text;
    TIniPlus rows;
    rows.LoadStream(found.text);
    return rows.GetSectionSize("NTFCTQRYZ");
  }

  std::string dir_;
  std::unique_ptr<bankhost::Engine> engine_;
  std::unique_ptr<bankhost::BankServer> server_;
  std::thread serverThread_;
  std::unique_ptr<ClientApp> app_;
  CommonRecords common_;
};

TEST_F(ApplicationWindows, ALimitApplicationReachesTheBankAndTheApprover) {
  StartClient(false);
  QPointer<QWidget> w = Open(1, "TLimitApplyFrm");
  ASSERT_NE(w, nullptr);
  FillLimitApplication(w);
  const std::string reference = Find<TNVEdit>(w, "edYURREF")->Value();
  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find(Gbk("交易提交成功")), std::string::npos) << common_.LastText();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000)) << "the window closes";

  auto sent = JournalOf("NTFCTAPP");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].ok) << sent[0].answer;
  const NVProperty record = RequestRecord(sent[0], "NTFCTAPPX");
  const std::pair<const char*, std::string> expected[] = {
      {"BUSTYP", "14"},   {"BUSMOD", "EXP01"},     {"SELNBR", "E0755001"},   {"SELBBK", "75"},
      {"SELBRN", "7501"}, {"REQAMT", "500000.00"}, {"EXPEOR", "2000000.00"}, {"LONFLG", "Y"},
      {"BLTYPE", "P"},    {"BUYCRY", "US"},        {"INVCCY", "32"},         {"YURREF", reference}};
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(record, field), value) << field;

  LogIn("approver");
  auto* pending = app_->findChild<QTreeWidget*>("approvalPanelList");
  if (pending == nullptr) {
    for (QWidget* widget : QApplication::allWidgets())
      if (widget->objectName() == "approvalPanelList") pending = qobject_cast<QTreeWidget*>(widget);
  }
  ASSERT_NE(pending, nullptr);
  auto listed = [&] {
    for (int column = 0; column < pending->columnCount(); ++column)
      if (!pending->findItems(QString::fromStdString(reference), Qt::MatchExactly, column).isEmpty()) return true;
    return false;
  };
  EXPECT_TRUE(QTest::qWaitFor(listed, 10000)) << "the approver's pending list shows the application";
}

TEST_F(ApplicationWindows, ChineseGoodsOrAYenFractionSendNothing) {
  StartClient(false);
  struct Case {
    const char* what;
    std::function<void(QWidget*)> change;
    const char* code;
  };
  const Case cases[] = {
      {"Chinese goods name", [](QWidget* w) { Find<TNVEdit>(w, "edBUSDCT")->SetValue(Gbk("灯具")); }, "NVCC004"},
      {"yen with a fraction",
       [](QWidget* w) {
         ASSERT_TRUE(Find<TNVComboBoxEx>(w, "cbxINVCCY")->IndexStr("65"));
         Find<TNVEdit>(w, "edREQAMT")->SetValue("1,000.50");
       },
       "NVIF008"},
  };
  for (const Case& c : cases) {
    QPointer<QWidget> w = Open(1, "TLimitApplyFrm");
    ASSERT_NE(w, nullptr);
    FillLimitApplication(w);
    c.change(w);
    common_.reset();
    Click(w, "btnSubmit");
    EXPECT_NE(common_.LastText().find(c.code), std::string::npos) << c.what << ": " << common_.LastText();
    EXPECT_TRUE(JournalOf("NTFCTAPP").empty()) << c.what;
    ASSERT_FALSE(w.isNull());
    // Closed as the user closes it, and gone before the next one opens (and before the client
    // that hosts it ends).
    Click(w, "btnExit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
  }
}

// The connection drops after the request left: first with the business booked (the bank's answer
// is cut short), then with the request lost before the bank took it. The user is told which, and
// the bank never holds the application twice.
TEST_F(ApplicationWindows, ALostReplyTellsWhatTheBankHolds) {
  StartClient(true);
  QPointer<QWidget> w = Open(1, "TLimitApplyFrm");
  ASSERT_NE(w, nullptr);
  FillLimitApplication(w);
  std::string reference = Find<TNVEdit>(w, "edYURREF")->Value();

  engine_->InjectFault({"NTFCTAPP", bankhost::FaultKind::Truncated, "", 0, 1});
  Click(w, "btnSubmit");
  const std::string booked = common_.LastText();
  EXPECT_NE(booked.find("NVSM001"), std::string::npos) << booked;
  EXPECT_NE(booked.find("FR"), std::string::npos) << "the message names the business number: " << booked;
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000)) << "booked: the window closes as on success";
  EXPECT_EQ(BusinessesWithReference(reference), 1);

  w = Open(1, "TLimitApplyFrm");
  ASSERT_NE(w, nullptr);
  FillLimitApplication(w);
  // Opened within the same second, the window may propose the first one's reference again.
  reference += "B";
  Find<TNVEdit>(w, "edYURREF")->SetValue(reference);
  engine_->InjectFault({"NTFCTAPP", bankhost::FaultKind::Drop, "", 0, 1});
  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find("NVSM002"), std::string::npos) << common_.LastText();
  ASSERT_FALSE(w.isNull()) << "not received: the window stays with what was typed";
  EXPECT_EQ(Find<TNVEdit>(w, "edBUYNAM")->Value(), "ACME TRADING INC.");
  EXPECT_EQ(BusinessesWithReference(reference), 0);

  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find(Gbk("交易提交成功")), std::string::npos) << common_.LastText();
  EXPECT_EQ(BusinessesWithReference(reference), 1);
}

// A submission that failed, the window closed: the same command opens with the draft.
TEST_F(ApplicationWindows, ADraftSurvivesAFailedSubmissionAndTheWindowsEnd) {
  StartClient(true);
  QPointer<QWidget> w = Open(1, "TLimitApplyFrm");
  ASSERT_NE(w, nullptr);
  FillLimitApplication(w);
  engine_->InjectFault({"NTFCTAPP", bankhost::FaultKind::Error, Gbk("NTER999 银行内部错误"), 0, 1});
  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find("NTER999"), std::string::npos) << common_.LastText();
  Click(w, "btnExit");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));

  w = Open(1, "TLimitApplyFrm");
  ASSERT_NE(w, nullptr);
  auto* bar = w->findChild<QWidget*>("pnlDraft");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(Find<TNVEdit>(w, "edBUYNAM")->Value(), "ACME TRADING INC.");
  EXPECT_EQ(Find<TNVComboBoxEx>(w, "cbxPrcBrn2")->GetKey(), "7501");
  // The draft is sealed in the user's folder, not kept in the clear.
  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
    if (entry.path().extension() != ".draft") continue;
    found = true;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(raw.find("ACME"), std::string::npos);
  }
  EXPECT_TRUE(found);

  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find(Gbk("交易提交成功")), std::string::npos) << common_.LastText();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
    EXPECT_NE(entry.path().extension(), ".draft") << "a submission the bank took leaves no draft";
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
