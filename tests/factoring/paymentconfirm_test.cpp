// The outward payment confirmation over the services' test double: an import business and some
// of its invoices chosen in the picker (FCTTAG IF), each paid in full, one payment lowered in
// its dialog and never raised above the balance, a stored business, and the request field by
// field.
#include <gtest/gtest.h>

#include <QTest>

#include "factoring/approval/tpaymentconfirmfrm.h"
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
using invoicetest::Line;
using invoicetest::Press;

const char* const kImportAccounts =
    "[NTOPRFCTZ]\n"
    "BBKNBR=75 ;BUSCOD=N33010 ;BUSMOD=IMP01 ;FCTNAM=SHENZHEN IMPORTS LTD ;FCTTAG=I ;FCTVAL=I0755001 ;\n"
    "BBKNBR=76 ;BUSCOD=N33010 ;BUSMOD=IMP01 ;FCTNAM=SHENZHEN IMPORTS HK ;FCTTAG=I ;FCTVAL=I0755002 ;\n";

const char* const kImportBusiness =
    "[NTCONLT2Z]\n"
    "BUSDSC=IMPORT ;BUYNAM=SHENZHEN IMPORTS LTD ;CLBAMT=300000.00 ;CLTAMT=300000.00 ;CONCCY=USD ;"
    "CONNUM=IF2026000001 ;IMPNAM=CHINA FACTOR BANK ;OTCAMT=300000.00 ;RBCHID=RB0009 ;"
    "SELNAM=BAYERN MASCHINEN GMBH ;SELNBR=I0755001 ;\n";

class PaymentConfirm : public ::testing::Test {
 protected:
  // Each test starts from these answers. A test that needs a different answer replaces it with
  // AnswerText or Fail before the window sends that request.
  void SetUp() override {
    bank.AnswerText("NTFCTCTL", kImportAccounts);
    bank.AnswerText("NTCONLT2", kImportBusiness);
    // The invoice list and the confirmation reply come from data files. The invoice numbers and
    // amounts expected below are what those files hold.
    bank.Answer("NTIVCLST", "ntivclst.txt");
    bank.Answer("NTFCTPAY", "ntrtnfctz.txt");
  }

  // With both arguments empty, the window opens with nothing chosen. A business and its invoices
  // open it already filled. It returns only after ShowAndWait, so the window is ready for input.
  std::unique_ptr<TPaymentConfirmFrm> Open(const NVPropertyVector& invoices = {}, const NVProperty& business = {}) {
    auto w = std::make_unique<TPaymentConfirmFrm>(nullptr, invoices, business, &bank);
    invoicetest::ShowAndWait(*w);
    return w;
  }

  // Chooses the import mode and the first business with its invoices `invoices`.
  void Query(TPaymentConfirmFrm& w, std::vector<int> invoices) {
    // The mode goes first because the customer combo is reloaded for each mode. The query then
    // runs for the customer that becomes current.
    ASSERT_TRUE(w.cbxBUSMOD->IndexStr("IMP01"));
    // The picker handler is armed before btnQry is pressed, so it is in place when the picker
    // shows. It selects the first business and checks the invoice rows given by index.
    invoicetest::WhenShown<TQryListAfterFrm>([invoices](TQryListAfterFrm& picker) {
      invoicetest::SelectRows(picker.lvBusiness, {0});
      for (int invoice : invoices) picker.lvInvoice->SetChecked(invoice, true);
      Press(picker.btnSelect);
    });
    Press(w.btnQry);
  }

  // Opens the payment dialog on line `row` and runs `step` in it.
  void EditRow(TPaymentConfirmFrm& w, int row, std::function<void(TPayAmtEditFrm&)> step) {
    // Exactly one row is selected. With two rows selected, the payment test shows that no dialog
    // opens.
    invoicetest::SelectRows(w.lvInvoice, {row});
    invoicetest::WhenShown<TPayAmtEditFrm>(step);
    Press(w.btnEdit);
  }

  // Returns the last message the window showed through the test double, or an empty string when it
  // showed none. Tests can then compare without checking for emptiness first.
  NVString Shown() const { return bank.shown.empty() ? NVString() : bank.shown.back(); }

  TFakeBank bank;
};

