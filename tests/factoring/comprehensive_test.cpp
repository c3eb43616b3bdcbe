// The comprehensive queries over the services' test double: the advanced query's states and
// conditions, and when "再经办(&M)" may reopen a business.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

#include "factoring/approval/tpaymentconfirmfrm.h"
#include "factoring/export/tinvoicetransferfrm.h"
#include "factoring/export/tlimitapplyfrm.h"
#include "factoring/query/comprehensive/comprehensivequeries.h"
#include "factoring/query/comprehensive/tadvinfoqryfrm.h"
#include "fakebank.h"
#include "formats/nvdate.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcheckbox.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlistview.h"
#include "qtenv.h"
#include "windowtest.h"

namespace {

using namespace windowtest;

// Each of the eight boxes adds its codes in a fixed order. Every box checked gives "AUTBNKNTEFIN"
// and "SRFDC". The first three boxes each add one code to the first string, and the last five each
// add one letter to the second, in the order S, R, F, D, C. Any of those five also adds "FIN" to
// the first string, but only once: boxes four, six and seven give "FIN" and "SFD".
TEST(AdvancedQueryStates, EachBoxAddsItsCodeInTheFixedOrder) {
  struct Case {
    factoring::TStateChoice choice;
    const char* autstr;
    const char* rtnstr;
  } cases[] = {
      {{true, true, true, true, true, true, true, true}, "AUTBNKNTEFIN", "SRFDC"},
      {{true, false, false, false, false, false, false, false}, "AUT", ""},
      {{false, false, false, false, false, false, false, true}, "FIN", "C"},
      {{false, false, false, false, false, false, false, false}, "", ""},
      {{false, true, true, false, false, false, false, false}, "BNKNTE", ""},
      {{false, false, false, true, false, true, true, false}, "FIN", "SFD"},
  };
  for (const Case& c : cases) {
    // Both strings start non-empty so that each case, including the one with no boxes checked,
    // shows that the old text is replaced and not appended to.
    NVString autstr = "old", rtnstr = "old";
    factoring::StateStrings(c.choice, autstr, rtnstr);
    EXPECT_EQ(autstr, c.autstr);
    EXPECT_EQ(rtnstr, c.rtnstr) << c.autstr;
  }
}

// Runs `fill` on the advanced query dialog that pressing `button` opens modally.
void WithDialog(QWidget* button, const std::function<void(TAdvInfoQryFrm&)>& fill) {
  WithModal<TAdvInfoQryFrm>(button, fill);
}

class Comprehensive : public ::testing::Test {
 protected:
  // The detail and history lookups answer with empty sections, so selecting a line loads nothing
  // and these tests see only the list and the buttons.
  void SetUp() override {
    bank.Answer("NTFCTQRY", "ntfctqry_states.txt");
    bank.AnswerText("NTFCTINF", "[NTFCTIF3Z]\r\n");
    bank.AnswerText("NTQBSHST", "[NTQBSHSTZ]\r\n");
  }
  TFakeBank bank;
};

TEST_F(Comprehensive, TheAdvancedQueryListsWithItsOwnConditionsAndStates) {
  auto w = Open<TExportQueryFrm>(bank);
  w->edYURREF->SetValue("OWN");
  bool opened = false;
  // The dialog opens with the server's date as its end and 99 days before it as its begin, and the
  // export side offers seven business types.
  WithDialog(w->btnAdvance, [&](TAdvInfoQryFrm& dialog) {
    opened = true;
    NVString today = w->Factoring().ServerDate();
    EXPECT_EQ(dialog.dtEndDate->Value(), today);
    EXPECT_EQ(dialog.dtBegDate->Value(), nvdate::AddDays(today, -99));
    EXPECT_EQ(dialog.cbxENTTYP->count(), 7);
    EXPECT_TRUE(dialog.cbxENTTYP->IndexStr("2"));
    dialog.edYURREF->SetValue("ADV");
    // Six boxes are cleared, so only the two left checked count: they send "FIN" and "FC",
    // following the fixed order traced in the first test.
    for (TNVCheckBox* box : {dialog.chkToAut, dialog.chkBankAccept, dialog.chkAutFinish, dialog.chkSuccess,
                             dialog.chkReject, dialog.chkExceed})
      box->setChecked(false);
    Press(dialog.btnOK);
  });
  ASSERT_TRUE(opened);
  NVProperty sent = bank.RequestRecord("NTFCTQRY", "NTFCTQRYY");
  const std::pair<const char*, const char*> expected[] = {{"YURREF", "ADV"}, {"ENTTYP", "2"}, {"AUTSTR", "FIN"},
                                                          {"RTNSTR", "FC"},  {"FCTTAG", "E"}, {"BUSCOD", "N33010"}};
  // The request carries the dialog's own reference, not the "OWN" typed in the window, and still
  // sends the export side and the business code.
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(sent, field), value) << field;
  // The dialog's conditions do not flow back into the window's own reference field.
  EXPECT_EQ(w->edYURREF->Value(), "OWN");
  EXPECT_EQ(w->lvLimit->Count(), 6);
}

