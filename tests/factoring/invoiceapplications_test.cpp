// The invoice applications on the invoice editor base over the services' test double: a limit
// and its invoices chosen in the picker, one row changed in its dialog, the totals, the stored
// names of a stored business, and the requests field by field.
#include <gtest/gtest.h>

#include <QTest>

#include "factoring/export/tcreditnoteapplyfrm.h"
#include "factoring/export/tfactfinancingfrm.h"
#include "factoring/export/tindirectpayfrm.h"
#include "factoring/query/pickers/tqrylistafterfrm.h"
#include "fakebank.h"
#include "invoicewindowtest.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlistview.h"
#include "qtenv.h"

namespace {

using invoicetest::Gbk;
using invoicetest::Press;

// Chooses business `row` of the picker and the invoices `invoices` of it.
void Pick(int row, std::vector<int> invoices) {
  // Arms a wait for the picker instead of choosing at once: the picker opens modally inside the
  // next press of btnQry, so each test calls Pick just before that press and the callback runs
  // while the press is still blocked.
  invoicetest::WhenShown<TQryListAfterFrm>([row, invoices](TQryListAfterFrm& picker) {
    invoicetest::SelectRows(picker.lvBusiness, {row});
    // Invoices are checked by their row numbers in the picker's lvInvoice; {0, 1} takes the first
    // two rows of the chosen business.
    for (int invoice : invoices) picker.lvInvoice->SetChecked(invoice, true);
    // Confirming with btnSelect closes the picker and hands the choice back to the window whose
    // btnQry opened it.
    Press(picker.btnSelect);
  });
}

// Each test gets a fresh TFakeBank, so answers, recorded requests and shown texts never carry over
// from another test.
class InvoiceApplications : public ::testing::Test {
 protected:
  void SetUp() override {
    bank.Answer("NTFCTCTL", "ntfctctl.txt");
    bank.Answer("NTCONLT2", "ntconlt2.txt");
    bank.Answer("NTIVCLST", "ntivclst.txt");
    // The three submitting codes share one answer file, so pressing btnOk in any of the three
    // windows ends in the same NVIF000.
    for (const char* code : {"NTFNTAPP", "NTDBTNFG", "NTINDPAY"}) bank.Answer(code, "ntrtnfctz.txt");
  }

  template <class Window>
  std::unique_ptr<Window> Open(const NVPropertyVector& invoices = {}, const NVProperty& business = {}) {
    // Empty invoices and business open a new application; a stored business opens it prefilled,
    // with btnQry and the customer locked. ShowAndWait returns only once the window is up, so
    // tests can press at once.
    auto w = std::make_unique<Window>(nullptr, invoices, business, &bank);
    invoicetest::ShowAndWait(*w);
    return w;
  }

  // Gives the last text the fake's form services recorded, or an empty NVString when none was
  // shown, so an expected message code fails cleanly instead of reading past an empty vector.
  NVString Shown() const { return bank.shown.empty() ? NVString() : bank.shown.back(); }

  TFakeBank bank;
};

// ---- financing ----

TEST_F(InvoiceApplications, FinancingStartsAtTheWholeFinanceableAmounts) {
  auto w = Open<TFactFinancingFrm>();
  EXPECT_EQ(w->xFctFlg->currentIndex(), -1) << "no default method";
  // With no business mode chosen yet, Query is refused with CPC0030; after EXP01 is set, the same
  // press opens the picker that Pick answers.
  Press(w->btnQry);
  EXPECT_EQ(Shown(), "CPC0030");
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  Pick(0, {0, 1});
  Press(w->btnQry);
  // Financing asks for limits with ENTTYP 2; credit notes send 18 and indirect payments 22, as
  // their tests below check.
  EXPECT_EQ(bank.RequestRecord("NTCONLT2", "NTCONLSTX"),
            (NVProperty{{"CUSCOD", "E0755001"}, {"ENTTYP", "2"}, {"FCTTAG", "EF"}}));
  EXPECT_EQ(w->edCONNUM->Value(), "EF2026000001");
  EXPECT_EQ(w->edCCYNBR->Value(), "USD");
  EXPECT_EQ(w->edOPPNAM->Value(), "ACME TRADING INC.");
  ASSERT_EQ(w->lvInvoice->Count(), 2);
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 1),
            (std::vector<std::string>{"INV-0001-002", "USD", "5,000.50", "4,000.40", "4,000.40"}));
  // The total sums the last column: row 1 gives 4,000.40, so row 0 holds 8,000.00, and setting row
  // 0 to 7,000 below yields 11,000.40.
  EXPECT_EQ(w->edTRSAMT->Value(), "12,000.40");
}

