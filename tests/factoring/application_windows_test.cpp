// The application windows end to end: the client hosts the real module against the sandbox bank
// (embedded, or its HTTP server when a test needs the bank's fault injection), a user fills a
// window and submits; the bank's journal and business lists show what arrived.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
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
#include "nvcomponents/tnvlistview.h"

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

  // A bank slower than this is late: the answer time-out of the tests that hold a request.
  static constexpr int kShortAnswerTimeout = 500;

  // The client against the embedded bank, or against the bank's HTTP server in this process
  // (whose engine takes faults); `answerTimeoutMs` > 0 sets the link's answer time-out.
  void StartClient(bool overHttp, int answerTimeoutMs = 0) {
    if (answerTimeoutMs > 0) setenv("NVBANK_ANSWER_TIMEOUT_MS", std::to_string(answerTimeoutMs).c_str(), 1);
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
    const bool started = app_->Start();
    unsetenv("NVBANK_ANSWER_TIMEOUT_MS");
    ASSERT_TRUE(started) << app_->StartError().toStdString();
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

  // Forgets the message boxes so far (the certificate password, which the reset forgets too,
  // is given again).
  void ForgetMessages() {
    common_.reset();
    common_.setCertPassword("demo");
  }

  // Whether a message box of the run so far holds `code`.
  bool Shown(const char* code) const {
    for (int i = 0; i < common_.count(); ++i) {
      const char* text = common_.field(i, "text");
      if (text != nullptr && std::string_view(text).find(code) != std::string_view::npos) return true;
    }
    return false;
  }

  static NVProperty Section(const std::string& text, const char* section) {
    TIniPlus answer;
    answer.LoadStream(text);
    NVProperty record;
    if (answer.GetSectionSize(section) > 0) answer.GetProperty(record, section, 0);
    return record;
  }

  // Whether `list` shows a line of business `reqNbr` (its last column).
  static bool Listed(TNVListView* list, const QString& reqNbr) {
    const int last = list->model()->columnCount() - 1;
    for (int row = 0; row < list->model()->rowCount(); ++row)
      if (list->model()->index(row, last).data().toString() == reqNbr) return true;
    return false;
  }

  // Clicks `button` of `window`, which opens the decision's result window modally; reads its
  // lines and closes it by its exit button.
  static std::vector<QStringList> ClickAndReadResults(QWidget* window, const char* button) {
    std::vector<QStringList> lines;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != "TAutResultForm" || !top->isVisible()) continue;
        auto* results = top->findChild<TNVListView*>("lvAuthInfo");
        if (results == nullptr || results->model()->rowCount() == 0) continue;
        poll.stop();
        for (int row = 0; row < results->model()->rowCount(); ++row) {
          QStringList cells;
          for (int column = 0; column < results->model()->columnCount(); ++column)
            cells << results->model()->index(row, column).data().toString();
          lines.push_back(cells);
        }
        top->findChild<QAbstractButton*>("btnExit")->click();
        return;
      }
    });
    poll.start();
    Click(window, button);
    poll.stop();
    return lines;
  }

  // Keeps a picture of `window` in the build's folder of test pictures.
  static void Screenshot(QWidget* window, const char* name) {
    const std::string dir = std::string(KX_BINARY_DIR) + "/tests/factoring/screenshots";
    std::filesystem::create_directories(dir);
    window->grab().save(QString::fromStdString(dir + "/" + name));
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
// is cut short), then with the request dropped by the bank unread. Neither is "not received":
// the first is found at once; the second stays unknown, and sending the same form again books
// it once, under the same reference.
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
  ForgetMessages();
  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find("NVSM005"), std::string::npos) << common_.LastText();
  EXPECT_FALSE(Shown("NVSM002")) << "a request that left is never \"not received\"";
  ASSERT_FALSE(w.isNull()) << "unknown: the window stays with what was typed";
  EXPECT_EQ(Find<TNVEdit>(w, "edBUYNAM")->Value(), "ACME TRADING INC.");
  EXPECT_TRUE(Find<QWidget>(w, "pnlOutcome")->isVisible());
  EXPECT_EQ(BusinessesWithReference(reference), 0);

  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find(Gbk("交易提交成功")), std::string::npos) << common_.LastText();
  EXPECT_EQ(BusinessesWithReference(reference), 1);
  auto sent = JournalOf("NTFCTAPP");
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(FieldOf(RequestRecord(sent.back(), "NTFCTAPPX"), "YURREF"), reference) << "the same reference";
}