// The import dialog offers two business types, and with every state box left at its default it
// sends the full state strings and the import side.
TEST_F(Comprehensive, TheImportAdvancedQueryOffersImportTypesAndSendsTheImportSide) {
  auto w = Open<TImportQueryFrm>(bank);
  WithDialog(w->btnAdvance, [&](TAdvInfoQryFrm& dialog) {
    EXPECT_EQ(dialog.cbxENTTYP->count(), 2);
    EXPECT_EQ(dialog.cbxENTTYP->KeyAt(1), "32");
    Press(dialog.btnOK);
  });
  NVProperty sent = bank.RequestRecord("NTFCTQRY", "NTFCTQRYY");
  EXPECT_EQ(FieldOf(sent, "FCTTAG"), "I");
  EXPECT_EQ(FieldOf(sent, "AUTSTR"), "AUTBNKNTEFIN");
  EXPECT_EQ(FieldOf(sent, "RTNSTR"), "SRFDC");
}

TEST_F(Comprehensive, ARefusedRangeKeepsTheDialogOpenAndCancellingSendsNothing) {
  auto w = Open<TExportQueryFrm>(bank);
  WithDialog(w->btnAdvance, [&](TAdvInfoQryFrm& dialog) {
    // The two dates are 100 days apart, one more than the default span, so OK is refused and the
    // dialog stays open, and the shown message carries the limit 100.
    dialog.dtBegDate->Set(NVString("20260101"));
    dialog.dtEndDate->Set(NVString("20260411"));
    Press(dialog.btnOK);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(bank.shown, std::vector<NVString>{"NVAC025  ;100"});
    Press(dialog.btnCancel);
  });
  // Cancelling after a refused OK sends no query at all.
  EXPECT_TRUE(bank.Requests("NTFCTQRY").empty());
}

// Reopening is offered only when exactly one business is selected and its state allows it; nothing
// is enabled before the first query.
TEST_F(Comprehensive, HandlingAgainIsOfferedOnlyForOneBusinessThatEndedWithoutSuccess) {
  auto w = Open<TExportQueryFrm>(bank);
  Press(w->btnQry);
  ASSERT_EQ(w->lvLimit->Count(), 6);
  EXPECT_FALSE(w->btnRehandle->isEnabled());
  // R1 failed, R2 succeeded, R3 pending, R4 a failed limit change, R5 cancelled, R6 expired.
  const bool exportEnabled[] = {true, false, false, false, true, true};
  for (int row = 0; row < 6; ++row) {
    SelectRows(w->lvLimit, {row});
    EXPECT_EQ(w->btnRehandle->isEnabled(), exportEnabled[row]) << row;
  }
  // Two lines that are each eligible on their own still disable the button.
  SelectRows(w->lvLimit, {0, 4});
  EXPECT_FALSE(w->btnRehandle->isEnabled());
  SelectRows(w->lvLimit, {0});
  // A new query clears the selection, so the button must go off even though a line was selected
  // before.
  Press(w->btnQry);
  EXPECT_FALSE(w->btnRehandle->isEnabled()) << "a new list has nothing selected";

  // The limit-change rule is the export side's.
  auto i = Open<TImportQueryFrm>(bank);
  Press(i->btnQry);
  // Line R4, a failed limit change, is refused on the export side but enabled on the import side.
  SelectRows(i->lvLimit, {3});
  EXPECT_TRUE(i->btnRehandle->isEnabled());
}

