// Submissions, the four-eyes workflow, roles, customers and what approved business books.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "bankfixture.h"
#include "db.h"
#include "engineimpl.h"
#include "money.h"
#include "gbk.h"

namespace bankhost::test {
namespace {

// Fixture helpers that turn a code, a header record and optional row records into a request, send
// it through the fixture's session, and read back the first answer row. Each test runs its own
// submissions and decisions against the fixture's seeded contracts and customers.
class Workflow : public BankFixture {
 protected:
  // The header is taken by value so that a reference can be filled in without touching the
  // caller's record. Rows all go under one section name, which is unused when rows is empty.
  Result Submit(const std::string& session, const std::string& code, Record header, const std::string& rowsSection = "",
                const Records& rows = {}) {
    // The counter is static, so it is shared by every test in the process and never resets. Each
    // submission that names no YURREF therefore gets a new one ("T1", "T2", …). Because of this,
    // repeated submissions in a test are not refused as a live duplicate reference (NTER017); a
    // caller-given YURREF is kept as it is.
    static int ref = 0;
    if (!header.count("YURREF")) header["YURREF"] = "T" + std::to_string(++ref);
    RecordSet request;
    // Only the limit application and the limit change put their header under their own section.
    // Every other code sends its header under NTFNTAPPX, which is the same layout as the raw
    // request in the killed-process test.
    static const std::map<std::string, std::string> inputs = {{"NTFCTAPP", "NTFCTAPPX"}, {"NTCHGFCT", "NTCHGFCTX"}};
    request.Add(inputs.count(code) ? inputs.at(code) : "NTFNTAPPX", header);
    for (const Record& row : rows) request.Add(rowsSection, row);
    return Send(session, code, request);
  }
  // Submits and expects acceptance. It returns the business number the bank assigned, and checks
  // that the new business waits for approval with status AUT.
  std::string SubmitOk(const std::string& session, const std::string& code, Record header,
                       const std::string& rowsSection = "", const Records& rows = {}) {
    Result result = Submit(session, code, std::move(header), rowsSection, rows);
    EXPECT_TRUE(result.ok) << result.text << " " << code << " " << rowsSection;
    RecordSet parsed = Parsed(result.text);
    // at(0) throws when the answer has no NTRTNFCTZ row, so an unexpected refusal fails the test
    // here rather than reading garbage.
    const Record& answer = parsed.Section("NTRTNFCTZ").at(0);
    EXPECT_EQ(FieldOf(answer, "REQSTS"), "AUT");
    return FieldOf(answer, "REQNBR");
  }
  // The flag picks the decision: the tests use Y to approve, N to reject and C to cancel. A
  // cancellation carries no opinion field at all, while the other flags send GRTDSP even when it
  // is empty.
  Record Decide(const std::string& session, const std::string& reqnbr, const std::string& flag,
                const std::string& opinion = "") {
    Record request{{"REQNBR", reqnbr}, {"GRTFLG", flag}};
    if (flag != "C") request["GRTDSP"] = opinion;
    // The request holds one row, so the first answer row is the verdict on this business. The
    // batched form in RejectionCancellationAndFlowHistory shows one answer row per request row, in
    // order.
    return Ask(session, "NTFCTGRT", "NTGRTREQX", request).Section("NTRTNFCTZ").at(0);
  }
  // Lists every limit with an empty SELNBR filter and picks the one for the contract. A missing
  // contract is reported as a failure, but the test goes on with an empty record.
  Record Limit(const std::string& session, const std::string& connum) {
    RecordSet answer = Ask(session, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}});
    for (const Record& limit : answer.Section("NTQRYFCTZ")) {
      if (FieldOf(limit, "CONNUM") == connum) return limit;
    }
    ADD_FAILURE() << "no limit " << connum;
    return {};
  }
  // An empty record means the invoice is not on the contract's ledger. Tests use this to show that
  // rejected, failed or partly refused business booked nothing.
  Record InvoiceOf(const std::string& session, const std::string& connum, const std::string& ivcnbr) {
    RecordSet answer = Ask(session, "NTIVCLST", "NTIVCLSTX", {{"CONNUM", connum}});
    for (const Record& row : answer.Section("NTIVCLSTZ")) {
      if (FieldOf(row, "IVCNBR") == ivcnbr) return row;
    }
    return {};
  }
  // Every row gets the same dates and a 90-day tenor; only the number and amount vary. C_IVCAMT
  // repeats the amount, and the first test checks that it is not echoed back in the business list.
  static Records Invoices(std::initializer_list<std::pair<const char*, const char*>> numbersAndAmounts) {
    Records rows;
    for (const auto& [number, amount] : numbersAndAmounts) {
      rows.push_back({{"IVCNBR", number},
                      {"IVCAMT", amount},
                      {"C_IVCAMT", amount},
                      {"PAYFAG", "1"},
                      {"IVCDAT", "20260101"},
                      {"DUEDAT", "20260401"},
                      {"PTENOR", "90"}});
    }
    return rows;
  }
  // EXP01 is the mode for export contracts (EF…). The tests pass IMP01 for the import contract
  // IF2026000001.
  static Record OnContract(const std::string& connum, const std::string& mode = "EXP01") {
    return {{"BUSMOD", mode}, {"CONNUM", connum}};
  }
};

// One waiting transfer must show in the approver's queue (NTWAUFQY) and in the operator's own list
// (NTWCLFQY). It must also appear in the comprehensive query (NTFCTQRY) only under filters that
// match its side, status, type and operator.
TEST_F(Workflow, SubmissionWaitsForApprovalWhereEachRoleSeesIt) {
  std::string operatorSession = Login("operator");
  std::string approverSession = Login("approver");
  std::string reqnbr = SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000001"), "NTIVCDTAX",
                                Invoices({{"X-1", "100.10"}, {"X-2", "200.20"}}));
  // Returns whether the business just submitted appears in the given query's answer rows. Every
  // query here answers under NTFCTQRYZ.
  auto has = [&](const std::string& session, const std::string& code, const Record& input) {
    RecordSet answer = Ask(session, code, "NTFCTQRYY", input);
    for (const Record& row : answer.Section("NTFCTQRYZ")) {
      if (FieldOf(row, "REQNBR") == reqnbr) return true;
    }
    return false;
  };
  Record exportSide{{"FCTTAG", "E"}, {"BUSCOD", "N33010"}};
  EXPECT_TRUE(has(approverSession, "NTWAUFQY", exportSide));
  EXPECT_FALSE(has(operatorSession, "NTWAUFQY", exportSide));  // no approver role
  EXPECT_TRUE(has(operatorSession, "NTWCLFQY", exportSide));
  // The transfer is on an export contract, so filtering on the import side (I) must not find it.
  EXPECT_FALSE(has(approverSession, "NTWAUFQY", {{"FCTTAG", "I"}}));
  // The status filter has to match exactly. AUT finds the waiting business, FIN with C does not,
  // and an empty AUTSTR finds nothing rather than everything.
  EXPECT_TRUE(has(operatorSession, "NTFCTQRY", {{"FCTTAG", "E"}, {"AUTSTR", "AUT"}, {"RTNSTR", ""}}));
  EXPECT_FALSE(has(operatorSession, "NTFCTQRY", {{"FCTTAG", "E"}, {"AUTSTR", "FIN"}, {"RTNSTR", "C"}}));
  EXPECT_FALSE(has(operatorSession, "NTFCTQRY", {{"FCTTAG", "E"}, {"AUTSTR", ""}, {"RTNSTR", ""}}));
  // ENTTYP 1 is the transfer type (its details come under NTFCTIF3Z, per
  // BusinessDetailsHaveOneSectionPerType). OPRLGN names the submitting login.
  EXPECT_TRUE(has(operatorSession, "NTFCTQRY", {{"ENTTYP", "1"}, {"OPRLGN", "operator"}}));
  EXPECT_FALSE(has(operatorSession, "NTFCTQRY", {{"ENTTYP", "2"}}));

  // The pointer points into list's rows, so it stays valid only while list is alive and unchanged.
  const Record* row = nullptr;
  RecordSet list = Ask(operatorSession, "NTFCTQRY", "NTFCTQRYY", {{"CONNUM", "EF2026000001"}});
  for (const Record& r : list.Section("NTFCTQRYZ")) {
    if (FieldOf(r, "REQNBR") == reqnbr) row = &r;
  }
  ASSERT_NE(row, nullptr);
  // TRSAMT is the sum of the two invoices: 100.10 + 200.20 = 300.30. The counterparty and currency
  // come from the seeded contract EF2026000001.
  EXPECT_EQ(FieldOf(*row, "TRSAMT"), "300.30");
  EXPECT_EQ(FieldOf(*row, "OPPNAM"), "ACME TRADING INC.");
  EXPECT_EQ(FieldOf(*row, "CCYNBR"), "USD");
  EXPECT_EQ(FieldOf(*row, "REQSTA"), "AUT");
  EXPECT_EQ(FieldOf(*row, "TRSDAT"), Today());
  EXPECT_FALSE(row->count("C_IVCAMT"));
}

