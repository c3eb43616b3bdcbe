// The business pickers over the services' test double: what they ask the bank, what they list,
// and what the calling window gets back.
#include <gtest/gtest.h>

#include "factoring/query/pickers/tqrylistafterfrm.h"
#include "factoring/query/pickers/tqrylistbeforefrm.h"
#include "fakebank.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvlistview.h"
#include "qtenv.h"
#include "windowtest.h"

namespace {

using namespace windowtest;

// The request as a calling window passes it. The pickers send its SELNBR onward under the name
// CUSCOD.
const NVProperty kExportRequest{{"SELNBR", "E0755001"}, {"ENTTYP", "1"}, {"FCTTAG", "EF"}};

TEST(QryListBefore, ListsTheLimitsOfTheRequestAndHandsBackTheWholeRecord) {
  TFakeBank bank;
  bank.Answer("NTCONLT1", "ntconlt1.txt");
  // Opening alone sends the query; no button is pressed before the request is checked.
  auto w = Open<TQryListBeforeFrm>(bank, kExportRequest);
  NVProperty sent = bank.RequestRecord("NTCONLT1", "NTCONLSTX");
  EXPECT_EQ(sent, (NVProperty{{"CUSCOD", "E0755001"}, {"ENTTYP", "1"}, {"FCTTAG", "EF"}}));

  // Eleven captions, compared in column order.
  EXPECT_EQ(Captions(w->lvBusiness),
            (std::vector<std::string>{"保理业务编号", "进口商名称", "出口商名称", "业务类别", "核准额度", "额度币种",
                                      "生效日", "到期日", "付款期限", "账期起始标志", "付款方式"}));
  ASSERT_EQ(w->lvBusiness->Count(), 2);
  // Amounts are grouped and shown with two decimals, dates are shown with dashes, and coded fields
  // appear as their texts.
  EXPECT_EQ(Line(w->lvBusiness, 1),
            (std::vector<std::string>{"EF2026000002", "MUELLER HANDELS GMBH", "深圳华南进出口有限公司", "单保理",
                                      "200,000.00", "EUR", "2026-02-01", "2026-11-30", "60", "提单日", "其他"}));

  SelectRows(w->lvBusiness, {1});
  Press(w->btnSelect);
  // A choice closes the picker with kChosen.
  EXPECT_EQ(w->ModalResult(), TQryListBeforeFrm::kChosen);
  EXPECT_FALSE(w->isVisible());
  // Fields that no column shows travel too.
  EXPECT_EQ(FieldOf(w->Business(), "CONNUM"), "EF2026000002");
  EXPECT_EQ(FieldOf(w->Business(), "RBCHID"), "RB0002");
  EXPECT_EQ(FieldOf(w->Business(), "OTHWAY"), "30% T/T IN ADVANCE");
  EXPECT_TRUE(bank.shown.empty());
}

TEST(QryListBefore, ChoosingNothingAsksForOneBusinessAndStaysOpen) {
  TFakeBank bank;
  bank.Answer("NTCONLT1", "ntconlt1.txt");
  auto w = Open<TQryListBeforeFrm>(bank, kExportRequest);
  // Pressing select with no line chosen shows NVIF014. The picker stays open and hands back an
  // empty record.
  Press(w->btnSelect);
  EXPECT_EQ(bank.shown, std::vector<NVString>{"NVIF014"});
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->Business().empty());
}