TEST_F(PaymentConfirm, AQueryNeedsAModeAndACustomerFirst) {
  auto w = Open();
  EXPECT_EQ(w->cbxBUSMOD->currentIndex(), -1) << "no mode chosen on opening";
  EXPECT_EQ(w->edYURREF->Value().size(), 14u) << "the bank's time stamp";
  // With no mode chosen, the query is refused with CPC0030.
  Press(w->btnQry);
  EXPECT_EQ(Shown(), "CPC0030");
  // An empty account list leaves no current customer. The next query is then refused with NVIF001
  // before the picker, and so before any NTCONLT2 request.
  bank.AnswerText("NTFCTCTL", "[NTOPRFCTZ]\n");
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("IMP01"));
  Press(w->btnQry);
  EXPECT_EQ(Shown(), "NVIF001");
  EXPECT_TRUE(bank.Requests("NTCONLT2").empty()) << "the picker never opened";
}

TEST_F(PaymentConfirm, ChangingTheModeReloadsTheCustomersAndShowsTheFirstName) {
  auto w = Open();
  bank.AnswerText(
      "NTFCTCTL",
      "[NTOPRFCTZ]\nBBKNBR=75 ;BUSCOD=N33010 ;BUSMOD=EXP01 ;FCTNAM=EXPORT CO ;FCTTAG=E ;FCTVAL=E0755001 ;\n");
  // Every change of mode sends a fresh NTFCTCTL request, so the answer is replaced before each
  // IndexStr call.
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "E0755001");
  bank.AnswerText("NTFCTCTL", kImportAccounts);
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("IMP01"));
  // The reload request carries the chosen mode. The first of the two returned customers becomes
  // current, and its name is shown beside it.
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTFCTCTL", "NTBUSMODY"), "BUSMOD"), "IMP01");
  EXPECT_EQ(w->cbxSELNBR->count(), 2);
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "I0755001");
  EXPECT_EQ(w->edSELNAM->Value(), "SHENZHEN IMPORTS LTD");
}

TEST_F(PaymentConfirm, EveryInvoiceIsPaidInFullAndTheTotalIsTheirBalances) {
  auto w = Open();
  Query(*w, {0, 1});
  // The chosen customer's number goes out as CUSCOD, together with the type and tag of an import
  // query.
  EXPECT_EQ(bank.RequestRecord("NTCONLT2", "NTCONLSTX"),
            (NVProperty{{"CUSCOD", "I0755001"}, {"ENTTYP", "32"}, {"FCTTAG", "IF"}}));
  EXPECT_EQ(w->edCONNUM->Value(), "IF2026000001");
  EXPECT_EQ(w->edCCYNBR->Value(), "USD");
  EXPECT_EQ(w->edOPPNAM->Value(), "BAYERN MASCHINEN GMBH") << "the exporter is the business's seller";
  EXPECT_EQ(w->edIMPNAM->Value(), "CHINA FACTOR BANK");
  EXPECT_EQ(w->edBUSDSC->Value(), "IMPORT");
  ASSERT_EQ(w->lvInvoice->Count(), 2);
  // The columns are number, currency, amount, due date, payment and balance. The payment starts
  // equal to the balance.
  EXPECT_EQ(Line(w->lvInvoice, 1),
            (std::vector<std::string>{"INV-0001-002", "USD", "5,000.50", "2026-03-05", "2,500.00", "2,500.00"}));
  // Worked total: 10,000.00 for the first invoice plus 2,500.00 for the second gives 12,500.00.
  EXPECT_EQ(w->edTRSAMT->Value(), "12,500.00");
}