// The acceptance: a bank slower than the answer time-out. The application is held in the bank
// until the test lets it go (a gate, not a sleep); the window says the outcome is unknown, never
// "not received", keeps asking, and shows the booked number once the bank has it.
TEST_F(ApplicationWindows, ATimedOutSubmissionIsUnknownUntilTheBankShowsIt) {
  StartClient(true, kShortAnswerTimeout);
  QPointer<QWidget> w = Open(1, "TLimitApplyFrm");
  ASSERT_NE(w, nullptr);
  FillLimitApplication(w);
  const std::string reference = Find<TNVEdit>(w, "edYURREF")->Value();
  std::promise<void> gate;  // a gate never opened is broken when the test ends, letting the bank go
  engine_->InjectFault({"NTFCTAPP", bankhost::FaultKind::Hold, "", 0, 1, gate.get_future().share()});
  ForgetMessages();
  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find("NVSM005"), std::string::npos) << common_.LastText();
  EXPECT_NE(common_.LastText().find(reference), std::string::npos) << "the message names the reference";
  EXPECT_FALSE(Shown("NVSM002"));
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(Find<QWidget>(w, "pnlOutcome")->isVisible());
  EXPECT_TRUE(Find<TNVEdit>(w, "edYURREF")->isReadOnly());
  EXPECT_EQ(BusinessesWithReference(reference), 0) << "still held in the bank";
  Screenshot(w, "submission-unknown.png");

  gate.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !JournalOf("NTFCTAPP").empty(); }, 20000)) << "the bank booked it";
  // The window asks by itself a moment later; the user need not wait.
  if (!w.isNull()) Click(w, "btnLookupNow");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 20000)) << "found: the window closes as on success";
  const std::string found = common_.LastText();
  EXPECT_NE(found.find("NVSM001"), std::string::npos) << found;
  const auto sent = JournalOf("NTFCTAPP");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(found.find(FieldOf(Section(sent[0].answer, "NTRTNFCTZ"), "REQNBR")), std::string::npos)
      << "the booked number: " << found;
  EXPECT_EQ(BusinessesWithReference(reference), 1);
}

