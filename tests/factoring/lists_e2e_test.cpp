// The decision windows end to end, as a script drives them: nelvar-client started offscreen on
// the real module against a fresh embedded sandbox bank per test; what reached the bank is read
// from its journal.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bankhost/engine.h"
#include "clienttestenv.h"
#include "formats/tiniplus.h"

#include <iconv.h>

namespace {

std::string Gbk(const char* utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  std::string in(utf8);
  std::string out(in.size() * 2 + 4, '\0');
  char* from = in.data();
  size_t fromLeft = in.size();
  char* to = out.data();
  size_t toLeft = out.size();
  iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return out;
}

struct ClientRun {
  int exitCode = -1;
  QStringList out;
  QString err;
};

class ScriptedLists : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = clienttest::MissingLibraries();
    if (!missing.empty()) GTEST_SKIP() << "not built yet: " << missing;
    dir_ = clienttest::MakeTempDir();
    // Decisions are signed: the sandbox takes any certificate password.
    std::ofstream(dir_ + "/cert.txt") << "demo\n";
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  ClientRun Client(const char* user, QStringList steps) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir_));
    process.setProcessEnvironment(env);
    QStringList args{"--user",
                     user,
                     "--password",
                     "demo",
                     "--cert-password-file",
                     QString::fromStdString(dir_ + "/cert.txt"),
                     "--bank",
                     QString::fromStdString("embedded:" + Bank())};
    args << steps;
    process.start(QString::fromStdString(std::getenv("KX_CLIENT_EXE")), args);
    ClientRun run;
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
      run.err = "timed out";
      return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  std::string Bank() const { return dir_ + "/bank.db"; }

  std::vector<bankhost::JournalEntry> Journal(const std::string& code) const {
    std::vector<bankhost::JournalEntry> found;
    for (auto& entry : bankhost::Engine::ReadJournal(Bank(), 100000))
      if (entry.code == code) found.push_back(entry);
    return found;
  }

  // The list queries the window sent (the client's pending-approval panel sends the same code
  // at log-in, without dates).
  std::vector<bankhost::JournalEntry> WindowLists(const std::string& code) const {
    std::vector<bankhost::JournalEntry> found;
    for (auto& entry : Journal(code))
      if (entry.request.find("BEGDAT=") != std::string::npos) found.push_back(entry);
    return found;
  }

  static NVPropertyVector Section(const std::string& text, const char* section) {
    TIniPlus records;
    records.LoadStream(text);
    NVPropertyVector rows;
    for (int i = 0; i < records.GetSectionSize(section); ++i) {
      NVProperty row;
      records.GetProperty(row, section, i);
      rows.push_back(row);
    }
    return rows;
  }

  // The rows a --print-list printed under the caption line that starts with `firstCaption`, in
  // its `nth` such block; a block ends at the caption line of either list.
  static std::vector<QStringList> Listed(const ClientRun& run, const char* firstCaption, int nth = 0) {
    const QStringList captions{QString::fromUtf8("流程实例号"), QString::fromUtf8("业务模式")};
    std::vector<QStringList> rows;
    int block = -1;
    bool inside = false;
    for (const QString& line : run.out) {
      QStringList cells = line.split('\t');
      if (cells.size() < 2) continue;
      if (captions.contains(cells[0])) {
        inside = cells[0] == QString::fromUtf8(firstCaption) && ++block == nth;
        continue;
      }
      if (inside) rows.push_back(cells);
    }
    return rows;
  }

  std::string dir_;
};

TEST_F(ScriptedLists, AnApproverApprovesThreeBusinessesInOneRequestAndTheListIsRefreshed) {
  ClientRun run = Client("approver", {"--open", "8", "--click", "btnQry", "--set", "lvLimit=0,1,2", "--set",
                                      QString::fromUtf8("edApproveDesc=同意"), "--click", QString::fromUtf8("通过"),
                                      "--print-list", "lvAuthInfo", "--click", "btnExit"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  auto lists = WindowLists("NTWAUFQY");
  ASSERT_EQ(lists.size(), 2u) << "listed, then listed again after the decision";
  NVPropertyVector pending = Section(lists[0].answer, "NTFCTQRYZ");
  ASSERT_GE(pending.size(), 4u);

  auto decisions = Journal("NTFCTGRT");
  ASSERT_EQ(decisions.size(), 1u);
  NVPropertyVector sent = Section(decisions[0].request, "NTGRTREQX");
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(FieldOf(sent[i], "REQNBR"), FieldOf(pending[i], "REQNBR"));
    EXPECT_EQ(FieldOf(sent[i], "GRTFLG"), "Y");
    EXPECT_EQ(FieldOf(sent[i], "GRTDSP"), Gbk("同意"));
  }
  auto results = Listed(run, "流程实例号");
  ASSERT_EQ(results.size(), 3u) << run.out.join('\n').toStdString();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(results[i][0].toStdString(), FieldOf(pending[i], "REQNBR"));
    // Approved business is booked at once: finished, with the booking's outcome.
    EXPECT_TRUE(results[i][1].startsWith(QString::fromUtf8("完成("))) << results[i].join('|').toStdString();
  }
  // The refreshed list is read from the bank's answer: a step after the result window closes
  // runs while the window still waits for that answer.
  EXPECT_EQ(Section(lists[1].answer, "NTFCTQRYZ").size(), pending.size() - 3);
}