TEST_F(PaymentConfirm, APaymentMayReachButNotPassTheBalanceAndIsSentWithTheTotal) {
  auto w = Open();
  Query(*w, {0, 1});

  // With two rows selected, neither a double click nor the edit button may open the dialog.
  invoicetest::SelectRows(w->lvInvoice, {0, 1});
  bool opened = false;
  // The watcher is kept so it can be deleted once it has shown that nothing opened. Left armed, it
  // would cancel the dialog that EditRow opens further down.
  QPointer<QTimer> waiting = invoicetest::WhenShown<TPayAmtEditFrm>([&](TPayAmtEditFrm& d) {
    opened = true;
    Press(d.btnCancel);
  });
  // A dialog would be modal: it would have been shown and cancelled by now.
  emit w->lvInvoice->doubleClicked(w->lvInvoice->model()->index(0, 0));
  Press(w->btnEdit);
  EXPECT_FALSE(opened) << "two rows: nothing opens";
  delete waiting.data();

  EditRow(*w, 1, [&](TPayAmtEditFrm& d) {
    EXPECT_EQ(d.edIVCNBR->Value(), "INV-0001-002");
    EXPECT_TRUE(d.edPAYAMT->hasFocus());
    EXPECT_EQ(d.edPAYAMT->selectedText().toStdString(), d.edPAYAMT->text().toStdString());
    // One cent above the 2,500.00 balance is refused with NVIF012. The dialog stays open with the
    // focus back in the amount, and a lower amount is then accepted.
    d.edPAYAMT->SetValue("2,500.01");
    Press(d.btnOk);
    EXPECT_EQ(Shown(), "NVIF012");
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.edPAYAMT->hasFocus());
    d.edPAYAMT->SetValue("2,000.00");
    Press(d.btnOk);
  });
  // Lowering 2,500.00 to 2,000.00 takes 500.00 off the total, so 12,500.00 becomes 12,000.00.
  EXPECT_EQ(Line(w->lvInvoice, 1)[4], "2,000.00");
  EXPECT_EQ(w->edTRSAMT->Value(), "12,000.00");

  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF000");
  // The reference depends on the time of opening. Only its length is checked, and then it is
  // dropped from the comparison.
  NVProperty header = bank.RequestRecord("NTFCTPAY", "NTFNTAPPX");
  EXPECT_EQ(header["YURREF"].size(), 14u);
  header.erase("YURREF");
  // Header amounts go out without group separators (12000.00). BBKNBR comes from the chosen
  // customer's account line, and C_BUSMOD carries the mode's caption converted to GBK.
  EXPECT_EQ(header, (NVProperty{{"BBKNBR", "75"},
                                {"BUSDSC", "IMPORT"},
                                {"BUSMOD", "IMP01"},
                                {"CCYNBR", "USD"},
                                {"CONNUM", "IF2026000001"},
                                {"C_BUSMOD", Gbk("进口保理模式")},
                                {"IMPNAM", "CHINA FACTOR BANK"},
                                {"OPPNAM", "BAYERN MASCHINEN GMBH"},
                                {"RBCHID", "RB0009"},
                                {"SELNAM", "SHENZHEN IMPORTS LTD"},
                                {"SELNBR", "I0755001"},
                                {"TRSAMT", "12000.00"}}));
  const auto requests = bank.Requests("NTFCTPAY");
  ASSERT_EQ(requests.size(), 1u);
  // There is one detail record per invoice, in list order. Each carries its payment and, as the
  // second one shows, the balance that payment was checked against.
  const NVPropertyVector& rows = requests.front().at("NTFCTPAYX");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(FieldOf(rows[0], "IVCNBR"), "INV-0001-001");
  EXPECT_EQ(FieldOf(rows[0], "PAYAMT"), "10000.00");
  EXPECT_EQ(FieldOf(rows[1], "IVCNBR"), "INV-0001-002");
  EXPECT_EQ(FieldOf(rows[1], "PAYAMT"), "2000.00");
  EXPECT_EQ(FieldOf(rows[1], "LEDAMT"), "2500.00");
}

