// The invoice transfer and its invoice dialog over the services' test double: the limit query,
// the list's rules, the due date, imports with every row error listed, the available amount,
// and the request field by field.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "factoring/export/tinvoiceeditfrm.h"
#include "factoring/export/tinvoicetransferfrm.h"
#include "factoring/query/pickers/tqrylistbeforefrm.h"
#include "fakebank.h"
#include "invoicewindowtest.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "qtenv.h"

namespace {

using invoicetest::Gbk;
using invoicetest::Press;

class InvoiceTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test body, so these canned answers are already registered when Open
    // builds the window over `bank`. Without the NTIVCTRS answer, btnOk could not reach the
    // NVIF000 that the submission tests expect.
    bank.Answer("NTFCTCTL", "ntfctctl.txt");
    bank.Answer("NTCONLT1", "ntconlt1.txt");
    bank.Answer("NTIVCTRS", "ntrtnfctz.txt");
    // The process id in the folder name keeps parallel test processes from writing into or
    // deleting each other's files. TearDown removes the whole folder, including saved and imported
    // files.
    dir_ = std::filesystem::temp_directory_path() / ("kx_invoices_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Opens with no stored invoices and an empty business, so the window starts unbound. ShowAndWait
  // returns only once the deferred initialisation flag is set, and the tests drive the window
  // after that.
  std::unique_ptr<TInvoiceTransferFrm> Open() {
    auto w = std::make_unique<TInvoiceTransferFrm>(nullptr, NVPropertyVector{}, NVProperty{}, &bank);
    invoicetest::ShowAndWait(*w);
    return w;
  }

  // Mode EXP01, customer E0755001, limit `row` of the picker (0: EF2026000001, USD, 320,000.00
  // available).
  void Bind(TInvoiceTransferFrm& w, int row = 0) {
    // An ASSERT inside this void helper returns only from Bind, not from the test, so a failed
    // bind lets the caller's later checks run and fail too.
    ASSERT_TRUE(w.cbxBUSMOD->IndexStr("EXP01"));
    // The picker opens modally while btnQry's handler waits for it. WhenShown must therefore be
    // registered before the press; its timer then finds the picker, selects the row and presses
    // btnSelect.
    invoicetest::WhenShown<TQryListBeforeFrm>([row](TQryListBeforeFrm& picker) {
      invoicetest::SelectRows(picker.lvBusiness, {row});
      Press(picker.btnSelect);
    });
    Press(w.btnQry);
    // Row 0 is expected to bind EF2026000001 and any other row EF2026000002.
    ASSERT_EQ(w.edCONNUM->Value(), row == 0 ? "EF2026000001" : "EF2026000002");
  }

  // Adds one invoice through the dialog, as a user types it.
  static void Add(TInvoiceTransferFrm& w, const char* number, const char* amount, const char* date = "20260110") {
    // Payment basis 1 with a 30-day term gives each added invoice a due date from its invoice
    // date. For example, the default 20260110 gives 20260209, the date the submission test reads
    // back.
    invoicetest::WhenShown<TInvoiceEditFrm>([=](TInvoiceEditFrm& d) {
      d.edIVCNBR->SetValue(number);
      d.edIVCAMT->SetValue(amount);
      d.cbXPAYFAG->IndexStr("1", false);
      d.edIVCDAT->SetValue(date);
      d.edPTENOR->SetValue("30");
      Press(d.btnOk);
      // If OK leaves the dialog open because the window refused the invoice (a duplicate, or a
      // 101st), Cancel closes it. That lets btnAdd's modal wait return, and the refusal stays
      // readable in bank.shown.
      if (d.isVisible()) Press(d.btnCancel);
    });
    Press(w.btnAdd);
  }

  std::string File(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    // Binary mode writes the bytes exactly as given, so the header and row layout reach the import
    // unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // A csv of `count` good invoices in USD, numbered from 1.
  static std::string Csv(int count, const std::string& extra = {}) {
    // The header counts as row 1 and the good rows follow from row 2. Csv(10, extra) therefore
    // puts extra's first line at row 12, which the bad-import test's row numbers rely on. The
    // amount is quoted because it contains a thousands separator.
    std::string text = "发票号码,币种,金额,帐期计算依据,发票日,提单日,其他日期,到期日\n";
    for (int i = 1; i <= count; ++i) text += "INV-" + std::to_string(i) + ",USD,\"1,000.50\",1,20260110,,,20260209\n";
    return text + extra;
  }

  // Returns the last message the window showed through the bank, or an empty string when nothing
  // was shown.
  NVString Shown() const { return bank.shown.empty() ? NVString() : bank.shown.back(); }

  TFakeBank bank;
  std::filesystem::path dir_;
};

TEST_F(InvoiceTransfer, TheQueryBindsTheLimitAndShowsWhatIsAvailable) {
  auto w = Open();
  EXPECT_EQ(w->objectName(), "TInvoiceTransferFrm");
  // Before a limit is bound, none of the list's buttons can be used.
  for (auto* button : {w->btnAdd, w->btnModify, w->btnDelete, w->btnLoad}) EXPECT_FALSE(button->isEnabled());
  Press(w->btnQry);
  EXPECT_EQ(Shown(), "NVIF001") << "no customer yet";

  Bind(*w);
  EXPECT_EQ(bank.RequestRecord("NTCONLT1", "NTCONLSTX"),
            (NVProperty{{"CUSCOD", "E0755001"}, {"ENTTYP", "1"}, {"FCTTAG", "EF"}}));
  EXPECT_EQ(w->edCCYNBR->Value(), "USD");
  EXPECT_EQ(w->edOPPNAM->Value(), "ACME TRADING INC.");
  EXPECT_EQ(w->edIMPNAM->Value(), "FIRST FACTORS LLC");
  EXPECT_EQ(w->edBUSDSC->Value(), Gbk("双保理"));
  for (auto* button : {w->btnAdd, w->btnModify, w->btnDelete, w->btnLoad}) EXPECT_TRUE(button->isEnabled());
  // Num and lbAvailable hold a message code followed by " ;"-separated arguments rather than
  // display text. Here those are the invoice count 0, then the limit's available amount and what
  // remains after the listed invoices.
  EXPECT_EQ(w->Num->Get(), "NVIF009 ;0");
  EXPECT_EQ(w->lbAvailable->Get(), "NVIF051 ;USD 320,000.00 ;USD 320,000.00");

  Add(*w, "INV-1", "1,000.50");
  // The remainder falls by each added amount: 320,000.00 - 1,000.50 = 318,999.50. The first figure
  // stays the limit's own.
  EXPECT_EQ(w->lbAvailable->Get(), "NVIF051 ;USD 320,000.00 ;USD 318,999.50");
  // Sum's text has no " ;" between the code and its argument, unlike Num and lbAvailable.
  EXPECT_EQ(w->Sum->Get(), "NVIF010USD 1,000.50");
}

TEST_F(InvoiceTransfer, TheDialogComputesTheDueDateFromARealDateOnly) {
  auto w = Open();
  Bind(*w);
  TInvoiceEditFrm d(w.get(), {{"IVCCCY", "USD"}}, TInvoiceEditFrm::kAdd, &bank);
  invoicetest::ShowAndWait(d);
  // A new invoice starts dated on the server's date.
  EXPECT_EQ(d.edIVCDAT->Value(), d.Factoring().ServerDate());
  ASSERT_TRUE(d.cbXPAYFAG->IndexStr("1", false));
  d.edIVCDAT->SetValue("20201230");
  d.edPTENOR->SetValue("3");
  // 20201230 plus 3 days crosses the year end (31, 1, 2) and gives 20210102.
  EXPECT_EQ(d.edDUEDAT->Value(), "20210102");
  d.edIVCDAT->SetValue("20210230");
  // The edit keeps the impossible date and the due date is cleared, not rolled into March.
  EXPECT_EQ(d.edDUEDAT->Value(), "") << "30 February gives no due date";

  // Basis 3 counts from the other date, so both the other date's edit and its picker button are
  // enabled.
  ASSERT_TRUE(d.cbXPAYFAG->IndexStr("3", false));
  EXPECT_TRUE(d.edOTHDAT->isEnabled());
  EXPECT_TRUE(d.btnOTHDAT->isEnabled());
  // bank.dates holds the date the picker returns when btnOTHDAT is pressed.
  bank.dates.push_back("20240228");
  Press(d.btnOTHDAT);
  EXPECT_EQ(d.edOTHDAT->Value(), "20240228");
  // With the term still 3, 20240228 passes 29 February: 29, 1, 2 gives 20240302.
  EXPECT_EQ(d.edDUEDAT->Value(), "20240302") << "a leap year";

  // Back to the invoice date: the other date is cleared at OK.
  ASSERT_TRUE(d.cbXPAYFAG->IndexStr("1", false));
  EXPECT_FALSE(d.edOTHDAT->isEnabled());
  d.edIVCDAT->SetValue("20201230");
  d.edIVCNBR->SetValue("INV-9");
  d.edIVCAMT->SetValue("10.00");
  Press(d.btnOk);
  EXPECT_EQ(FieldOf(d.Record(), "OTHDAT"), "");
  // Back on basis 1, the due date is recomputed from the invoice date 20201230, giving the same
  // 20210102 as before.
  EXPECT_EQ(FieldOf(d.Record(), "DUEDAT"), "20210102");
  EXPECT_EQ(FieldOf(d.Record(), "PAYFAG"), "1");
  EXPECT_EQ(FieldOf(d.Record(), "IVCAMT"), "10.00");
}

TEST_F(InvoiceTransfer, AModifiedInvoiceWithoutTermShowsTheDaysToItsDueDate) {
  auto w = Open();
  const NVProperty invoice{{"IVCNBR", "A1"},       {"IVCAMT", "5.00"},     {"PAYFAG", "2"},  {"IVCDAT", "20260101"},
                           {"BASDAT", "20260105"}, {"DUEDAT", "20260304"}, {"IVCCCY", "USD"}};
  TInvoiceEditFrm d(w.get(), invoice, TInvoiceEditFrm::kModify, &bank);
  invoicetest::ShowAndWait(d);
  // With basis 2 and no term given, the term is counted from BASDAT, not IVCDAT. From 20260105 to
  // 20260304 that is 26 + 28 + 4 = 58 days, whereas counting from 20260101 would give 62.
  EXPECT_EQ(d.edPTENOR->Value(), "58");
  EXPECT_EQ(d.edDUEDAT->Value(), "20260304");
}

TEST_F(InvoiceTransfer, TheListRefusesADuplicateAndTheHundredAndFirstInvoice) {
  auto w = Open();
  Bind(*w);
  Add(*w, "INV-1", "10.00");
  // The same number is refused even with a different amount; the message names the number.
  Add(*w, "INV-1", "20.00");
  EXPECT_EQ(Shown(), "NVIF002 ;INV-1");
  EXPECT_EQ(w->Invoices().size(), 1u);

  // bank.files holds the path the file dialog returns for the next btnLoad or btnSave.
  bank.files.push_back(File("ninetynine.csv", Csv(99)));
  Press(w->btnLoad);
  ASSERT_EQ(w->Invoices().size(), 99u) << "the import replaces the list, INV-1 included";
  Add(*w, "INV-100", "1.00");
  EXPECT_EQ(w->Invoices().size(), 100u);
  // 100 invoices is the cap: INV-100 fills the list, and INV-101 is refused with the list view
  // still in step at 100 lines.
  Add(*w, "INV-101", "1.00");
  EXPECT_EQ(Shown(), "NVIF013");
  EXPECT_EQ(w->Invoices().size(), 100u);
  EXPECT_EQ(w->lvInvoice->Count(), 100);
}

TEST_F(InvoiceTransfer, ModifyAndDeleteNeedOneRowAndDeletingAsksFirst) {
  auto w = Open();
  Bind(*w);
  Add(*w, "INV-1", "10.00");
  Add(*w, "INV-2", "20.00");
  invoicetest::SelectRows(w->lvInvoice, {0, 1});
  Press(w->btnDelete);
  EXPECT_TRUE(bank.questions.empty()) << "two rows: nothing happens";

  invoicetest::SelectRows(w->lvInvoice, {1});
  // bank.answers holds the reply to the next question asked; false declines the deletion.
  bank.answers.push_back(false);
  Press(w->btnDelete);
  EXPECT_EQ(bank.questions.size(), 1u);
  EXPECT_EQ(w->Invoices().size(), 2u) << "No keeps the row";
  bank.answers.push_back(true);
  Press(w->btnDelete);
  ASSERT_EQ(w->Invoices().size(), 1u);
  EXPECT_EQ(FieldOf(w->Invoices()[0], "IVCNBR"), "INV-1");

  invoicetest::SelectRows(w->lvInvoice, {0});
  invoicetest::WhenShown<TInvoiceEditFrm>([](TInvoiceEditFrm& d) {
    EXPECT_EQ(d.edIVCNBR->Value(), "INV-1");
    d.edIVCAMT->SetValue("15.00");
    Press(d.btnOk);
  });
  Press(w->btnModify);
  EXPECT_EQ(FieldOf(w->Invoices()[0], "IVCAMT"), "15.00");
  // Modify rewrites both the stored record and the second column of its list line.
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 0)[1], "15.00");
}