TEST(QryListBefore, ADoubleClickChoosesTheLine) {
  TFakeBank bank;
  bank.Answer("NTCONLT1", "ntconlt1.txt");
  auto w = Open<TQryListBeforeFrm>(bank, kExportRequest);
  // The centre of the first line's first cell, in viewport coordinates as the mouse calls expect.
  QPoint cell = w->lvBusiness->visualRect(w->lvBusiness->model()->index(0, 0)).center();
  // The view takes a double click for the line it saw pressed first.
  QTest::mouseClick(w->lvBusiness->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(w->lvBusiness->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_EQ(w->ModalResult(), TQryListBeforeFrm::kChosen);
  EXPECT_EQ(FieldOf(w->Business(), "CONNUM"), "EF2026000001");
}

TEST(QryListBefore, AFailedQueryLeavesTheListEmpty) {
  TFakeBank bank;
  // A failed query reports its text through errors, not through shown, and lists nothing.
  bank.Fail("NTCONLT1", "NTER010 no such customer");
  auto w = Open<TQryListBeforeFrm>(bank, kExportRequest);
  EXPECT_EQ(w->lvBusiness->Count(), 0);
  EXPECT_EQ(bank.errors, std::vector<NVString>{"NTER010 no such customer"});
}

class QryListAfter : public ::testing::Test {
 protected:
  void SetUp() override {
    bank.Answer("NTCONLT2", "ntconlt2.txt");
    bank.Answer("NTIVCLST", "ntivclst.txt");
  }
  // Opens the picker on `request` and selects one business row. That selection loads the
  // business's invoices before the test looks at them.
  std::unique_ptr<TQryListAfterFrm> OpenOn(const NVProperty& request, int businessRow) {
    auto w = Open<TQryListAfterFrm>(bank, request);
    SelectRows(w->lvBusiness, {businessRow});
    return w;
  }
  TFakeBank bank;
};

TEST_F(QryListAfter, SelectingABusinessListsItsInvoicesForTheRequestsType) {
  NVProperty request{{"SELNBR", "E0755001"}, {"ENTTYP", "2"}, {"FCTTAG", "EF"}};
  auto w = OpenOn(request, 0);
  EXPECT_EQ(bank.RequestRecord("NTCONLT2", "NTCONLSTX"),
            (NVProperty{{"CUSCOD", "E0755001"}, {"ENTTYP", "2"}, {"FCTTAG", "EF"}}));
  EXPECT_EQ(Line(w->lvBusiness, 0),
            (std::vector<std::string>{"EF2026000001", "ACME TRADING INC.", "深圳华南进出口有限公司",
                                      "FIRST FACTORS LLC", "双保理", "USD"}));
  // The invoice query takes the business's CONNUM and the request's ENTTYP, not the customer.
  EXPECT_EQ(bank.RequestRecord("NTIVCLST", "NTIVCLSTX"), (NVProperty{{"CONNUM", "EF2026000001"}, {"ENTTYP", "2"}}));
  EXPECT_TRUE(w->lvInvoice->CheckBoxes());
  ASSERT_EQ(w->lvInvoice->Count(), 3);
  EXPECT_EQ(Line(w->lvInvoice, 1),
            (std::vector<std::string>{"INV-0001-002", "USD", "5,000.50", "2,500.00", "2025-12-04", "2025-12-05",
                                      "2026-03-05", "80.00%", "4,000.40", "提单日"}));
  // For an export request the ratio column stays visible.
  EXPECT_FALSE(w->lvInvoice->isColumnHidden(TQryListAfterFrm::kRatioColumn));

  // Another business replaces the invoices.
  bank.AnswerText("NTIVCLST", "[NTIVCLSTZ]\r\n");
  SelectRows(w->lvBusiness, {1});
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTIVCLST", "NTIVCLSTX"), "CONNUM"), "EF2026000002");
  EXPECT_EQ(w->lvInvoice->Count(), 0);
}

TEST_F(QryListAfter, TheCheckedInvoicesComeBackWholeInListOrder) {
  auto w = OpenOn(kExportRequest, 0);
  // Checked out of order, rows 2 then 0 still come back as 0 then 2. Each comes back with fields
  // no column shows, such as TRXNBR, and with C_IVCAMT in its displayed form.
  w->lvInvoice->SetChecked(2, true);
  w->lvInvoice->SetChecked(0, true);
  Press(w->btnSelect);
  EXPECT_EQ(w->ModalResult(), TQryListAfterFrm::kChosen);
  EXPECT_EQ(FieldOf(w->Business(), "RBCHID"), "RB0001");
  ASSERT_EQ(w->Invoices().size(), 2u);
  EXPECT_EQ(FieldOf(w->Invoices()[0], "IVCNBR"), "INV-0001-001");
  EXPECT_EQ(FieldOf(w->Invoices()[0], "TRXNBR"), "T000000101");
  EXPECT_EQ(FieldOf(w->Invoices()[0], "C_IVCAMT"), "10,000.00");
  EXPECT_EQ(FieldOf(w->Invoices()[1], "IVCNBR"), "INV-0001-003");
}

TEST_F(QryListAfter, SelectAllAndNoneCheckEveryInvoice) {
  auto w = OpenOn(kExportRequest, 0);
  Press(w->btnAll);
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(w->lvInvoice->Checked(row)) << row;
  Press(w->btnNone);
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(w->lvInvoice->Checked(row)) << row;
}

TEST_F(QryListAfter, WithoutABusinessOrWithoutAnInvoiceThePickerStaysOpen) {
  auto w = Open<TQryListAfterFrm>(bank, kExportRequest);
  // There are two refusals in turn: NVIF014 without a business, then NVIF015 with a business but
  // no checked invoice. Neither one closes the picker or fills the results.
  Press(w->btnSelect);
  EXPECT_EQ(bank.shown, std::vector<NVString>{"NVIF014"});
  SelectRows(w->lvBusiness, {0});
  bank.shown.clear();
  Press(w->btnSelect);
  EXPECT_EQ(bank.shown, std::vector<NVString>{"NVIF015"});
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->ModalResult(), 0);
  EXPECT_TRUE(w->Business().empty());
  EXPECT_TRUE(w->Invoices().empty());
}

TEST_F(QryListAfter, ImportBusinessHidesTheFinancingColumnsButKeepsTheirFields) {
  NVProperty request{{"SELNBR", "I0755001"}, {"ENTTYP", "32"}, {"FCTTAG", "IF"}};
  auto w = OpenOn(request, 0);
  // The two financing columns are hidden but keep their captions. Their fields still reach the
  // caller in the returned invoices.
  EXPECT_TRUE(w->lvInvoice->isColumnHidden(TQryListAfterFrm::kRatioColumn));
  EXPECT_TRUE(w->lvInvoice->isColumnHidden(TQryListAfterFrm::kFinanceableColumn));
  EXPECT_EQ(Captions(w->lvInvoice)[TQryListAfterFrm::kRatioColumn], "融资比例");
  EXPECT_EQ(Captions(w->lvInvoice)[TQryListAfterFrm::kFinanceableColumn], "可融资金额");
  w->lvInvoice->SetChecked(1, true);
  Press(w->btnSelect);
  ASSERT_EQ(w->Invoices().size(), 1u);
  EXPECT_EQ(FieldOf(w->Invoices()[0], "LONPRT"), "80");
  EXPECT_EQ(FieldOf(w->Invoices()[0], "C_CRDAMT"), "4,000.40");
}

}  // namespace
