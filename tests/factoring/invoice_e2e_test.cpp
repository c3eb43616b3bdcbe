// The invoice windows end to end, as a script drives them: nelvar-client started offscreen on the
// real module against a fresh embedded sandbox bank; what reached the bank is read from its
// journal, what the user was told from the printed messages.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "bankhost/engine.h"
#include "factoring/common/services/tfiletool.h"
#include "scriptedclient.h"

namespace {

using scripted::ClientRun;
using scripted::Gbk;

class ScriptedInvoices : public scripted::ScriptedClientTest {
 protected:
  ClientRun Client(const QStringList& steps) const {
    return RunClient("operator", QStringList{"--print-messages"} + steps);
  }

  // Opens the invoice transfer bound to limit EF2026000001 of customer E0755001, imports `file`,
  // and submits under `reference`.
  ClientRun Transfer(const std::string& file, const char* reference) {
    return Client({"--open", "3", "--set", "cbxBUSMOD=EXP01", "--click", "btnQry", "--set", "lvBusiness=EF2026000001",
                   "--click", "btnSelect", "--click", "btnLoad", "--answer-file", QString::fromStdString(file), "--set",
                   QString("edYURREF=") + reference, "--click", "btnOk"});
  }

  // `count` invoices of 1,000.50 US dollars numbered `prefix`001..., due in 30 days.
  static NVPropertyVector Invoices(const char* prefix, int count) {
    NVPropertyVector rows;
    for (int i = 1; i <= count; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "%s%03d", prefix, i);
      rows.push_back({{"IVCNBR", number},
                      {"IVCCCY", "USD"},
                      {"IVCAMT", "1000.50"},
                      {"C_PAYFAG", "1"},
                      {"IVCDAT", "20260110"},
                      {"DUEDAT", "20260209"}});
    }
    return rows;
  }
};

constexpr const char* kMapping =
    "IVCNBR|发票号码,IVCCCY|币种,IVCAMT|金额,C_PAYFAG|帐期计算依据,IVCDAT|发票日,DUEDAT|到期日";

TEST_F(ScriptedInvoices, HundredInvoicesFromCsvAndFromXlsxReachTheBankAndThreeBadRowsSendNothing) {
  void* library = dlopen(KX_NVFILES_PATH, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  const TFileTool tool(library, nullptr);
  const std::string csv = dir_ + "/invoices.csv";
  const std::string xlsx = dir_ + "/invoices.xlsx";
  tool.Export(csv, TFileKind::Csv, Invoices("CSV-", 100), Gbk(kMapping));
  tool.Export(xlsx, TFileKind::Xlsx, Invoices("XLS-", 100), Gbk(kMapping));

  for (const auto& [file, reference] : {std::pair{csv, "E2ECSV0001"}, std::pair{xlsx, "E2EXLS0001"}}) {
    ClientRun run = Transfer(file, reference);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.Said("交易提交成功")) << run.out.join('\n').toStdString();
  }
  auto sent = Journal("NTIVCTRS");
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& entry : sent) {
    EXPECT_TRUE(entry.ok) << entry.answer;
    const NVPropertyVector header = Section(entry.request, "NTFNTAPPX");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(FieldOf(header[0], "TRSAMT"), "100050.000000");
    EXPECT_EQ(FieldOf(header[0], "CONNUM"), "EF2026000001");
    const NVPropertyVector rows = Section(entry.request, "NTIVCDTAX");
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(FieldOf(rows[99], "IVCAMT"), "1000.50");
  }

  // Rows 12, 13 and 14 of the file are wrong: each is named, nothing is sent.
  NVPropertyVector bad = Invoices("BAD-", 13);
  bad[10]["C_PAYFAG"] = "2";                 // row 12: bill-of-lading basis without its date
  bad[11]["IVCNBR"] = std::string(36, 'L');  // row 13: a number longer than 35
  bad[12]["IVCNBR"] = "BAD-001";             // row 14: a number seen before
  const std::string badFile = dir_ + "/bad.csv";
  tool.Export(badFile, TFileKind::Csv, bad, Gbk(kMapping));
  ClientRun run = Transfer(badFile, "E2EBAD0001");
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  for (const char* said : {"第12行", "第13行", "BAD-001"}) EXPECT_TRUE(run.Said(said)) << said;
  EXPECT_EQ(Journal("NTIVCTRS").size(), 2u) << "nothing more reached the bank";
}

// The rows a detail query lists for customer E0755001 over its default dates.
int Listed(const ClientRun& run) {
  int rows = 0;
  bool inList = false;
  for (const QString& line : run.out) {
    if (line.startsWith("message:") || line.startsWith("status:") || line.startsWith("question:")) continue;
    if (!inList) {
      inList = line.contains('\t');  // the caption line
      continue;
    }
    ++rows;
  }
  return rows;
}