TEST_F(ScriptedLists, ABusinessTheApproverSubmittedHimselfIsRefusedInTheResult) {
  ClientRun run = Client("both", {"--open", "8", "--click", "btnQry", "--set", "lvLimit=all", "--click",
                                  QString::fromUtf8("通过"), "--print-list", "lvAuthInfo"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  NVPropertyVector pending = Section(WindowLists("NTWAUFQY").at(0).answer, "NTFCTQRYZ");
  auto results = Listed(run, "流程实例号");
  ASSERT_EQ(results.size(), pending.size());
  int refused = 0;
  for (size_t i = 0; i < pending.size(); ++i) {
    bool own = FieldOf(pending[i], "OPRLGN") == "both";
    EXPECT_EQ(results[i][2].startsWith("NTER007"), own) << results[i].join('|').toStdString();
    refused += own ? 1 : 0;
  }
  EXPECT_EQ(refused, 1);
}

TEST_F(ScriptedLists, AnOperatorCancelsABusiness) {
  ClientRun run = Client("operator", {"--open", "9", "--click", "btnQry", "--set", "lvLimit=0", "--click",
                                      QString::fromUtf8("撤销"), "--print-list", "lvAuthInfo", "--click", "btnExit"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  NVPropertyVector pending = Section(WindowLists("NTWCLFQY").at(0).answer, "NTFCTQRYZ");
  NVPropertyVector sent = Section(Journal("NTFCTGRT").at(0).request, "NTGRTREQX");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0], "REQNBR"), FieldOf(pending[0], "REQNBR"));
  EXPECT_EQ(FieldOf(sent[0], "GRTFLG"), "C");
  EXPECT_FALSE(sent[0].contains("GRTDSP"));
  auto results = Listed(run, "流程实例号");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0][1], QString::fromUtf8("完成(撤消)"));
  auto lists = WindowLists("NTWCLFQY");
  ASSERT_EQ(lists.size(), 2u) << "listed, then listed again after the decision";
  EXPECT_EQ(Section(lists[1].answer, "NTFCTQRYZ").size(), pending.size() - 1);
}

}  // namespace

namespace {

TEST_F(ScriptedLists, TheAdvancedQueryListsOnlyBusinessOfTheChosenStates) {
  QStringList steps{"--open", "7", "--click", QString::fromUtf8("高级查询")};
  for (const char* box : {"chkToAut", "chkBankAccept", "chkAutFinish", "chkSuccess", "chkReject", "chkExceed"})
    steps << "--set" << QString("%1=0").arg(box);
  steps << "--click"
        << "btnOK";
  ClientRun run = Client("operator", steps);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  auto queries = Journal("NTFCTQRY");
  ASSERT_EQ(queries.size(), 1u);
  NVPropertyVector sent = Section(queries[0].request, "NTFCTQRYY");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0], "AUTSTR"), "FIN");
  EXPECT_EQ(FieldOf(sent[0], "RTNSTR"), "FC");
  EXPECT_EQ(FieldOf(sent[0], "FCTTAG"), "E");
  // What the window lists is the bank's answer (a step after the dialog closes would run while
  // the window still waits for it).
  NVPropertyVector rows = Section(queries[0].answer, "NTFCTQRYZ");
  ASSERT_FALSE(rows.empty()) << "the demo bank has failed and cancelled business";
  for (const NVProperty& row : rows) {
    EXPECT_EQ(FieldOf(row, "REQSTA"), "FIN");
    EXPECT_TRUE(FieldOf(row, "RTNFLG") == "F" || FieldOf(row, "RTNFLG") == "C") << FieldOf(row, "RTNFLG");
  }
}

}  // namespace

namespace {

// The client's pending-approval panel opens a row through the key N33010Auth: command 8 with
// RSV30Z and REQNBR. Import business goes to the import approval, which lists and selects it.
TEST_F(ScriptedLists, AKeyedCallForImportBusinessOpensTheImportApprovalWithThatBusinessSelected) {
  ClientRun listed = Client("approver", {"--open", "13", "--click", "btnQry", "--print-list", "lvLimit"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  auto rows = Listed(listed, "业务模式");
  ASSERT_FALSE(rows.empty()) << "the demo bank has import business awaiting approval";
  QString reqnbr = rows.back().value(11);
  ClientRun run =
      Client("approver", {"--open", "8", "--param", "[data]\\r\\nRSV30Z=IMP ;REQNBR=" + reqnbr + " ;\\r\\n",
                          "--print-opened", "--click", QString::fromUtf8("通过"), "--print-list", "lvAuthInfo"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.value(0).startsWith("opened TImportAuthFrm")) << run.out.join('\n').toStdString();
  NVPropertyVector sent = Section(Journal("NTFCTGRT").at(0).request, "NTGRTREQX");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0], "REQNBR"), reqnbr.toStdString());
  EXPECT_EQ(Listed(run, "流程实例号").size(), 1u);
}

}  // namespace