// Only the operator role may submit. A user holding both roles may submit but not approve their
// own business (four eyes). The business stays waiting until a different approver decides it.
TEST_F(Workflow, RolesAndFourEyes) {
  std::string viewer = Login("viewer");
  std::string approver = Login("approver");
  std::string both = Login("both");
  Records rows = Invoices({{"R-1", "10.00"}});
  // Only the seven-character error code is compared. The text after it is left free.
  EXPECT_EQ(Submit(viewer, "NTIVCTRS", OnContract("EF2026000001"), "NTIVCDTAX", rows).text.substr(0, 7), "NTER005");
  EXPECT_EQ(Submit(approver, "NTIVCTRS", OnContract("EF2026000001"), "NTIVCDTAX", rows).text.substr(0, 7), "NTER005");
  std::string own = SubmitOk(both, "NTIVCTRS", OnContract("EF2026000001"), "NTIVCDTAX", rows);
  // The self-approval is refused with NTER007, and the status in the answer is still AUT, so the
  // refusal changed nothing.
  Record refused = Decide(both, own, "Y");
  EXPECT_EQ(FieldOf(refused, "ERRTXT").substr(0, 7), "NTER007");
  EXPECT_EQ(FieldOf(refused, "REQSTS"), "AUT");
  Record byOperator = Decide(Login("operator"), own, "Y");
  EXPECT_EQ(FieldOf(byOperator, "ERRTXT").substr(0, 7), "NTER005");
  // Approval ends the business: REQSTS becomes FIN with RTNFLG S and no error. The opinion is sent
  // in GBK.
  Record approved = Decide(approver, own, "Y", Gbk("同意"));
  EXPECT_EQ(FieldOf(approved, "REQSTS"), "FIN");
  EXPECT_EQ(FieldOf(approved, "RTNFLG"), "S");
  EXPECT_EQ(FieldOf(approved, "ERRTXT"), "");
  // A finished business takes no further decision: a rejection after approval gets NTER008.
  EXPECT_EQ(FieldOf(Decide(approver, own, "N"), "ERRTXT").substr(0, 7), "NTER008");
  // The other customer cannot touch it, and does not learn that it exists.
  Record foreign = Decide(Login("rival"), own, "C");
  EXPECT_EQ(FieldOf(foreign, "ERRTXT").substr(0, 7), "NTER006");
  // The rival's answer carries no status, so it reveals nothing about the business.
  EXPECT_EQ(FieldOf(foreign, "REQSTS"), "");
}

// Covers rejection, cancellation by the submitter, and the flow history of a rejected business.
TEST_F(Workflow, RejectionCancellationAndFlowHistory) {
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  std::string rejected =
      SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000001"), "NTIVCDTAX", Invoices({{"J-1", "10.00"}}));
  std::string cancelled =
      SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000001"), "NTIVCDTAX", Invoices({{"K-1", "10.00"}}));
  // Two decisions in one request. The answers come back in request order, and the unknown number
  // fails on its own without stopping the rejection before it.
  RecordSet both;
  both.Add("NTGRTREQX", {{"REQNBR", rejected}, {"GRTFLG", "N"}, {"GRTDSP", Gbk("资料不全")}});
  both.Add("NTGRTREQX", {{"REQNBR", "FR99999999"}, {"GRTFLG", "N"}, {"GRTDSP", ""}});
  Records answers = Parsed(Send(approver, "NTFCTGRT", both).text).Section("NTRTNFCTZ");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(FieldOf(answers[0], "RTNFLG"), "R");
  EXPECT_EQ(FieldOf(answers[1], "ERRTXT").substr(0, 7), "NTER006");
  // Only the operator may cancel. The approver's cancel is refused with NTER005 and leaves the
  // business waiting for the next step.
  EXPECT_EQ(FieldOf(Decide(approver, cancelled, "C"), "ERRTXT").substr(0, 7), "NTER005");
  Record cancel = Decide(operatorSession, cancelled, "C");
  // Cancellation finishes the business with RTNFLG C. A second cancel then gets NTER008, like any
  // decision on finished business.
  EXPECT_EQ(FieldOf(cancel, "REQSTS"), "FIN");
  EXPECT_EQ(FieldOf(cancel, "RTNFLG"), "C");
  EXPECT_EQ(FieldOf(Decide(operatorSession, cancelled, "C"), "ERRTXT").substr(0, 7), "NTER008");

  // The history of the rejected business has exactly two steps, in order: submission by the
  // operator, then the approver's rejection carrying the opinion text.
  Records steps = Ask(operatorSession, "NTQBSHST", "NTQBSHSTX", {{"REQNBR", rejected}}).Section("NTQBSHSTZ");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(FieldOf(steps[0], "LGNNAM"), "operator");
  EXPECT_EQ(FieldOf(steps[1], "LGNNAM"), "approver");
  EXPECT_EQ(FieldOf(steps[1], "GRTDSP"), Gbk("资料不全"));
  // Every audit field of the decision step must be filled; the names are reported on failure.
  for (const char* field : {"USRNAM", "USRREL", "OPRDAT", "OPRTIM", "OPRCHN", "OPRALS", "OPRNAR"}) {
    EXPECT_FALSE(FieldOf(steps[1], field).empty()) << field;
  }
  // Rejected business is not booked.
  EXPECT_TRUE(InvoiceOf(operatorSession, "EF2026000001", "J-1").empty());
}