TEST_F(ScriptedInvoices, FinancingCreditNoteAndIndirectPaymentAreBookedWhenApproved) {
  struct Case {
    const char* command;
    const char* code;
    const char* invoice;  // the picker's invoice row
    QStringList steps;    // after the limit and the invoice were chosen
    const char* detail;   // the detail query that shows the booked result
  };
  // The credit note lowers its invoice's balance when it is booked: the indirect payment, booked
  // after it, takes another invoice, whose whole balance it receives.
  auto pick = [](const char* invoice) {
    return QStringList{"--set",   "cbxBUSMOD=EXP01",
                       "--click", "btnQry",
                       "--set",   "lvBusiness=EF2026000001",
                       "--set",   QString("lvInvoice=") + invoice,
                       "--click", "btnSelect"};
  };
  const Case cases[] = {
      {"4", "NTFNTAPP", "0", {"--set", "xFctFlg=N", "--click", "btnOk"}, "19"},
      {"5",
       "NTDBTNFG",
       "0",
       {"--set", "lvInvoice=0", "--click", "btnEdit", "--set", "edTRSAMT=10.00", "--click", "btnOk", "--click",
        "btnOk"},
       "17"},
      {"6", "NTINDPAY", "1", {"--click", "btnOk"}, "16"},
  };
  auto detail = [&](const char* command) {
    return Client({"--open", command, "--set", "cbxFCTVAL=E0755001", "--click", "btnQry", "--print-list", "lvResult"});
  };

  std::vector<int> before;
  std::string decisions;
  for (const Case& c : cases) {
    before.push_back(Listed(detail(c.detail)));
    // Each its own reference: the default one is the time to the second, and the bank refuses a
    // second live business under a reference.
    const QStringList reference{"--set", QString("edYURREF=E2E-") + c.code};
    ClientRun run = Client(QStringList{"--open", c.command} + pick(c.invoice) + reference + c.steps);
    ASSERT_EQ(run.exitCode, 0) << c.command << ": " << run.err.toStdString();
    EXPECT_TRUE(run.Said("交易提交成功")) << c.command << ": " << run.out.join('\n').toStdString();
    auto sent = Journal(c.code);
    ASSERT_EQ(sent.size(), 1u) << c.code;
    ASSERT_TRUE(sent[0].ok) << sent[0].answer;
    const NVPropertyVector answer = Section(sent[0].answer, "NTRTNFCTZ");
    ASSERT_EQ(answer.size(), 1u);
    decisions += "REQNBR=" + FieldOf(answer[0], "REQNBR") + " ;GRTFLG=Y ;GRTDSP=OK ;\r\n";
  }

  {
    bankhost::EngineOptions options;
    options.dbPath = Bank();
    auto engine = bankhost::Engine::Open(options);
    bankhost::Result login = engine->Login("approver", "demo");
    ASSERT_TRUE(login.ok) << login.text;
    const NVPropertyVector session = Section(login.text, "NVLOGINZ");
    ASSERT_EQ(session.size(), 1u);
    bankhost::Result decided =
        engine->Transact(FieldOf(session[0], "SESSID"), "NTFCTGRT", "[NTGRTREQX]\r\n" + decisions);
    ASSERT_TRUE(decided.ok) << decided.text;
    for (const NVProperty& result : Section(decided.text, "NTRTNFCTZ"))
      EXPECT_EQ(FieldOf(result, "ERRTXT"), "") << FieldOf(result, "REQNBR");
  }

  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Listed(detail(cases[i].detail)), before[i] + 1) << "booked: command " << cases[i].command;
}