TEST_F(InvoiceTransfer, AnImportListsEveryBadRowAndChangesNothing) {
  auto w = Open();
  Bind(*w);
  Add(*w, "KEPT", "10.00");
  // The good rows are INV-1 to INV-10, so INV-3 in row 14 repeats one of them. All three bad rows
  // must be reported together rather than stopping at the first.
  const std::string bad =
      "X2,USD,5.00,2,20260110,,,20260209\n"      // row 12: basis 2 without bill-of-lading date
      "X3,USD,5.00,1,20260110,,,20260231\n"      // row 13: due date 31 February (the file tool's)
      "INV-3,USD,5.00,1,20260110,,,20260209\n";  // row 14: INV-3 again
  bank.files.push_back(File("bad.csv", Csv(10, bad)));
  Press(w->btnLoad);
  ASSERT_GE(bank.shown.size(), 2u);
  // The full list of row errors is the second-to-last message shown. Its arguments carry the error
  // count 3 and each row's own error.
  const NVString list = bank.shown[bank.shown.size() - 2];
  // Row 13's entry is matched only by its row number and the argument after it.
  for (const char* expected : {"NVIF052 ;3", "NVIF032 ;12", " ;13 ;H ;", "NVIF006 ;INV-3"})
    EXPECT_NE(list.find(expected), NVString::npos) << expected << " in " << list;
  EXPECT_EQ(Shown(), "NVIF032 ;12") << "then the first failure";
  // A failed import leaves the existing list untouched, unlike a good import, which replaces it.
  ASSERT_EQ(w->Invoices().size(), 1u);
  EXPECT_EQ(FieldOf(w->Invoices()[0], "IVCNBR"), "KEPT");

  // 101 rows exceed the 100-invoice cap and get the same refusal as adding a 101st invoice by
  // hand.
  bank.files.push_back(File("many.csv", Csv(101)));
  Press(w->btnLoad);
  EXPECT_EQ(Shown(), "NVIF013");
  // An EUR row under the bound USD limit refuses the whole file.
  bank.files.push_back(File("euro.csv", Csv(1, "E1,EUR,5.00,1,20260110,,,20260209\n")));
  Press(w->btnLoad);
  EXPECT_EQ(Shown(), "NVIF005");
  bank.files.push_back(File("german.csv", Csv(1, "G1,USD,\"19.234,56\",1,20260110,,,20260209\n")));
  Press(w->btnLoad);
  EXPECT_EQ(Shown().substr(0, 4), "NVFT") << "a locale amount is an error of its row, never 19";
  // After four failed imports the list still holds only KEPT.
  EXPECT_EQ(w->Invoices().size(), 1u);
}