TEST_F(InvoiceApplications, AFinancingAmountMayReachButNotPassTheFinanceableAmount) {
  auto w = Open<TFactFinancingFrm>();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  Pick(0, {0, 1});
  Press(w->btnQry);

  invoicetest::SelectRows(w->lvInvoice, {0, 1});
  bool opened = false;
  QPointer<QTimer> waiting = invoicetest::WhenShown<TFinancingEditFrm>([&](TFinancingEditFrm& d) {
    opened = true;
    Press(d.btnCancel);
  });
  Press(w->btnEdit);  // a dialog would be modal: it would have been shown and cancelled by now
  EXPECT_FALSE(opened) << "two rows: nothing opens";
  // Removes the wait that never fired, so it cannot cancel the dialog the next press opens; a
  // QPointer that has gone null makes this delete a no-op.
  delete waiting.data();

  invoicetest::SelectRows(w->lvInvoice, {1});
  invoicetest::WhenShown<TFinancingEditFrm>([&](TFinancingEditFrm& d) {
    EXPECT_TRUE(d.edRELAMT->hasFocus());
    // The field opens focused with its whole text selected, so typing replaces the amount.
    EXPECT_EQ(d.edRELAMT->selectedText().toStdString(), d.edRELAMT->text().toStdString());
    // One cent above the financeable 4,000.40: the dialog names the rule and stays open, then
    // accepts the equal amount.
    d.edRELAMT->SetValue("4,000.41");
    Press(d.btnOk);
    EXPECT_EQ(Shown(), Gbk("融资金额不能大于可融资金额!"));
    EXPECT_TRUE(d.isVisible());
    d.edRELAMT->SetValue("4,000.40");
    Press(d.btnOk);
  });
  Press(w->btnEdit);
  // The stored record keeps the amount unformatted, without thousands separators.
  EXPECT_EQ(FieldOf(w->Invoices()[1], "RELAMT"), "4000.40") << "equal is accepted";

  // A double-click opens the same dialog.
  invoicetest::SelectRows(w->lvInvoice, {0});
  invoicetest::WhenShown<TFinancingEditFrm>([](TFinancingEditFrm& d) {
    d.edRELAMT->SetValue("7000");
    Press(d.btnOk);
  });
  const QRect cell = w->lvInvoice->visualRect(w->lvInvoice->model()->index(0, 0));
  // The view takes a double click for the line it saw pressed first.
  QTest::mouseClick(w->lvInvoice->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(w->lvInvoice->viewport(), Qt::LeftButton, {}, cell.center());
  // Column 4 is the financing amount; the typed 7000 shows as 7,000.00.
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 0)[4], "7,000.00");
  EXPECT_EQ(w->edTRSAMT->Value(), "11,000.40");
}

TEST_F(InvoiceApplications, AYenFinancingAmountHasNoFraction) {
  // The dialog is built directly from one row record, with no parent window.
  TFinancingEditFrm d(nullptr, {{"IVCNBR", "J1"}, {"IVCCCY", "JPY"}, {"CRDAMT", "50000"}, {"RELAMT", "50000"}}, &bank);
  invoicetest::ShowAndWait(d);
  d.edRELAMT->SetValue("100.50");
  Press(d.btnOk);
  EXPECT_EQ(Shown(), "NVIF008");
  // A zero ModalResult means the dialog was not accepted and stays open.
  EXPECT_EQ(d.ModalResult(), 0);
}