// A rejected invoice transfer handled again (再经办) reaches the bank naming the business it
// handles again; handling the same business a second time is refused by the bank, so it is
// never submitted twice.
TEST_F(ScriptedInvoices, ARejectedTransferIsHandledAgainOnceOnly) {
  // The seed's rejected transfer, found by its reference.
  NVString rejected;
  {
    bankhost::EngineOptions options;
    options.dbPath = Bank();
    auto engine = bankhost::Engine::Open(options);
    const NVPropertyVector session = Section(engine->Login("operator", "demo").text, "NVLOGINZ");
    ASSERT_EQ(session.size(), 1u);
    bankhost::Result listed =
        engine->Transact(FieldOf(session[0], "SESSID"), "NTFCTQRY", "[NTFCTQRYY]\r\nFCTTAG=E ;\r\n");
    for (const NVProperty& business : Section(listed.text, "NTFCTQRYZ"))
      if (FieldOf(business, "ENTTYP") == "1" && FieldOf(business, "RTNFLG") == "R") rejected = FieldOf(business, "YURREF");
  }
  ASSERT_FALSE(rejected.empty());
  auto handleAgain = [&](const char* reference) {
    return Client({"--open", "7", "--set", QString::fromStdString("edYURREF=" + rejected), "--click", "btnQry",
                   "--set", "lvLimit=0", "--click", "btnRehandle", "--set", QString("edYURREF=") + reference,
                   "--click", "btnOk"});
  };
  ClientRun first = handleAgain("AGAIN-1");
  ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
  EXPECT_TRUE(first.Said("交易提交成功")) << first.out.join('\n').toStdString();
  auto sent = Journal("NTIVCTRS");
  ASSERT_EQ(sent.size(), 1u);
  const NVPropertyVector header = Section(sent[0].request, "NTFNTAPPX");
  ASSERT_EQ(header.size(), 1u);
  const NVString refused = FieldOf(header[0], "ORGREQ");
  EXPECT_EQ(refused.substr(0, 2), "FR") << sent[0].request;
  EXPECT_EQ(FieldOf(Section(sent[0].request, "NTIVCDTAX").at(0), "IVCNBR"), "REJ-1");

  ClientRun second = handleAgain("AGAIN-2");
  ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
  EXPECT_TRUE(second.Said("NTER018")) << second.out.join('\n').toStdString();
  sent = Journal("NTIVCTRS");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[1].ok);
  EXPECT_EQ(FieldOf(Section(sent[1].request, "NTFNTAPPX").at(0), "ORGREQ"), refused);
}

// The buyer confirms part of one import invoice's payment; once the approver agrees, the bank
// pays it and the paid invoices' query lists it.
TEST_F(ScriptedInvoices, AnOutwardPaymentIsPaidWhenApproved) {
  auto payments = [&] {
    return Client({"--open", "21", "--set", "cbxFCTVAL=I0755001", "--click", "btnQry", "--print-list", "lvResult"});
  };
  const int before = Listed(payments());
  ClientRun run = Client({"--open",  "11",
                          "--set",   "cbxBUSMOD=IMP01",
                          "--click", "btnQry",
                          "--set",   "lvBusiness=IF2026000001",
                          "--set",   "lvInvoice=0",
                          "--click", "btnSelect",
                          "--set",   "lvInvoice=0",
                          "--click", "btnEdit",
                          "--set",   "edPAYAMT=123.45",
                          "--click", "btnOk",
                          "--set",   "edYURREF=E2EPAY0001",
                          "--click", "btnOk"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.Said("交易提交成功")) << run.out.join('\n').toStdString();
  auto sent = Journal("NTFCTPAY");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].ok) << sent[0].answer;
  const NVPropertyVector header = Section(sent[0].request, "NTFNTAPPX");
  ASSERT_EQ(header.size(), 1u);
  EXPECT_EQ(FieldOf(header[0], "CONNUM"), "IF2026000001");
  EXPECT_EQ(FieldOf(header[0], "BUSMOD"), "IMP01");
  EXPECT_EQ(FieldOf(header[0], "YURREF"), "E2EPAY0001");
  EXPECT_EQ(FieldOf(header[0], "TRSAMT"), "123.45");
  const NVPropertyVector rows = Section(sent[0].request, "NTFCTPAYX");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(FieldOf(rows[0], "PAYAMT"), "123.45");
  const NVString reqNbr = FieldOf(Section(sent[0].answer, "NTRTNFCTZ").at(0), "REQNBR");

  {
    bankhost::EngineOptions options;
    options.dbPath = Bank();
    auto engine = bankhost::Engine::Open(options);
    bankhost::Result login = engine->Login("approver", "demo");
    ASSERT_TRUE(login.ok) << login.text;
    const NVPropertyVector session = Section(login.text, "NVLOGINZ");
    ASSERT_EQ(session.size(), 1u);
    bankhost::Result decided = engine->Transact(FieldOf(session[0], "SESSID"), "NTFCTGRT",
                                                "[NTGRTREQX]\r\nREQNBR=" + reqNbr + " ;GRTFLG=Y ;GRTDSP=OK ;\r\n");
    ASSERT_TRUE(decided.ok) << decided.text;
    EXPECT_EQ(FieldOf(Section(decided.text, "NTRTNFCTZ").at(0), "ERRTXT"), "");
  }

  const ClientRun after = payments();
  EXPECT_EQ(Listed(after), before + 1);
  EXPECT_TRUE(after.Said("123.45")) << after.out.join('\n').toStdString();
}

}  // namespace