// Approval books the invoices and uses up the limit. A batch with a duplicate invoice, or one over
// what is left of the limit, fails as a whole. A limit with no ceiling takes any amount.
TEST_F(Workflow, ApprovedTransferBooksInvoicesAndUsesTheLimit) {
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  // Contract EF2026000004 starts with 200000.00 available (OTCAMT).
  Record before = Limit(operatorSession, "EF2026000004");
  EXPECT_EQ(FieldOf(before, "OTCAMT"), "200000.00");
  std::string reqnbr = SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000004"), "NTIVCDTAX",
                                Invoices({{"T-1", "1000.00"}, {"T-2", "500.50"}}));
  Record result = Decide(approver, reqnbr, "Y");
  ASSERT_EQ(FieldOf(result, "RTNFLG"), "S") << FieldOf(result, "ERRTXT");
  // 1000.00 + 500.50 = 1500.50 is used, so 200000.00 − 1500.50 = 198499.50 remains.
  EXPECT_EQ(FieldOf(Limit(operatorSession, "EF2026000004"), "OTCAMT"), "198499.50");
  Record booked = InvoiceOf(operatorSession, "EF2026000004", "T-2");
  EXPECT_EQ(FieldOf(booked, "LEDAMT"), "500.50");
  // CRDAMT is the financeable part: 80% of 500.50 = 400.40. LEDAMT is the full invoice amount.
  EXPECT_EQ(FieldOf(booked, "CRDAMT"), "400.40");
  EXPECT_EQ(FieldOf(booked, "TRADAT"), Today());

  // The same invoice again, and a batch over the limit: the bank's checks end them with F.
  std::string again = SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000004"), "NTIVCDTAX",
                               Invoices({{"T-3", "1.00"}, {"T-1", "1.00"}}));
  Record duplicate = Decide(approver, again, "Y");
  EXPECT_EQ(FieldOf(duplicate, "RTNFLG"), "F");
  EXPECT_EQ(FieldOf(duplicate, "ERRTXT").substr(0, 7), "NTER013");
  EXPECT_TRUE(InvoiceOf(operatorSession, "EF2026000004", "T-3").empty());  // nothing of it was booked
  // 198499.51 is one cent more than the 198499.50 left, so approval fails with NTER016. The
  // available amount is unchanged afterwards.
  std::string tooMuch =
      SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000004"), "NTIVCDTAX", Invoices({{"T-4", "198499.51"}}));
  EXPECT_EQ(FieldOf(Decide(approver, tooMuch, "Y"), "ERRTXT").substr(0, 7), "NTER016");
  EXPECT_EQ(FieldOf(Limit(operatorSession, "EF2026000004"), "OTCAMT"), "198499.50");
  // A limit without a ceiling (CLBAMT -1) takes any amount.
  std::string yen =
      SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000003"), "NTIVCDTAX", Invoices({{"Y-1", "999999999"}}));
  EXPECT_EQ(FieldOf(Decide(approver, yen, "Y"), "RTNFLG"), "S");
}

// Sums that would leave the amount range, amounts beyond it and yen with a fraction are refused
// at submission with a clear error, and nothing changes; a large yen amount books exactly.
TEST_F(Workflow, AmountsOutOfRangeOrWithAYenFractionAreRefused) {
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  // The number of export-side businesses before the refusals, used to show that none was stored.
  size_t businessBefore = Ask(operatorSession, "NTFCTQRY", "NTFCTQRYY", {{"FCTTAG", "E"}}).Section("NTFCTQRYZ").size();
  struct Case {
    const char* connum;
    Records rows;
    const char* reason;
  };
  // Each case names the contract, the rows and the expected reason. The reason text is also the
  // failure message.
  const Case cases[] = {
      {"EF2026000001", Invoices({{"O-1", "900000000000000.00"}, {"O-2", "900000000000000.00"}}),
       "金额合计超出范围:IVCAMT"},
      {"EF2026000001", Invoices({{"O-3", "99999999999999999999"}}), "金额超出范围:IVCAMT"},
      {"EF2026000003", Invoices({{"O-4", "1000.50"}}), "日元金额不能有小数:IVCAMT"},
  };
  // The refusal comes at submission: result.ok is false and the text is exactly NTER009 followed
  // by the reason in GBK. No business number is returned.
  for (const Case& c : cases) {
    Result result = Submit(operatorSession, "NTIVCTRS", OnContract(c.connum), "NTIVCDTAX", c.rows);
    EXPECT_FALSE(result.ok) << c.reason;
    EXPECT_EQ(result.text, "NTER009 " + Gbk(c.reason));
  }
  // A limit application in INVCCY 65 with REQAMT 100.5 is refused with the yen reason. This shows
  // the same whole-unit rule on the application header.
  Record yenApplication{
      {"BUSMOD", "EXP01"}, {"SELNBR", "E0755001"}, {"BUYNAM", "B"}, {"INVCCY", "65"}, {"REQAMT", "100.5"}};
  EXPECT_EQ(Submit(operatorSession, "NTFCTAPP", yenApplication).text, "NTER009 " + Gbk("日元金额不能有小数:REQAMT"));
  // Neither the business count nor the available limit of EF2026000001 (320000.00) moved after all
  // the refusals.
  EXPECT_EQ(Ask(operatorSession, "NTFCTQRY", "NTFCTQRYY", {{"FCTTAG", "E"}}).Section("NTFCTQRYZ").size(),
            businessBefore);
  EXPECT_EQ(FieldOf(Limit(operatorSession, "EF2026000001"), "OTCAMT"), "320000.00");

  // 20,000,000,000 yen on the limit without a ceiling: its financeable 80 per cent is exact.
  std::string yen = SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000003"), "NTIVCDTAX",
                             Invoices({{"Y-BIG", "20000000000"}}));
  ASSERT_EQ(FieldOf(Decide(approver, yen, "Y"), "RTNFLG"), "S");
  Record booked = InvoiceOf(operatorSession, "EF2026000003", "Y-BIG");
  EXPECT_EQ(FieldOf(booked, "LEDAMT"), "20000000000");
  EXPECT_EQ(FieldOf(booked, "CRDAMT"), "16000000000");
}

// Every submission code refuses an amount finer than its currency's unit (two decimals; whole
// yen) and an amount text that is not a plain decimal, naming the field; nothing is stored.
TEST_F(Workflow, EverySubmissionRefusesSubUnitAndMalformedAmounts) {
  // Each submission code is given an amount in its own field and must refuse it with the exact
  // error text and field name. The business count must stay the same.
  std::string session = Login("operator");
  // The empty filter lists businesses of both sides, so the final comparison covers every code
  // tested.
  size_t businessBefore = Ask(session, "NTFCTQRY", "NTFCTQRYY", {}).Section("NTFCTQRYZ").size();
  const std::string twoDecimals = Gbk("金额最多两位小数:");
  const std::string yen = Gbk("日元金额不能有小数:");
  struct Case {
    const char* code;
    const char* connum;  // empty: a limit application
    const char* rows;    // rows section, or empty
    const char* field;
    const char* amount;
    std::string refusal;
  };
  // Most cases are one sub-unit amount per code; cases on EF2026000003 apply the whole-yen rule.
  // The later cases check malformed text, an empty amount (refused as missing with NTER002) and a
  // negative amount.
  const Case cases[] = {
      {"NTFCTAPP", "", "", "REQAMT", "0.005", "NTER009 " + twoDecimals + "REQAMT"},
      {"NTCHGFCT", "EF2026000001", "", "APPCCL", "500000.001", "NTER009 " + twoDecimals + "APPCCL"},
      {"NTIVCTRS", "EF2026000001", "NTIVCDTAX", "IVCAMT", "0.005", "NTER009 " + twoDecimals + "IVCAMT"},
      {"NTFNTAPP", "EF2026000001", "NTFNCIVCX", "IVCLON", "0.005", "NTER009 " + twoDecimals + "IVCLON"},
      {"NTDBTNFG", "EF2026000001", "NTDBTNFGX", "DOCAMT", "0.0001", "NTER009 " + twoDecimals + "DOCAMT"},
      {"NTINDPAY", "EF2026000001", "NTINDPAYX", "ORIAMT", "1.00001", "NTER009 " + twoDecimals + "ORIAMT"},
      {"NTFCTPAY", "IF2026000001", "NTFCTPAYX", "PAYAMT", "0.005", "NTER009 " + twoDecimals + "PAYAMT"},
      {"NTIVCTRS", "EF2026000003", "NTIVCDTAX", "IVCAMT", "100.5", "NTER009 " + yen + "IVCAMT"},
      {"NTFNTAPP", "EF2026000003", "NTFNCIVCX", "IVCLON", "0.01", "NTER009 " + yen + "IVCLON"},
      // Texts that were once read loosely (1,5 as 15.00, 100,5 as 1005, 1,,,0 as 10).
      {"NTIVCTRS", "EF2026000001", "NTIVCDTAX", "IVCAMT", "1,5", "NTER009 " + Gbk("金额格式错误:") + "IVCAMT"},
      {"NTIVCTRS", "EF2026000003", "NTIVCDTAX", "IVCAMT", "100,5", "NTER009 " + Gbk("金额格式错误:") + "IVCAMT"},
      {"NTFNTAPP", "EF2026000001", "NTFNCIVCX", "IVCLON", "1,,,0", "NTER009 " + Gbk("金额格式错误:") + "IVCLON"},
      {"NTINDPAY", "EF2026000001", "NTINDPAYX", "ORIAMT", "+5", "NTER009 " + Gbk("金额格式错误:") + "ORIAMT"},
      {"NTDBTNFG", "EF2026000001", "NTDBTNFGX", "DOCAMT", "1e3", "NTER009 " + Gbk("金额格式错误:") + "DOCAMT"},
      {"NTFCTPAY", "IF2026000001", "NTFCTPAYX", "PAYAMT", "0x10", "NTER009 " + Gbk("金额格式错误:") + "PAYAMT"},
      {"NTFCTAPP", "", "", "REQAMT", "", "NTER002 " + Gbk("缺少字段:") + "REQAMT"},
      {"NTINDPAY", "EF2026000001", "NTINDPAYX", "ORIAMT", "-5", "NTER009 " + Gbk("金额必须大于零:") + "ORIAMT"},
  };
  for (const Case& c : cases) {
    Result result;
    // A limit application carries its amount in the header and has no rows. The limit change also
    // needs one NTBFRFCTX row with the current amount APPCCB. Every other code sends one row on
    // invoice INV-0001-001 with just the field under test.
    if (std::string(c.code) == "NTFCTAPP") {
      result = Submit(session, c.code,
                      {{"BUSMOD", "EXP01"}, {"SELNBR", "E0755001"}, {"BUYNAM", "B"}, {"INVCCY", "32"}, {"REQAMT", c.amount}});
    } else if (std::string(c.code) == "NTCHGFCT") {
      result = Submit(session, c.code, {{"BUSMOD", "EXP01"}, {"CONNUM", c.connum}, {"APPCCL", c.amount}}, "NTBFRFCTX",
                      {{{"APPCCB", "500000.00"}}});
    } else {
      // Contracts starting with IF are import contracts and need mode IMP01. All others use the
      // default EXP01.
      const bool import = std::string(c.connum).starts_with("IF");
      result = Submit(session, c.code, OnContract(c.connum, import ? "IMP01" : "EXP01"), c.rows,
                      {{{"IVCNBR", "INV-0001-001"}, {c.field, c.amount}}});
    }
    EXPECT_FALSE(result.ok) << c.code << " " << c.amount;
    EXPECT_EQ(result.text, c.refusal) << c.code << " " << c.amount;
  }
  EXPECT_EQ(Ask(session, "NTFCTQRY", "NTFCTQRYY", {}).Section("NTFCTQRYZ").size(), businessBefore);
}