// Sent again after an unknown outcome, the form goes under the same reference, whichever way
// the race with the held first sending goes: the bank books it once.
TEST_F(ApplicationWindows, AResubmissionAfterAnUnknownOutcomeIsNotBookedTwice) {
  StartClient(true, kShortAnswerTimeout);
  for (const bool firstBookedBefore : {true, false}) {
    SCOPED_TRACE(firstBookedBefore ? "the first sending is booked before the second" : "the second comes first");
    QPointer<QWidget> w = Open(1, "TLimitApplyFrm");
    ASSERT_NE(w, nullptr);
    FillLimitApplication(w);
    const std::string reference = firstBookedBefore ? "RACE1" : "RACE2";
    Find<TNVEdit>(w, "edYURREF")->SetValue(reference);
    const size_t before = JournalOf("NTFCTAPP").size();
    std::promise<void> gate;
    engine_->InjectFault({"NTFCTAPP", bankhost::FaultKind::Hold, "", 0, 1, gate.get_future().share()});
    ForgetMessages();
    Click(w, "btnSubmit");
    ASSERT_NE(common_.LastText().find("NVSM005"), std::string::npos) << common_.LastText();
    ASSERT_FALSE(w.isNull());

    if (firstBookedBefore) {
      gate.set_value();
      ASSERT_TRUE(QTest::qWaitFor([&] { return JournalOf("NTFCTAPP").size() == before + 1; }, 20000));
      // Unless the window's own look found it first, the user sends the form again.
      if (!w.isNull()) {
        Click(w, "btnSubmit");
        EXPECT_NE(common_.LastText().find("NVSM008"), std::string::npos)
            << "a duplicate of the lost sending is already received: " << common_.LastText();
      }
    } else {
      Click(w, "btnSubmit");
      EXPECT_NE(common_.LastText().find(Gbk("交易提交成功")), std::string::npos) << common_.LastText();
      gate.set_value();
      // The held first sending meets the bank's duplicate check when it goes on.
      ASSERT_TRUE(QTest::qWaitFor([&] { return JournalOf("NTFCTAPP").size() == before + 2; }, 20000));
      EXPECT_EQ(JournalOf("NTFCTAPP").back().answer.substr(0, 7), "NTER017");
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    EXPECT_EQ(BusinessesWithReference(reference), 1);
  }
}

// Only a request that cannot leave is "not received": the bank is gone before it is sent.
TEST_F(ApplicationWindows, ARequestThatCannotLeaveIsNotReceived) {
  StartClient(true);
  QPointer<QWidget> w = Open(1, "TLimitApplyFrm");
  ASSERT_NE(w, nullptr);
  FillLimitApplication(w);
  server_->Stop();
  serverThread_.join();
  ForgetMessages();
  Click(w, "btnSubmit");
  EXPECT_NE(common_.LastText().find("NVSM002"), std::string::npos) << common_.LastText();
  ASSERT_FALSE(w.isNull());
  EXPECT_FALSE(Find<TNVEdit>(w, "edYURREF")->isReadOnly());
  EXPECT_EQ(w->findChild<QWidget*>("pnlOutcome"), nullptr) << "nothing to look up";
}

// A decision held in the bank past the answer time-out: the window looks the business up, shows
// it still waiting, and follows the bank once it is decided.
TEST_F(ApplicationWindows, ATimedOutDecisionIsLookedUpAndTheListFollowsTheBank) {
  StartClient(true, kShortAnswerTimeout);
  LogIn("approver");
  QPointer<QWidget> w = Open(8, "TExportAuthFrm");
  ASSERT_NE(w, nullptr);
  Click(w, "btnQry");
  auto* list = Find<TNVListView>(w, "lvLimit");
  ASSERT_GE(list->model()->rowCount(), 1);
  const QString reqNbr = list->model()->index(0, 11).data().toString();
  list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  std::promise<void> gate;
  engine_->InjectFault({"NTFCTGRT", bankhost::FaultKind::Hold, "", 0, 1, gate.get_future().share()});
  ForgetMessages();
  const std::vector<QStringList> results = ClickAndReadResults(w, "btnApprove");
  EXPECT_TRUE(Shown("NVAP004")) << common_.LastText();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].value(0), reqNbr);
  EXPECT_EQ(results[0].value(1), QString::fromUtf8("等待审批")) << "the bank has not decided it yet";
  EXPECT_TRUE(Listed(list, reqNbr)) << "the list shows it waiting, as the bank does";
  EXPECT_TRUE(Find<QWidget>(w, "pnlOutcome")->isVisible());
  Screenshot(w, "decision-unknown.png");

  gate.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !JournalOf("NTFCTGRT").empty(); }, 20000)) << "the bank decided it";
  if (!Listed(list, reqNbr)) return;  // the window's own look was quicker
  Click(w, "btnLookupNow");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Listed(list, reqNbr); }, 20000)) << "decided: it leaves the list";
  EXPECT_EQ(JournalOf("NTFCTGRT").size(), 1u) << "decided once";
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