TEST_F(InvoiceApplications, AFinancingIsSentUnderTheStoredNames) {
  auto w = Open<TFactFinancingFrm>();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  Pick(0, {0, 1});
  Press(w->btnQry);
  // No method is preselected, so the test chooses N before sending.
  ASSERT_TRUE(w->xFctFlg->IndexStr("N", false));
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF000");
  const NVProperty header = bank.RequestRecord("NTFNTAPP", "NTFNTAPPX");
  const std::pair<const char*, const char*> expected[] = {
      {"TRSAMT", "12000.40"}, {"FCTFLG", "N"},  {"BUSMOD", "EXP01"},    {"CONNUM", "EF2026000001"},
      {"RBCHID", "RB0001"},   {"BBKNBR", "75"}, {"SELNBR", "E0755001"}, {"CCYNBR", "USD"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(header, field), value) << field;
  // Row 1 carries the list's columns unformatted: 5,000.50 as IVCMNY, 4,000.40 as IVCMAX and
  // IVCLON.
  const NVProperty row = bank.RequestRecord("NTFNTAPP", "NTFNCIVCX", 1);
  EXPECT_EQ(FieldOf(row, "IVCNBR"), "INV-0001-002");
  EXPECT_EQ(FieldOf(row, "IVCMNY"), "5000.50");
  EXPECT_EQ(FieldOf(row, "IVCMAX"), "4000.40");
  EXPECT_EQ(FieldOf(row, "IVCLON"), "4000.40");
}

TEST_F(InvoiceApplications, AStoredFinancingOpensUnderTheWindowsNamesAndRefusesAdvancePaymentOnReFactoring) {
  const NVProperty business{{"BUSMOD", "EXP01"}, {"SELNBR", "E0755002"},    {"CONNUM", "EF2026000003"},
                            {"CCYNBR", "JPY"},   {"BUSDSC", Gbk("再保理")}, {"RBCHID", "RB0003"},
                            {"FCTFLG", "P"}};
  const NVPropertyVector invoices{
      {{"IVCNBR", "J-1"}, {"IVCCCY", "JPY"}, {"IVCMNY", "100000"}, {"IVCMAX", "80000"}, {"IVCLON", "60000"}}};
  auto w = Open<TFactFinancingFrm>(invoices, business);
  EXPECT_FALSE(w->btnQry->isEnabled());
  EXPECT_FALSE(w->cbxSELNBR->isEnabled());
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "E0755002");
  // The name comes from the record's own customer E0755002, not from the default one.
  EXPECT_EQ(w->edSELNAM->Value(), Gbk("华南贸易(香港)有限公司 HUANAN TRADING HK")) << "the record's own customer";
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 0),
            (std::vector<std::string>{"J-1", "JPY", "100,000", "80,000", "60,000"}));
  EXPECT_EQ(w->xFctFlg->GetKey(), "P");

  Press(w->btnOk);
  // Method P is refused for this re-factoring business before anything is sent; switching to N
  // lets the same business go out.
  EXPECT_EQ(Shown(), "NVIF036");
  EXPECT_TRUE(bank.Requests("NTFNTAPP").empty());
  ASSERT_TRUE(w->xFctFlg->IndexStr("N", false));
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF000");
  const NVProperty row = bank.RequestRecord("NTFNTAPP", "NTFNCIVCX");
  EXPECT_EQ(FieldOf(row, "IVCLON"), "60000");
  EXPECT_EQ(FieldOf(row, "IVCMAX"), "80000");
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTFNTAPP", "NTFNTAPPX"), "RBCHID"), "RB0003");
}

// ---- credit notes ----

TEST_F(InvoiceApplications, CreditNotesStartAtNothingAndAreNotSentSo) {
  auto w = Open<TCreditNoteApplyFrm>();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  Pick(0, {0, 1});
  Press(w->btnQry);
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTCONLT2", "NTCONLSTX"), "ENTTYP"), "18");
  // The list shows the date as the date pickers do.
  std::string today = w->Factoring().ServerDate();
  // Reformats the server's YYYYMMDD, so 20260110 becomes 2026-01-10, as the list shows dates.
  today = today.substr(0, 4) + "-" + today.substr(4, 2) + "-" + today.substr(6, 2);
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 0),
            (std::vector<std::string>{"INV-0001-001", "USD", "10,000.00", "10,000.00", "INV-0001-001", today, "0.00"}));
  EXPECT_EQ(w->edTRSAMT->Value(), "0.00");

  Press(w->btnOk);
  // A zero amount names the first offending invoice after " ;" and sends nothing.
  EXPECT_EQ(Shown(), "NVIF054 ;INV-0001-001") << "an allowance of nothing is named, not sent";
  EXPECT_TRUE(bank.Requests("NTDBTNFG").empty());

  for (int row : {0, 1}) {
    invoicetest::SelectRows(w->lvInvoice, {row});
    invoicetest::WhenShown<TCreditNoteEditFrm>([row](TCreditNoteEditFrm& d) {
      d.edDOCNBR->SetValue(row == 0 ? "CN-1" : "CN-2");
      d.edTRSAMT->SetValue(row == 0 ? "100.10" : "0.20");
      Press(d.btnOk);
    });
    Press(w->btnEdit);
  }
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 1)[4], "CN-2");
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 0)[6], "100.10");
  // 100.10 from row 0 plus 0.20 from row 1 gives 100.30.
  EXPECT_EQ(w->edTRSAMT->Value(), "100.30");
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF000");
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTDBTNFG", "NTFNTAPPX"), "TRSAMT"), "100.30");
  const NVProperty row = bank.RequestRecord("NTDBTNFG", "NTDBTNFGX", 1);
  const std::pair<const char*, const char*> expected[] = {
      {"IVCNBR", "INV-0001-002"}, {"DOCNBR", "CN-2"}, {"DOCAMT", "0.20"}, {"IVCAMY", "2500.00"}, {"LEDAMT", "2500.00"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(row, field), value) << field;
}