// What the bank keeps of an amount is the amount it read, in its currency's exact form.
TEST_F(Workflow, AmountsAreKeptInTheirExactFormNotAsSent) {
  std::string session = Login("operator");
  // "1,234.5" is accepted and read as 1234.50, unlike "1,5" in the previous test. "7.000" is
  // accepted because its extra digit is zero, and is kept as 7.00.
  std::string dollars = SubmitOk(session, "NTIVCTRS", OnContract("EF2026000001"), "NTIVCDTAX",
                                 Invoices({{"X-1", "1,234.5"}, {"X-2", "7.000"}}));
  RecordSet detail = Ask(session, "NTFCTINF", "NTFCTINFX", {{"REQNBR", dollars}});
  EXPECT_EQ(FieldOf(detail.Section("NTFCTIVCZ").at(0), "IVCAMT"), "1234.50");
  EXPECT_EQ(FieldOf(detail.Section("NTFCTIVCZ").at(1), "IVCAMT"), "7.00");
  // The transfer's total is the sum of the canonical amounts: 1234.50 + 7.00 = 1241.50.
  EXPECT_EQ(FieldOf(detail.Section("NTFCTIF3Z").at(0), "TRSAMT"), "1241.50");
  std::string yen =
      SubmitOk(session, "NTIVCTRS", OnContract("EF2026000003"), "NTIVCDTAX", Invoices({{"X-3", "1000.00"}}));
  // On the yen contract "1000.00" is accepted, since its fraction is zero, and kept as "1000".
  EXPECT_EQ(FieldOf(Ask(session, "NTFCTINF", "NTFCTINFX", {{"REQNBR", yen}}).Section("NTFCTIVCZ").at(0), "IVCAMT"),
            "1000");
}

// A thousand bookings of the smallest unit move every balance by exactly a thousand units: the
// limit and the receivables of a transfer, the financeable amount and the loans of financing,
// the balance and the limit of indirect payments.
TEST_F(Workflow, BalancesStayExactOverAThousandBookingsOfTheSmallestUnit) {
  // The test reopens the bank with lighter options because it books 2001 approved businesses.
  // These are fewer key-derivation iterations, a 5000 page size and non-durable commits.
  EngineOptions options;
  options.kdfIterations = 1000;
  options.pageSize = 5000;
  options.durable = false;  // the same bookings, committed faster
  OpenWith(options);
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  // Submits and approves at once, and checks each approval ends with S. The error text is reported
  // otherwise.
  auto book = [&](const char* code, const char* connum, const char* section, const Records& rows) {
    std::string reqnbr = SubmitOk(operatorSession, code, OnContract(connum), section, rows);
    Record result = Decide(approver, reqnbr, "Y");
    EXPECT_EQ(FieldOf(result, "RTNFLG"), "S") << FieldOf(result, "ERRTXT");
  };

  // One transfer of 1,000 invoices of one cent: 80% of a cent is no cent to finance.
  Records cents;
  for (int i = 0; i < 1000; ++i) {
    cents.push_back({{"IVCNBR", "C-" + std::to_string(i)}, {"IVCAMT", "0.01"}, {"DUEDAT", "20260401"}});
  }
  book("NTIVCTRS", "EF2026000004", "NTIVCDTAX", cents);
  // 200000.00 − 10.00 = 199990.00 available. Adding 1000 single cents must give exactly 10.00 with
  // no drift.
  EXPECT_EQ(FieldOf(Limit(operatorSession, "EF2026000004"), "OTCAMT"), "199990.00");
  Records invoices = Ask(operatorSession, "NTIVCLST", "NTIVCLSTX", {{"CONNUM", "EF2026000004"}}).Section("NTIVCLSTZ");
  int booked = 0;
  for (const Record& invoice : invoices) {
    if (!FieldOf(invoice, "IVCNBR").starts_with("C-")) continue;
    ++booked;
    EXPECT_EQ(FieldOf(invoice, "LEDAMT"), "0.01");
    // The test expects the financeable 80% of 0.01 to be booked as 0.00.
    EXPECT_EQ(FieldOf(invoice, "CRDAMT"), "0.00");
  }
  EXPECT_EQ(booked, 1000);

  // What today's loans and receipts of the customer add up to, and how many there are.
  auto today = [&](const char* code, const char* section, const char* field) {
    Records rows =
        Ask(operatorSession, code, "NTFTSQRYX", {{"SELNBR", "E0755001"}, {"STADAT", Today()}}).Section(section);
    Money sum = 0;
    for (const Record& row : rows) sum += *ParseMoney(FieldOf(row, field));
    return std::pair{rows.size(), sum};
  };
  const auto loansBefore = today("NTFNCINF", "NTFNCINFZ", "LOAAMT");
  const auto receiptsBefore = today("NTRCVINF", "NTRCVINFZ", "PAYAMT");

  // INV-0001-001: financeable 3400.00; INV-0001-002: balance 5500.00; limit 320000.00 of 500000.00.
  for (int i = 0; i < 1000; ++i) {
    book("NTFNTAPP", "EF2026000001", "NTFNCIVCX", {{{"IVCNBR", "INV-0001-001"}, {"IVCLON", "0.01"}}});
    book("NTINDPAY", "EF2026000001", "NTINDPAYX", {{{"IVCNBR", "INV-0001-002"}, {"ORIAMT", "0.01"}}});
  }
  // 3400.00 − 1000 × 0.01 = 3390.00 financeable left. The balance of INV-0001-002 falls the same
  // way, 5500.00 − 10.00 = 5490.00.
  EXPECT_EQ(FieldOf(InvoiceOf(operatorSession, "EF2026000001", "INV-0001-001"), "CRDAMT"), "3390.00");
  EXPECT_EQ(FieldOf(InvoiceOf(operatorSession, "EF2026000001", "INV-0001-002"), "LEDAMT"), "5490.00");
  // The available limit rises from 320000.00 by the 10.00 paid, to 320010.00.
  EXPECT_EQ(FieldOf(Limit(operatorSession, "EF2026000001"), "OTCAMT"), "320010.00");
  const auto loans = today("NTFNCINF", "NTFNCINFZ", "LOAAMT");
  const auto receipts = today("NTRCVINF", "NTRCVINFZ", "PAYAMT");
  EXPECT_EQ(loans.first - loansBefore.first, 1000u);
  // 1000 × 0.01 must equal ten times kMoneyUnit exactly for both loans and receipts.
  EXPECT_EQ(loans.second - loansBefore.second, 10 * kMoneyUnit);
  EXPECT_EQ(receipts.first - receiptsBefore.first, 1000u);
  EXPECT_EQ(receipts.second - receiptsBefore.second, 10 * kMoneyUnit);
}