TEST_F(InvoiceTransfer, TheSubmissionSendsTheTotalWithSixDecimalsAndTheRows) {
  auto w = Open();
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF007");
  Bind(*w);
  Add(*w, "INV-1", "100.10");
  Add(*w, "INV-2", "200.20");
  const NVString reference = w->edYURREF->Value();
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF000");
  const NVProperty header = bank.RequestRecord("NTIVCTRS", "NTFNTAPPX");
  // TRSAMT is 100.10 + 200.20 = 300.30, written with six decimals and no separators. The other
  // header fields come from the bound limit, the window's fields and the bank's canned answers.
  const std::pair<const char*, NVString> expected[] = {
      {"TRSAMT", "300.300000"}, {"CONNUM", "EF2026000001"}, {"BUSMOD", "EXP01"},   {"RBCHID", "RB0001"},
      {"BBKNBR", "75"},         {"SELNBR", "E0755001"},     {"YURREF", reference}, {"CCYNBR", "USD"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(header, field), value) << field;
  // Index 1 picks the second NTIVCDTAX record, since each invoice goes as its own record in list
  // order.
  const NVProperty second = bank.RequestRecord("NTIVCTRS", "NTIVCDTAX", 1);
  EXPECT_EQ(FieldOf(second, "IVCNBR"), "INV-2");
  EXPECT_EQ(FieldOf(second, "IVCAMT"), "200.20");
  EXPECT_EQ(FieldOf(second, "IVCCCY"), "USD");
  // 20260110 plus Add's 30-day term gives 20260209.
  EXPECT_EQ(FieldOf(second, "DUEDAT"), "20260209");
}

TEST_F(InvoiceTransfer, MoreThanTheLimitHasLeftIsRefusedBeforeSending) {
  auto w = Open();
  Bind(*w);
  Add(*w, "BIG", "320,000.01");
  // 320,000.00 - 320,000.01 = -0.01: the add itself is accepted and the label shows the negative
  // remainder.
  EXPECT_NE(w->lbAvailable->Get().find("USD -0.01"), NVString::npos) << w->lbAvailable->Get();
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF053 ;USD 320,000.01 ;USD 320,000.00");
  // The over-limit check runs before any NTIVCTRS request is made.
  EXPECT_TRUE(bank.Requests("NTIVCTRS").empty());
}

TEST_F(InvoiceTransfer, ASavedListImportsAgain) {
  auto w = Open();
  Bind(*w);
  Add(*w, "INV-1", "1,234.50");
  Add(*w, "INV-2", "0.50");
  const std::string path = (dir_ / "saved.xlsx").string();
  // The same path is queued once for btnSave's dialog and again for btnLoad's dialog.
  bank.files.push_back(path);
  Press(w->btnSave);
  ASSERT_TRUE(std::filesystem::exists(path));
  Press(w->btnClear);
  EXPECT_TRUE(w->Invoices().empty());
  bank.files.push_back(path);
  Press(w->btnLoad);
  ASSERT_EQ(w->Invoices().size(), 2u) << (bank.shown.empty() ? "" : bank.shown.back());
  // The amount saved as 1,234.50 comes back from the file without its separator.
  EXPECT_EQ(FieldOf(w->Invoices()[0], "IVCAMT"), "1234.50");
  EXPECT_EQ(FieldOf(w->Invoices()[1], "PAYFAG"), "1");
}

TEST_F(InvoiceTransfer, TheDraftKeepsTheLimitAndTheInvoices) {
  {
    auto w = Open();
    Bind(*w);
    Add(*w, "INV-1", "10.00");
    Add(*w, "INV-2", "20.00");
    EXPECT_TRUE(bank.drafts.empty()) << "written a moment later";
  }  // the window goes: its draft is written
  ASSERT_EQ(bank.drafts.count("TInvoiceTransferFrm"), 1u);
  auto w = Open();
  // pnlDraft exists only when the window restored a draft.
  ASSERT_NE(w->pnlDraft, nullptr);
  EXPECT_TRUE(w->pnlDraft->isVisible());
  EXPECT_EQ(w->edCONNUM->Value(), "EF2026000001");
  EXPECT_EQ(w->cbxFCTVAL->GetAnsiString(), "E0755001");
  ASSERT_EQ(w->Invoices().size(), 2u);
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 1)[0], "INV-2");
  // The restored limit re-enables the list buttons without a new query.
  EXPECT_TRUE(w->btnAdd->isEnabled());
  Press(w->btnOk);
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTIVCTRS", "NTFNTAPPX"), "RBCHID"), "RB0001") << "the restored limit's";

  EXPECT_EQ(Shown(), "NVIF000");
  EXPECT_TRUE(bank.drafts.empty()) << "a submission the bank took leaves no draft";
}