TEST_F(InvoiceApplications, ACreditNoteNeedsItsNumberAndDate) {
  TCreditNoteEditFrm d(nullptr, {{"IVCNBR", "I1"}, {"IVCCCY", "USD"}, {"LEDAMT", "50.00"}}, &bank);
  invoicetest::ShowAndWait(d);
  // An amount above the 50.00 balance is not checked here; only the missing number and date stop
  // the dialog.
  d.edTRSAMT->SetValue("60.00");  // more than the balance: no rule against it
  Press(d.btnOk);
  EXPECT_EQ(d.ModalResult(), 0) << "no credit note number";
  d.edDOCNBR->SetValue("CN");
  // Queues the answer for the next date picker the dialog opens.
  bank.dates.push_back("20260301");
  Press(d.btnDOCDAT);
  Press(d.btnOk);
  EXPECT_EQ(d.ModalResult(), TInvoiceRowDialog::kAccepted);
  EXPECT_EQ(FieldOf(d.Record(), "DOCDAT"), "20260301");
  EXPECT_EQ(FieldOf(d.Record(), "DOCAMT"), "60.00");
}

TEST_F(InvoiceApplications, TheDatePickerStartsAtTheTypedDateAndACancelledOneChangesNothing) {
  TCreditNoteEditFrm d(nullptr, {{"IVCNBR", "I1"}, {"IVCCCY", "USD"}, {"LEDAMT", "50.00"}}, &bank);
  invoicetest::ShowAndWait(d);
  d.edDOCDAT->SetValue("20260115");
  // An empty queue stands for a picker the user cancelled.
  Press(d.btnDOCDAT);  // nothing queued: the picker was cancelled
  EXPECT_EQ(d.edDOCDAT->Value(), "20260115");
  bank.dates.push_back("        ");
  Press(d.btnDOCDAT);
  EXPECT_EQ(d.edDOCDAT->Value(), "20260115") << "blanks are a cancelled picker too";
  // Spaces around the answer are trimmed before the date is taken.
  bank.dates.push_back(" 20260301 ");
  Press(d.btnDOCDAT);
  EXPECT_EQ(d.edDOCDAT->Value(), "20260301");
  // Each picker starts from the typed date, and the two cancelled ones left it unchanged, so all
  // three opened at 20260115.
  EXPECT_EQ(bank.pickedFrom, (std::vector<NVString>{"20260115", "20260115", "20260115"}));
}

// ---- indirect payments ----

TEST_F(InvoiceApplications, AnIndirectPaymentReceivesTheBalancesAndNeverMore) {
  auto w = Open<TIndirectPayFrm>();
  Press(w->btnQry);
  EXPECT_EQ(Shown(), "CPC0030");
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  Pick(0, {0, 1});
  Press(w->btnQry);
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTCONLT2", "NTCONLSTX"), "ENTTYP"), "22");
  // Balances of 10,000.00 and 2,500.00 give 12,500.00.
  EXPECT_EQ(w->edTRSAMT->Value(), "12,500.00") << "the sum of the balances";

  invoicetest::SelectRows(w->lvInvoice, {1});
  invoicetest::WhenShown<TIndirectPayEditFrm>([&](TIndirectPayEditFrm& d) {
    d.edORIAMT->SetValue("2,500.01");
    Press(d.btnOk);
    // One cent over row 1's 2,500.00 balance is refused and focus returns to the amount.
    EXPECT_EQ(Shown(), "NVIF011");
    EXPECT_TRUE(d.edORIAMT->hasFocus());
    d.edORIAMT->SetValue("2,000.00");
    Press(d.btnOk);
  });
  Press(w->btnEdit);
  // Receiving 2,000.00 instead of 2,500.00 takes 500.00 off, leaving 12,000.00.
  EXPECT_EQ(w->edTRSAMT->Value(), "12,000.00") << "lowered by what was taken off";
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF000");
  const NVProperty row = bank.RequestRecord("NTINDPAY", "NTINDPAYX", 1);
  EXPECT_EQ(FieldOf(row, "ORIAMT"), "2000.00");
  EXPECT_EQ(FieldOf(row, "IVCAMY"), "2500.00");
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTINDPAY", "NTFNTAPPX"), "TRSAMT"), "12000.00");
}

TEST_F(InvoiceApplications, AReceivedAmountEqualToTheBalanceIsAccepted) {
  TIndirectPayEditFrm d(nullptr, {{"IVCNBR", "I1"}, {"IVCCCY", "USD"}, {"LEDAMT", "50.00"}, {"ORIAMT", "10.00"}},
                        &bank);
  invoicetest::ShowAndWait(d);
  d.edORIAMT->SetValue("50.00");
  Press(d.btnOk);
  // A received amount equal to the balance passes the check.
  EXPECT_EQ(d.ModalResult(), TInvoiceRowDialog::kAccepted);
}

}  // namespace