// Business stored before the bank refused sub-unit amounts is checked again at booking: it ends
// failed, naming the field, and nothing of it is booked.
TEST_F(Workflow, AStoredSubUnitAmountFailsAtBookingInsteadOfBeingRounded) {
  std::string operatorSession = Login("operator");
  // A one-cent financing is submitted normally and then changed in storage, so the approval meets
  // a sub-unit amount that the submission check never saw.
  std::string reqnbr = SubmitOk(operatorSession, "NTFNTAPP", OnContract("EF2026000001"), "NTFNCIVCX",
                                {{{"IVCNBR", "INV-0001-001"}, {"IVCLON", "0.01"}}});
  {
    Db store(db_);
    // The rewritten row uses the stored field=value ; layout, now with IVCLON 0.005.
    store.Prepare("UPDATE busrows SET rec = 'IVCLON=0.005 ;IVCNBR=INV-0001-001 ;' WHERE reqnbr = ?1")
        .Bind(1, reqnbr)
        .Run();
  }
  Record result = Decide(Login("approver"), reqnbr, "Y");
  // Approval ends in F with the same NTER009 text a submission would get. The financeable amount
  // stays at its seeded 3400.00.
  EXPECT_EQ(FieldOf(result, "RTNFLG"), "F");
  EXPECT_EQ(FieldOf(result, "ERRTXT"), "NTER009 " + Gbk("金额最多两位小数:") + "IVCLON");
  EXPECT_EQ(FieldOf(InvoiceOf(operatorSession, "EF2026000001", "INV-0001-001"), "CRDAMT"), "3400.00");
}

// A request sent again after its answer was lost carries the same reference: while the first
// business is live (waiting, in the bank or booked) the second is refused and named.
TEST_F(Workflow, ALiveReferenceIsNeverSubmittedTwice) {
  // A resent request reuses its YURREF. While the first business with that reference is live, a
  // second submission by the same customer is refused with NTER017, naming the reference and the
  // first business number.
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  Record header = OnContract("EF2026000004");
  header["YURREF"] = "LOST-REPLY-1";
  std::string first = SubmitOk(operatorSession, "NTIVCTRS", header, "NTIVCDTAX", Invoices({{"L-1", "10.00"}}));
  Result again = Submit(operatorSession, "NTIVCTRS", header, "NTIVCDTAX", Invoices({{"L-1", "10.00"}}));
  EXPECT_EQ(again.text, "NTER017 " + Gbk("业务参考号已有在办业务:") + "LOST-REPLY-1 " + first);
  // Another customer may use the same reference.
  Record rival = OnContract("EF2026000009");
  rival["YURREF"] = "LOST-REPLY-1";
  // The rival is another customer, so the same reference is accepted for them.
  SubmitOk(Login("rival"), "NTIVCTRS", rival, "NTIVCDTAX", Invoices({{"L-1", "10.00"}}));

  // Rejected business is dead: its reference may be used again; booked business stays live.
  EXPECT_EQ(FieldOf(Decide(approver, first, "N"), "RTNFLG"), "R");
  std::string second = SubmitOk(operatorSession, "NTIVCTRS", header, "NTIVCDTAX", Invoices({{"L-1", "10.00"}}));
  ASSERT_EQ(FieldOf(Decide(approver, second, "Y"), "RTNFLG"), "S");
  EXPECT_EQ(Submit(operatorSession, "NTIVCTRS", header, "NTIVCDTAX", Invoices({{"L-2", "10.00"}})).text.substr(0, 7),
            "NTER017");
}

// A business that ended without success is handled again (再经办) by a submission naming it in
// ORGREQ, once: a second submission for the same business is refused, so that it cannot be
// submitted twice that way. The business handled again names the new one in RHDREQ.
TEST_F(Workflow, ARefusedBusinessIsHandledAgainOnceOnly) {
  // Resubmitting a failed business via ORGREQ links the two numbers both ways. A second
  // resubmission of the same business is refused with NTER018, naming both the failed and the new
  // number.
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  const Records rows = Invoices({{"AGAIN-1", "10.00"}});
  std::string refused = SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000004"), "NTIVCDTAX", rows);
  ASSERT_EQ(FieldOf(Decide(approver, refused, "N"), "RTNFLG"), "R");
  Record again = OnContract("EF2026000004");
  again["ORGREQ"] = refused;
  std::string handled = SubmitOk(operatorSession, "NTIVCTRS", again, "NTIVCDTAX", rows);

  // The header still names the same ORGREQ, so this attempt is the second handling of refused and
  // is refused.
  Result twice = Submit(operatorSession, "NTIVCTRS", again, "NTIVCDTAX", rows);
  EXPECT_EQ(twice.text, "NTER018 " + Gbk("该业务已再经办:") + refused + " " + handled);
  Records listed = Ask(operatorSession, "NTFCTQRY", "NTFCTQRYY", {{"FCTTAG", "E"}}).Section("NTFCTQRYZ");
  std::map<std::string, Record> byNumber;
  // Every export-side business is indexed by number to read the link fields of both ends.
  for (const Record& row : listed) byNumber[FieldOf(row, "REQNBR")] = row;
  EXPECT_EQ(FieldOf(byNumber[refused], "RHDREQ"), handled);
  EXPECT_EQ(FieldOf(byNumber[handled], "ORGREQ"), refused);
  EXPECT_EQ(FieldOf(byNumber[handled], "REQSTA"), "AUT");

  // Only a business of this customer, of the same type, that ended without success.
  std::string booked = SubmitOk(operatorSession, "NTIVCTRS", OnContract("EF2026000004"), "NTIVCDTAX",
                                Invoices({{"AGAIN-2", "10.00"}}));
  ASSERT_EQ(FieldOf(Decide(approver, booked, "Y"), "RTNFLG"), "S");
  // A booked business and one still waiting are both not ended without success, so each gets
  // NTER008. An unknown number gets NTER006.
  const std::pair<std::string, std::string> refusals[] = {
      {booked, "NTER008 " + Gbk("业务未失败结束，不能再经办:") + booked},
      {handled, "NTER008 " + Gbk("业务未失败结束，不能再经办:") + handled},
      {"FR99999999", "NTER006 " + Gbk("业务不存在:") + "FR99999999"},
  };
  for (const auto& [original, refusal] : refusals) {
    again["ORGREQ"] = original;
    EXPECT_EQ(Submit(operatorSession, "NTIVCTRS", again, "NTIVCDTAX", Invoices({{"AGAIN-3", "1.00"}})).text, refusal);
  }
  // A financing cannot handle a failed transfer again, because the types differ. The error names
  // the original business.
  Record financing = OnContract("EF2026000001");
  financing["ORGREQ"] = refused;
  EXPECT_EQ(Submit(operatorSession, "NTFNTAPP", financing, "NTFNCIVCX",
                   {{{"IVCNBR", "INV-0001-001"}, {"IVCLON", "1.00"}}})
                .text,
            "NTER009 " + Gbk("再经办的交易类型不符:") + refused);
  // The rival cannot see another customer's business, so naming it in ORGREQ answers NTER006 as if
  // it did not exist.
  Record rival = OnContract("EF2026000009");
  rival["ORGREQ"] = refused;
  EXPECT_EQ(Submit(Login("rival"), "NTIVCTRS", rival, "NTIVCDTAX", rows).text.substr(0, 7), "NTER006");

  // The business handled again may itself be handled again once it has failed.
  ASSERT_EQ(FieldOf(Decide(approver, handled, "N"), "RTNFLG"), "R");
  again["ORGREQ"] = handled;
  SubmitOk(operatorSession, "NTIVCTRS", again, "NTIVCDTAX", rows);
}