TEST_F(PaymentConfirm, TheDialogRefusesYenFractionsAndAmountsAboveTheBalance) {
  struct Case {
    const char* currency;
    const char* balance;
    const char* entered;
    const char* refusal;  // empty: accepted
  };
  // USD at the balance is accepted, and one cent above it is refused. JPY accepts a whole amount
  // and one written with a zero fraction. It refuses a real fraction with NVIF008 and one yen
  // above the balance with NVIF012.
  const Case cases[] = {
      {"USD", "50.00", "50.00", ""},    {"USD", "50.00", "50.01", "NVIF012"},  {"JPY", "50000", "50000", ""},
      {"JPY", "50000", "40000.00", ""}, {"JPY", "50000", "100.50", "NVIF008"}, {"JPY", "50000", "50001", "NVIF012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.currency) + " " + c.entered);
    // Cleared for each case so that an accepted case can prove nothing was shown.
    bank.shown.clear();
    // The dialog is built directly from an invoice record. Its amount, balance and payment all
    // equal the case's balance.
    TPayAmtEditFrm d(nullptr,
                     {{"IVCNBR", "J1"},
                      {"IVCCCY", c.currency},
                      {"IVCAMT", c.balance},
                      {"LEDAMT", c.balance},
                      {"PAYAMT", c.balance},
                      {"DUEDAT", "20260301"}},
                     &bank);
    invoicetest::ShowAndWait(d);
    d.edPAYAMT->SetValue(c.entered);
    Press(d.btnOk);
    // An empty refusal string marks a case that must be accepted.
    if (*c.refusal == '\0') {
      EXPECT_EQ(d.ModalResult(), TInvoiceRowDialog::kAccepted);
      EXPECT_TRUE(bank.shown.empty());
    } else {
      EXPECT_EQ(Shown(), c.refusal);
      // A refused entry leaves the modal result at 0 and puts the focus back in the amount for
      // correction.
      EXPECT_EQ(d.ModalResult(), 0);
      EXPECT_TRUE(d.edPAYAMT->hasFocus());
    }
  }
}

TEST_F(PaymentConfirm, AStoredBusinessOpensFilledAndBoundToItsCustomer) {
  // The customer is the second import account. The confirmation must therefore carry that
  // customer's account, 76, rather than the first customer's 75.
  const NVProperty business{{"BUSMOD", "IMP01"},
                            {"SELNBR", "I0755002"},
                            {"SELNAM", "SHENZHEN IMPORTS HK"},
                            {"CONNUM", "IF2026000001"},
                            {"OPPNAM", "BAYERN MASCHINEN GMBH"},
                            {"IMPNAM", "CHINA FACTOR BANK"},
                            {"BUSDSC", "IMPORT"},
                            {"CCYNBR", "USD"},
                            {"RBCHID", "RB0009"},
                            {"TRSAMT", "700.00"}};
  // Payments of 300.00 and 400.00 sum to the stored total of 700.00. P-1 has room up to its 800.00
  // balance.
  const NVPropertyVector invoices{{{"IVCNBR", "P-1"},
                                   {"IVCCCY", "USD"},
                                   {"IVCAMT", "1000.00"},
                                   {"DUEDAT", "20260401"},
                                   {"PAYAMT", "300.00"},
                                   {"LEDAMT", "800.00"}},
                                  {{"IVCNBR", "P-2"},
                                   {"IVCCCY", "USD"},
                                   {"IVCAMT", "400.00"},
                                   {"DUEDAT", "20260402"},
                                   {"PAYAMT", "400.00"},
                                   {"LEDAMT", "400.00"}}};
  auto w = Open(invoices, business);
  // The mode combo shows the mode's caption, not its key.
  EXPECT_EQ(w->cbxBUSMOD->GetAnsiString(), Gbk("进口保理模式"));
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "I0755002");
  EXPECT_EQ(w->edSELNAM->Value(), "SHENZHEN IMPORTS HK");
  EXPECT_EQ(w->edCONNUM->Value(), "IF2026000001");
  EXPECT_EQ(w->edOPPNAM->Value(), "BAYERN MASCHINEN GMBH");
  // A stored business is bound to its customer, so the query button, the customer combo and the
  // name are disabled.
  EXPECT_FALSE(w->btnQry->isEnabled());
  EXPECT_FALSE(w->cbxSELNBR->isEnabled());
  EXPECT_FALSE(w->edSELNAM->isEnabled());
  ASSERT_EQ(w->lvInvoice->Count(), 2);
  EXPECT_EQ(Line(w->lvInvoice, 0),
            (std::vector<std::string>{"P-1", "USD", "1,000.00", "2026-04-01", "300.00", "800.00"}));
  EXPECT_EQ(w->edTRSAMT->Value(), "700.00");

  // Raising P-1 from 300.00 to 800, exactly its balance, is accepted. The total becomes 800.00 +
  // 400.00 = 1,200.00.
  EditRow(*w, 0, [](TPayAmtEditFrm& d) {
    d.edPAYAMT->SetValue("800");
    Press(d.btnOk);
  });
  EXPECT_EQ(w->edTRSAMT->Value(), "1,200.00");
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF000");
  const NVProperty header = bank.RequestRecord("NTFCTPAY", "NTFNTAPPX");
  EXPECT_EQ(FieldOf(header, "SELNBR"), "I0755002");
  // Account 76 is the account line of customer I0755002 in kImportAccounts.
  EXPECT_EQ(FieldOf(header, "BBKNBR"), "76");
  EXPECT_EQ(FieldOf(header, "RBCHID"), "RB0009");
  EXPECT_EQ(FieldOf(header, "TRSAMT"), "1200.00");
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTFCTPAY", "NTFCTPAYX"), "PAYAMT"), "800.00");
}

TEST_F(PaymentConfirm, ARefusedConfirmationKeepsTheWindowAsItWas) {
  // The failure is registered before opening, so the one confirmation request is refused.
  bank.Fail("NTFCTPAY", "ERR0001 limit frozen");
  auto w = Open();
  Query(*w, {0});
  Press(w->btnOk);
  // The request is sent once and not retried. The window, the business, the invoices, the total
  // and the OK button all stay as they were.
  EXPECT_EQ(bank.Requests("NTFCTPAY").size(), 1u);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->edCONNUM->Value(), "IF2026000001");
  EXPECT_EQ(w->lvInvoice->Count(), 1);
  EXPECT_EQ(w->edTRSAMT->Value(), "10,000.00");
  EXPECT_TRUE(w->btnOk->isEnabled());
}

}  // namespace