TEST_F(InvoiceTransfer, AStoredTransferOpensBoundToItsLimit) {
  const NVProperty business{{"BUSMOD", "EXP01"},        {"SELNBR", "E0755001"}, {"CONNUM", "EF2026000002"},
                            {"CCYNBR", "EUR"},          {"RBCHID", "RB0002"},   {"OPPNAM", "MUELLER HANDELS GMBH"},
                            {"YURREF", "OLD0000000001"}};
  const NVPropertyVector invoices{{{"IVCNBR", "E-1"},
                                   {"IVCAMT", "1500.00"},
                                   {"PAYFAG", "1"},
                                   {"IVCDAT", "20260110"},
                                   {"DUEDAT", "20260209"},
                                   {"PTENOR", "30"},
                                   {"IVCCCY", "EUR"}}};
  // Passing stored invoices and a business opens the window already bound, so the query and
  // customer controls are locked.
  auto w = std::make_unique<TInvoiceTransferFrm>(nullptr, invoices, business, &bank);
  invoicetest::ShowAndWait(*w);
  EXPECT_FALSE(w->btnQry->isEnabled());
  EXPECT_FALSE(w->cbxFCTVAL->isEnabled());
  EXPECT_TRUE(w->btnAdd->isEnabled());
  EXPECT_EQ(w->edCONNUM->Value(), "EF2026000002");
  EXPECT_NE(w->edYURREF->Value(), "OLD0000000001") << "sent again under a fresh reference";
  // The list line shows the amount with separators, basis 1 by its label, and the dates with
  // dashes.
  EXPECT_EQ(invoicetest::Line(w->lvInvoice, 0),
            (std::vector<std::string>{"E-1", "1,500.00", "发票日", "2026-01-10", "", "", "2026-02-09"}));
  Press(w->btnOk);
  EXPECT_EQ(Shown(), "NVIF000");
  const NVProperty header = bank.RequestRecord("NTIVCTRS", "NTFNTAPPX");
  EXPECT_EQ(FieldOf(header, "RBCHID"), "RB0002");
  // 1500.00 is sent as 1500.000000.
  EXPECT_EQ(FieldOf(header, "TRSAMT"), "1500.000000");
  EXPECT_TRUE(bank.drafts.empty()) << "a stored business keeps no draft";
}

}  // namespace