// Financing, credit note, indirect payment and import payment each book on approval, and each is
// refused when it exceeds what the invoice allows.
TEST_F(Workflow, FinancingCreditNoteIndirectAndImportPaymentBook) {
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  // INV-0001-001: amount 4250.00, financeable 3400.00.
  std::string over = SubmitOk(operatorSession, "NTFNTAPP", OnContract("EF2026000001"), "NTFNCIVCX",
                              {{{"IVCNBR", "INV-0001-001"}, {"IVCLON", "3400.01"}}});
  // 3400.01 is one cent over the 3400.00 financeable, so approval ends with NTER014.
  EXPECT_EQ(FieldOf(Decide(approver, over, "Y"), "ERRTXT").substr(0, 7), "NTER014");
  std::string loan = SubmitOk(operatorSession, "NTFNTAPP", OnContract("EF2026000001"), "NTFNCIVCX",
                              {{{"IVCNBR", "INV-0001-001"}, {"IVCLON", "3400.00"}}});
  EXPECT_EQ(FieldOf(Decide(approver, loan, "Y"), "RTNFLG"), "S");
  // The field must be present and equal 0.00: the whole financeable amount was used, not merely
  // left unset.
  EXPECT_TRUE(InvoiceOf(operatorSession, "EF2026000001", "INV-0001-001").count("CRDAMT"));
  EXPECT_EQ(FieldOf(InvoiceOf(operatorSession, "EF2026000001", "INV-0001-001"), "CRDAMT"), "0.00");
  Records loans =
      Ask(operatorSession, "NTFNCINF", "NTFTSQRYX", {{"SELNBR", "E0755001"}, {"STADAT", Today()}}).Section("NTFNCINFZ");
  // Only the one approved loan appears for today; the refused one booked nothing.
  ASSERT_EQ(loans.size(), 1u);
  EXPECT_EQ(FieldOf(loans[0], "LOAAMT"), "3400.00");

  std::string credit = SubmitOk(operatorSession, "NTDBTNFG", OnContract("EF2026000001"), "NTDBTNFGX",
                                {{{"IVCNBR", "INV-0001-002"}, {"DOCNBR", "CN-9"}, {"DOCAMT", "500.00"}}});
  EXPECT_EQ(FieldOf(Decide(approver, credit, "Y"), "RTNFLG"), "S");
  // The 500.00 credit note lowers the balance from 5500.00 to 5000.00. An indirect payment of
  // 5000.01 is then one cent over it and fails with NTER015.
  EXPECT_EQ(FieldOf(InvoiceOf(operatorSession, "EF2026000001", "INV-0001-002"), "LEDAMT"), "5000.00");
  std::string direct = SubmitOk(operatorSession, "NTINDPAY", OnContract("EF2026000001"), "NTINDPAYX",
                                {{{"IVCNBR", "INV-0001-002"}, {"ORIAMT", "5000.01"}}});
  EXPECT_EQ(FieldOf(Decide(approver, direct, "Y"), "ERRTXT").substr(0, 7), "NTER015");

  // An import payment of 5500.00 on the import contract IF2026000001 settles the invoice. The
  // buyer's payment list for today then shows a balance of 0.00.
  std::string pay = SubmitOk(operatorSession, "NTFCTPAY", OnContract("IF2026000001", "IMP01"), "NTFCTPAYX",
                             {{{"IVCNBR", "INV-0001-002"}, {"PAYAMT", "5500.00"}}});
  EXPECT_EQ(FieldOf(Decide(approver, pay, "Y"), "RTNFLG"), "S");
  Records payments =
      Ask(operatorSession, "NTPAYINF", "NTFTBQRYX", {{"BUYNBR", "I0755001"}, {"STADAT", Today()}}).Section("NTPAYINFZ");
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(FieldOf(payments[0], "LEDAMT"), "0.00");
}

TEST_F(Workflow, LimitApplicationAndChange) {
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  // An application for a new buyer. C_REQAMT is sent along with REQAMT but is expected to be
  // dropped from the stored business.
  Record application{{"BUSMOD", "EXP01"},   {"SELNBR", "E0755001"}, {"BUYNAM", "NEW BUYER LTD"},
                     {"REQAMT", "1234.56"}, {"INVCCY", "32"},       {"BLTYPE", "P"},
                     {"TENWAY", "O"},       {"PTENOR", "60"},       {"C_REQAMT", "1,234.56"}};
  // A minimal application for seller E0210001 is refused with NTER010.
  EXPECT_EQ(Submit(operatorSession, "NTFCTAPP",
                   {{"BUSMOD", "EXP01"}, {"SELNBR", "E0210001"}, {"BUYNAM", "X"}, {"REQAMT", "1"}})
                .text.substr(0, 7),
            "NTER010");
  std::string reqnbr = SubmitOk(operatorSession, "NTFCTAPP", application);
  RecordSet detail = Ask(operatorSession, "NTFCTINF", "NTFCTINFX", {{"REQNBR", reqnbr}});
  const Record& header = detail.Section("NTFCTIF1Z").at(0);
  EXPECT_EQ(FieldOf(header, "REQAMT"), "1234.56");
  // The test expects INVCCY 32 to be shown as currency USD.
  EXPECT_EQ(FieldOf(header, "CCYNBR"), "USD");
  EXPECT_FALSE(header.count("C_REQAMT"));
  // Approving the application creates a new limit. The test finds it by the partial name "NEW
  // BUYER", and both its ceiling and its available amount equal the 1234.56 applied for.
  ASSERT_EQ(FieldOf(Decide(approver, reqnbr, "Y"), "RTNFLG"), "S");
  Record limit;
  RecordSet found = Ask(operatorSession, "NTQRYFCT", "NTQRYFCTX", {{"BUYNAM", "NEW BUYER"}});
  ASSERT_EQ(found.Section("NTQRYFCTZ").size(), 1u);
  limit = found.Section("NTQRYFCTZ").front();
  EXPECT_EQ(FieldOf(limit, "CLBAMT"), "1234.56");
  EXPECT_EQ(FieldOf(limit, "OTCAMT"), "1234.56");
  RecordSet booked = Ask(operatorSession, "NTFCTINF", "NTFCTINFX", {{"REQNBR", reqnbr}});
  // After booking, the application's detail names the contract of the new limit and ends with S.
  EXPECT_EQ(FieldOf(booked.Section("NTFCTIF1Z").at(0), "CONNUM"), FieldOf(limit, "CONNUM"));
  EXPECT_EQ(FieldOf(booked.Section("NTFCTIF1Z").at(0), "RTNFLG"), "S");

  std::string connum = FieldOf(limit, "CONNUM");
  // A 1000.00 transfer uses part of the new limit, leaving 234.56.
  std::string transfer =
      SubmitOk(operatorSession, "NTIVCTRS", OnContract(connum), "NTIVCDTAX", Invoices({{"L-1", "1000.00"}}));
  ASSERT_EQ(FieldOf(Decide(approver, transfer, "Y"), "RTNFLG"), "S");
  // A ceiling of 999.99 would be below the 1000.00 already used, so approving the change fails
  // with NTER012.
  std::string below =
      SubmitOk(operatorSession, "NTCHGFCT", {{"BUSMOD", "EXP01"}, {"CONNUM", connum}, {"APPCCL", "999.99"}},
               "NTBFRFCTX", {{{"APPCCB", "1234.56"}}});
  EXPECT_EQ(FieldOf(Decide(approver, below, "Y"), "ERRTXT").substr(0, 7), "NTER012");
  std::string change = SubmitOk(operatorSession, "NTCHGFCT",
                                {{"BUSMOD", "EXP01"}, {"CONNUM", connum}, {"APPCCL", "5000.00"}, {"TENNOR", "120"}},
                                "NTBFRFCTX", {{{"APPCCB", "1234.56"}}});
  // The change's detail holds exactly the one NTBFRFCTX row it was sent with.
  RecordSet changeDetail = Ask(operatorSession, "NTFCTINF", "NTFCTINFX", {{"REQNBR", change}});
  EXPECT_EQ(changeDetail.Section("NTBFRFCTZ").size(), 1u);
  ASSERT_EQ(FieldOf(Decide(approver, change, "Y"), "RTNFLG"), "S");
  Record changed = Limit(operatorSession, connum);
  // The new ceiling is 5000.00 and the available amount is 5000.00 − 1000.00 = 4000.00. TENNOR 120
  // is shown as the limit's PTENOR.
  EXPECT_EQ(FieldOf(changed, "CLTAMT"), "5000.00");
  EXPECT_EQ(FieldOf(changed, "OTCAMT"), "4000.00");
  EXPECT_EQ(FieldOf(changed, "PTENOR"), "120");
}