// The detail and its invoice rows load only while exactly one line is selected and are emptied
// again when the selection grows to two.
TEST_F(Comprehensive, TheDetailLoadedForTheSelectedBusinessIsKeptForHandlingItAgain) {
  bank.AnswerText("NTFCTINF",
                  "[NTFCTIF3Z]\r\nREQNBR=R1 ;CONNUM=EF2026000001 ;RBCHID=RB0001 ;TRSAMT=3000 ;CCYNBR=USD ;\r\n"
                  "[NTFCTIVCZ]\r\nIVCNBR=NEW-A-1 ;IVCAMT=1000 ;IVCCCY=USD ;\r\nIVCNBR=NEW-A-2 ;IVCAMT=2000 ;"
                  "IVCCCY=USD ;\r\n");
  auto w = Open<TExportQueryFrm>(bank);
  Press(w->btnQry);
  SelectRows(w->lvLimit, {0});  // R1, an invoice transfer
  EXPECT_EQ(FieldOf(w->LoadedDetail(), "RBCHID"), "RB0001");
  ASSERT_EQ(w->LoadedDetailRows().size(), 2u);
  EXPECT_EQ(FieldOf(w->LoadedDetailRows()[1], "IVCNBR"), "NEW-A-2");
  SelectRows(w->lvLimit, {0, 1});
  EXPECT_TRUE(w->LoadedDetail().empty());
  EXPECT_TRUE(w->LoadedDetailRows().empty());
}

// The application windows each type reopens.
TEST(RehandleTable, EveryTypeOfTheTableHasItsWindow) {
  using Side = TBaseQueryFrm::Side;
  // Each side and business type maps to the window class that reopens it; the size check below
  // makes these six the whole table.
  const std::tuple<Side, const char*, const char*> expected[] = {
      {Side::Export, "313", "TLimitApplyFrm"},  {Side::Export, "1", "TInvoiceTransferFrm"},
      {Side::Export, "2", "TFactFinancingFrm"}, {Side::Export, "18", "TCreditNoteApplyFrm"},
      {Side::Export, "22", "TIndirectPayFrm"},  {Side::Import, "32", "TPaymentConfirmFrm"}};
  EXPECT_EQ(factoring::RehandleTable().size(), std::size(expected));
  for (const auto& [side, type, window] : expected) {
    const factoring::TRehandleLine* line = factoring::FindRehandleLine(side, type);
    ASSERT_NE(line, nullptr) << type;
    EXPECT_STREQ(line->window, window);
    EXPECT_NE(line->open, nullptr) << window;
  }
  // Lookup is keyed by side as well as type, so a type absent on one side and one present only on
  // the other side both return null.
  EXPECT_EQ(factoring::FindRehandleLine(Side::Export, "318"), nullptr);
  EXPECT_EQ(factoring::FindRehandleLine(Side::Import, "1"), nullptr);
}

// A cancelled limit application reopens modally over the query, filled from its loaded detail;
// closing it leaves the list as it was.
TEST_F(Comprehensive, HandlingALimitApplicationAgainOpensItFilledFromItsDetail) {
  bank.Answer("NTFCTCTL", "ntfctctl.txt");
  bank.Answer("NTCUSACC", "ntcusacc.txt");
  // The branch list answers only a request whose first record has TABNAM set to SYBBKNBR.
  bank.AnswerWhen("NTDPTNBR", "TABNAM", "SYBBKNBR", "ntdptnbr_branches.txt");
  bank.AnswerText("NTFCTINF",
                  "[NTFCTIF1Z]\r\nREQNBR=R5 ;BUSMOD=EXP01 ;SELNBR=E0755001 ;BUYNAM=NORTHWIND TRADERS LTD ;"
                  "REQAMT=150000.00 ;INVCCY=32 ;TENWAY=O ;\r\n");
  auto w = Open<TExportQueryFrm>(bank);
  Press(w->btnQry);
  SelectRows(w->lvLimit, {4});  // R5, a cancelled limit application
  ASSERT_TRUE(w->btnRehandle->isEnabled());
  // The number of list queries is taken before the reopened window runs, so it can be compared
  // once the window closes.
  const size_t queries = bank.Requests("NTFCTQRY").size();
  bool opened = false;
  WithModal<TLimitApplyFrm>(w->btnRehandle, [&](TLimitApplyFrm& application) {
    opened = true;
    // The reopened application is filled from the loaded detail: buyer name, business mode and
    // seller number.
    EXPECT_TRUE(application.isModal());
    EXPECT_EQ(application.edBUYNAM->Value(), "NORTHWIND TRADERS LTD");
    EXPECT_EQ(application.cbxBUSMOD->GetKey(), "EXP01");
    EXPECT_EQ(application.cbxSELNBR->GetAnsiString(), "E0755001");
    Press(application.btnExit);
  });
  EXPECT_TRUE(opened);
  EXPECT_EQ(bank.Requests("NTFCTQRY").size(), queries) << "the list is not queried again";
  EXPECT_EQ(w->lvLimit->Count(), 6);
}

// A failed invoice transfer reopens with the invoices of its detail; an import payment
// confirmation with the business as listed and its invoices, the business fixed.
TEST_F(Comprehensive, HandlingInvoiceBusinessAgainOpensItsWindowWithItsInvoices) {
  bank.Answer("NTFCTCTL", "ntfctctl.txt");
  bank.AnswerText("NTFCTINF",
                  "[NTFCTIF3Z]\r\nREQNBR=R1 ;CONNUM=EF2026000001 ;RBCHID=RB0001 ;\r\n"
                  "[NTFCTIVCZ]\r\nIVCNBR=NEW-A-1 ;IVCAMT=1000.00 ;IVCCCY=USD ;\r\nIVCNBR=NEW-A-2 ;IVCAMT=2000.00 ;"
                  "IVCCCY=USD ;\r\n");
  auto w = Open<TExportQueryFrm>(bank);
  Press(w->btnQry);
  SelectRows(w->lvLimit, {0});  // R1, a failed invoice transfer
  bool opened = false;
  WithModal<TInvoiceTransferFrm>(w->btnRehandle, [&](TInvoiceTransferFrm& transfer) {
    opened = true;
    // The transfer window lists both invoices of the loaded detail.
    EXPECT_EQ(transfer.findChild<TNVListView*>("lvInvoice")->Count(), 2);
  });
  EXPECT_TRUE(opened);

  // The list answer is replaced with a single import payment confirmation, which then gets its own
  // detail with one invoice.
  bank.AnswerText("NTFCTQRY",
                  "[NTFCTQRYZ]\r\nBUSMOD=IMP01 ;CCYNBR=USD ;CONNUM=IF2026000001 ;ENTTYP=32 ;REQNBR=P1 ;REQSTA=FIN ;"
                  "RTNFLG=F ;SELNBR=I0755001 ;RBCHID=RB9005 ;TRSDAT=20261201 ;YURREF=PAY1 ;\r\n");
  bank.AnswerText(
      "NTFCTINF",
      "[NTFCTIF7Z]\r\nREQNBR=P1 ;CONNUM=IF2026000001 ;\r\n"
      "[NTFCTIVCZ]\r\nIVCNBR=INV-0001-001 ;IVCCCY=USD ;IVCAMT=5000.00 ;LEDAMT=4250.00 ;PAYAMT=1000.00 ;\r\n");
  auto i = Open<TImportQueryFrm>(bank);
  Press(i->btnQry);
  SelectRows(i->lvLimit, {0});
  ASSERT_TRUE(i->btnRehandle->isEnabled());
  opened = false;
  WithModal<TPaymentConfirmFrm>(i->btnRehandle, [&](TPaymentConfirmFrm& payment) {
    opened = true;
    // The contract and seller come from the business as listed, and the invoice list from its
    // detail.
    EXPECT_EQ(payment.edCONNUM->Value(), "IF2026000001");
    EXPECT_EQ(payment.cbxSELNBR->GetAnsiString(), "I0755001");
    EXPECT_EQ(payment.lvInvoice->Count(), 1);
  });
  EXPECT_TRUE(opened);
}

}  // namespace