TEST_F(Workflow, BusinessDetailsHaveOneSectionPerType) {
  std::string session = Login("operator");
  // Each business type has its own detail header section. Type 313 is the limit application and 1
  // is the transfer, as the other tests show.
  std::map<std::string, std::string> sectionOf = {{"313", "NTFCTIF1Z"}, {"318", "NTFCTIF2Z"}, {"1", "NTFCTIF3Z"},
                                                  {"2", "NTFCTIF4Z"},   {"18", "NTFCTIF5Z"},  {"22", "NTFCTIF6Z"},
                                                  {"32", "NTFCTIF7Z"}};
  std::set<std::string> seen;
  // Goes over every business of both sides. Each must have exactly one header section of its type,
  // and the types that carry invoices must list at least one.
  for (const char* side : {"E", "I"}) {
    RecordSet list = Ask(session, "NTFCTQRY", "NTFCTQRYY", {{"FCTTAG", side}});
    for (const Record& row : list.Section("NTFCTQRYZ")) {
      std::string enttyp = FieldOf(row, "ENTTYP");
      RecordSet detail = Ask(session, "NTFCTINF", "NTFCTINFX", {{"REQNBR", FieldOf(row, "REQNBR")}});
      ASSERT_EQ(detail.Section(sectionOf.at(enttyp)).size(), 1u) << enttyp;
      if (enttyp == "1" || enttyp == "2" || enttyp == "18" || enttyp == "22" || enttyp == "32") {
        EXPECT_FALSE(detail.Section("NTFCTIVCZ").empty()) << enttyp;
      }
      seen.insert(enttyp);
      // The status and return flag are joined (FIN + S = "FINS") so that one set records both the
      // types and the outcomes seen.
      seen.insert(FieldOf(row, "REQSTA") + FieldOf(row, "RTNFLG"));
    }
  }
  // The seeded data must hold every type and every outcome listed, or the loop above would not
  // have checked them.
  for (const char* expected :
       {"313", "318", "1", "2", "18", "22", "32", "AUT", "BNK", "NTE", "FINS", "FINR", "FINF", "FINC", "FIND"}) {
    EXPECT_TRUE(seen.count(expected)) << expected;
  }
  // The rival gets NTER006 for this business number.
  EXPECT_EQ(Refused(Login("rival"), "NTFCTINF", "NTFCTINFX", {{"REQNBR", "FR00000001"}}).substr(0, 7), "NTER006");
}

// A lost answer (the fault drops it after the commit): the business exists, the comprehensive
// query finds it by its reference, and sending it again is refused with its number.
TEST_F(Workflow, AnAnswerLostAfterTheCommitLeavesTheBusinessFindableByItsReference) {
  std::string session = Login("operator");
  Record header = OnContract("EF2026000004");
  header["YURREF"] = "LOST-2";
  // The injected drop loses the answer to the next NTIVCTRS after its commit. The submission is
  // stored, but the caller sees only the dropped flag and an empty text.
  bank_->InjectFault({"NTIVCTRS", FaultKind::DropAfterCommit, "", 0, 1});
  Result lost = Submit(session, "NTIVCTRS", header, "NTIVCDTAX", Invoices({{"LOST-2-1", "10.00"}}));
  EXPECT_TRUE(lost.drop);
  EXPECT_TRUE(lost.text.empty());
  // The customer can recover the lost business number by querying on its YURREF. The business is
  // still waiting.
  Records found = Ask(session, "NTFCTQRY", "NTFCTQRYY", {{"FCTTAG", "E"}, {"YURREF", "LOST-2"}}).Section("NTFCTQRYZ");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(FieldOf(found[0], "REQSTA"), "AUT");
  // Resending the same request is then refused as a live duplicate, and the refusal names the
  // business number the lost answer would have carried.
  Result again = Submit(session, "NTIVCTRS", header, "NTIVCDTAX", Invoices({{"LOST-2-1", "10.00"}}));
  EXPECT_EQ(again.text, "NTER017 " + Gbk("业务参考号已有在办业务:") + "LOST-2 " + FieldOf(found[0], "REQNBR"));
}

// An approved credit note is booked like the other applications and tells the customer with an
// E03 notice; approved financing and indirect payment book too.
TEST_F(Workflow, ApprovedCreditNoteBooksAndSendsItsNotice) {
  std::string operatorSession = Login("operator");
  std::string approver = Login("approver");
  // The notice count before, so that exactly one new notice can be attributed to the approval.
  size_t noticesBefore = Ask(operatorSession, "NTNTCLST", "NTNTCLSTX", {}).Section("NTNTCLSTZ").size();
  // INV-0001-002: balance 5500.00.
  std::string credit = SubmitOk(operatorSession, "NTDBTNFG", OnContract("EF2026000001"), "NTDBTNFGX",
                                {{{"IVCNBR", "INV-0001-002"}, {"DOCNBR", "CN-9"}, {"DOCAMT", "250.00"}}});
  ASSERT_EQ(FieldOf(Decide(approver, credit, "Y"), "RTNFLG"), "S");
  // The 250.00 credit note lowers the balance from 5500.00 to 5250.00.
  EXPECT_EQ(FieldOf(InvoiceOf(operatorSession, "EF2026000001", "INV-0001-002"), "LEDAMT"), "5250.00");
  Records notices = Ask(operatorSession, "NTNTCLST", "NTNTCLSTX", {}).Section("NTNTCLSTZ");
  ASSERT_EQ(notices.size(), noticesBefore + 1);
  // The test takes the first row of the list as the notice just added.
  const Record& newest = notices.front();
  EXPECT_EQ(FieldOf(newest, "INTTY1"), "E03");
  Record e03 =
      Ask(operatorSession, "NTDSTNFG", "NTFCTNFGX", {{"TRXNBR", FieldOf(newest, "TRXNBR")}}).Section("NTDSTNFGZ").at(0);
  EXPECT_EQ(FieldOf(e03, "IVCNBR"), "INV-0001-002");
  EXPECT_EQ(FieldOf(e03, "OUPAMT"), "250.00");
  EXPECT_EQ(FieldOf(e03, "CONNUM"), "EF2026000001");
  EXPECT_EQ(FieldOf(e03, "NTCDAT"), Today());

  std::string financing = SubmitOk(operatorSession, "NTFNTAPP", OnContract("EF2026000001"), "NTFNCIVCX",
                                   {{{"IVCNBR", "INV-0001-002"}, {"IVCLON", "100.00"}}});
  EXPECT_EQ(FieldOf(Decide(approver, financing, "Y"), "RTNFLG"), "S");
  std::string indirect = SubmitOk(operatorSession, "NTINDPAY", OnContract("EF2026000001"), "NTINDPAYX",
                                  {{{"IVCNBR", "INV-0001-002"}, {"ORIAMT", "50.00"}}});
  EXPECT_EQ(FieldOf(Decide(approver, indirect, "Y"), "RTNFLG"), "S");
  // The financing leaves the balance alone, and the 50.00 indirect payment lowers it: 5250.00 −
  // 50.00 = 5200.00.
  EXPECT_EQ(FieldOf(InvoiceOf(operatorSession, "EF2026000001", "INV-0001-002"), "LEDAMT"), "5200.00");
}

TEST_F(Workflow, NoticesOfAllFourteenTypes) {
  // A viewer may read notices even though the viewer may not submit.
  std::string session = Login("viewer");
  // Each code is paired with the number of records its notice must answer with. The order matches
  // the seeded notice numbers.
  const std::vector<std::pair<std::string, size_t>> notices = {
      {"NTOFTNFG", 1}, {"NTOCGNFG", 1}, {"NTDSTNFG", 1}, {"NTAGUNFG", 2}, {"NTATFNFG", 2},
      {"NTIFTNFG", 1}, {"NTICGNFG", 1}, {"NTRCVIVC", 2}, {"NTDLTNFG", 3}, {"NTPAYNFG", 1},
      {"NTRCANFG", 1}, {"NTRARNFG", 1}, {"NTPDTNFG", 2}, {"NTODTNFG", 1}};
  int n = 0;
  for (const auto& [code, records] : notices) {
    ++n;
    // The number is the prefix plus a two-digit position: n = 1 gives NT2026000101 and n = 14
    // gives NT2026000114.
    std::string trxnbr = "NT20260001" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    Records answer = Ask(session, code, "NTFCTNFGX", {{"TRXNBR", trxnbr}}).Section(code + "Z");
    ASSERT_EQ(answer.size(), records) << code;
    // The internal _LIST field must never reach the customer.
    EXPECT_FALSE(answer[0].count("_LIST"));
  }
  Record e01 = Ask(session, "NTOFTNFG", "NTFCTNFGX", {{"TRXNBR", "NT2026000101"}}).Section("NTOFTNFGZ").at(0);
  EXPECT_EQ(FieldOf(e01, "PFDFLG"), "2");
  EXPECT_EQ(FieldOf(e01, "REASON"), "1,3,12");
  // NT2026000104 is the fourth notice, of code NTAGUNFG. Asking for it under NTOFTNFG is refused
  // with NTER006.
  EXPECT_EQ(Refused(session, "NTOFTNFG", "NTFCTNFGX", {{"TRXNBR", "NT2026000104"}}).substr(0, 7), "NTER006");
  // The customer's notice list names every notice with its type.
  Records list = Ask(session, "NTNTCLST", "NTNTCLSTX", {{"BUSCOD", "N33010"}}).Section("NTNTCLSTZ");
  std::map<std::string, std::string> typeOf;
  // Maps each notice number to the type shown in the list, so single notices can be checked by
  // number.
  for (const Record& row : list) typeOf[FieldOf(row, "TRXNBR")] = FieldOf(row, "INTTY1");
  EXPECT_EQ(typeOf["NT2026000101"], "E01");
  EXPECT_EQ(typeOf["NT2026000114"], "I09");
  EXPECT_EQ(list.size(), 15u);  // the fourteen and the E01 of the seed's approved limit
  EXPECT_EQ(FieldOf(list.back(), "NTCDAT"), Today());
  // Another customer sees none of these notices and gets NTER006 for one of them.
  EXPECT_TRUE(Ask(Login("rival"), "NTNTCLST", "NTNTCLSTX", {{"BUSCOD", "N33010"}}).Section("NTNTCLSTZ").empty());
  EXPECT_EQ(Refused(Login("rival"), "NTOFTNFG", "NTFCTNFGX", {{"TRXNBR", "NT2026000101"}}).substr(0, 7), "NTER006");
}

TEST_F(Workflow, AnsweredBusinessSurvivesReopen) {
  std::string session = Login("operator");
  // A waiting transfer is stored before the reopen, then read back after it.
  std::string reqnbr =
      SubmitOk(session, "NTIVCTRS", OnContract("EF2026000001"), "NTIVCDTAX", Invoices({{"D-1", "1.00"}}));
  Open();  // the store is kept; no seed runs again
  session = Login("operator");
  RecordSet detail = Ask(session, "NTFCTINF", "NTFCTINFX", {{"REQNBR", reqnbr}});
  EXPECT_EQ(FieldOf(detail.Section("NTFCTIF3Z").at(0), "REQSTA"), "AUT");
  // After the reopen there are still five limits, so the seed did not add its limits a second
  // time.
  EXPECT_EQ(Ask(session, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}}).Section("NTQRYFCTZ").size(), 5u);
}

// A bank process killed right after answering keeps what it answered as done.
TEST_F(Workflow, KilledProcessLosesNothingAnswered) {
  // The fixture's own bank is closed first, so the child process has the store to itself.
  bank_.reset();
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  // The child opens its own bank on the same store and submits one transfer. It sends the business
  // number back through the pipe and exits at once.
  if (child == 0) {
    EngineOptions options;
    options.dbPath = db_;
    options.kdfIterations = 1000;
    std::unique_ptr<Engine> bank = Engine::Open(options);
    RecordSet login;
    login.Parse(bank->Login("operator", "demo").text);
    std::string session = FieldOf(login.Section("NVLOGINZ").at(0), "SESSID");
    // The raw request text has the same layout that Submit builds: the header under NTFNTAPPX and
    // one invoice row.
    Result result = bank->Transact(session, "NTIVCTRS",
                                   "[NTFNTAPPX]\r\nBUSMOD=EXP01 ;CONNUM=EF2026000001 ;YURREF=KILL ;\r\n"
                                   "[NTIVCDTAX]\r\nIVCAMT=5.00 ;IVCNBR=KILL-1 ;\r\n");
    RecordSet answer;
    answer.Parse(result.text);
    // On a refused submission the child writes nothing. The parent then reads zero bytes and the
    // assertion below fails.
    std::string reqnbr = result.ok ? FieldOf(answer.Section("NTRTNFCTZ").at(0), "REQNBR") : "";
    ssize_t written = write(channel[1], reqnbr.data(), reqnbr.size());
    _exit(written == static_cast<ssize_t>(reqnbr.size()) ? 0 : 1);  // no destructor, no orderly close
  }
  // The parent closes its write end, so the read returns end-of-file if the child exits without
  // writing.
  close(channel[1]);
  char buffer[64] = {};
  // Reads at most 63 bytes, leaving the zeroed buffer terminated. A business number fits in this.
  ssize_t size = read(channel[0], buffer, sizeof buffer - 1);
  close(channel[0]);
  int status = 0;
  // The parent waits for the child to be gone before it opens the store again.
  waitpid(child, &status, 0);
  ASSERT_GT(size, 0);
  // The store is reopened without the child's orderly close. The answered transfer must be found
  // with its reference and invoice.
  Open();
  std::string session = Login("operator");
  RecordSet detail =
      Ask(session, "NTFCTINF", "NTFCTINFX", {{"REQNBR", std::string(buffer, static_cast<size_t>(size))}});
  EXPECT_EQ(FieldOf(detail.Section("NTFCTIF3Z").at(0), "YURREF"), "KILL");
  EXPECT_EQ(FieldOf(detail.Section("NTFCTIVCZ").at(0), "IVCNBR"), "KILL-1");
}

}  // namespace
}  // namespace bankhost::test
