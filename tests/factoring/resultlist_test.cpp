// The result lists of the query windows as a user works with them, over the services' test
// double, the real file tool and the real print library (in its test mode): the count and
// "nothing found", Ctrl+C, the context menu, export to xlsx and csv read back with the file
// tool's reader, printing with the caption and the conditions, and sizes kept between sessions.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "factoring/common/services/tfiletool.h"
#include "factoring/common/windows/resultlistactions.h"
#include "factoring/query/detail/detailqueries.h"
#include "fakebank.h"
#include "libraryprinter.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlistview.h"
#include "qtenv.h"
#include "shell/catalogue/resourcecatalogue.h"
#include "shell/core/nvprintlib.h"

namespace {

namespace fs = std::filesystem;
using factoring::TResultListActions;

// Gives the GBK bytes of a UTF-8 literal by way of TFakeBank::Gbk.
NVString Gbk(const char* utf8) { return TFakeBank::Gbk(utf8); }

// The print and file libraries are loaded once per suite. Each test gets an empty directory, a
// registry file inside it, and a fake bank scripted with golden answers.
class ResultLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Loaded with RTLD_LOCAL, so their functions are reached only through dlsym. The print library
    // is switched to test mode before any test prints.
    print_ = dlopen(KX_BINARY_DIR "/lib/libnvprint.so", RTLD_NOW | RTLD_LOCAL);
    files_ = dlopen(KX_BINARY_DIR "/lib/libnvfiles.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(print_, nullptr) << dlerror();
    ASSERT_NE(files_, nullptr) << dlerror();
    reinterpret_cast<void (*)(int)>(dlsym(print_, "nvprint_set_test_mode"))(1);
  }

  void SetUp() override {
    // The name depends only on the process id, so every test reuses the same path. TearDown
    // removes it, so each test starts empty.
    dir_ = fs::temp_directory_path() / ("kx_resultlist_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    setenv("NELVAR_REGISTRY_FILE", (dir_ / "registry.ini").c_str(), 1);
    bank.Answer("NTFCTCTL", "ntfctctl.txt");
    bank.Answer("NTRCVINF", "ntrcvinf.txt");
    // Printing goes through the real library. pageDir ends in a slash.
    bank.printer = std::make_shared<LibraryPrinter>(print_);
    bank.pageDir = (dir_ / "Pages").string() + "/";
    bank.catalogue = &TResourceCatalogue::Instance();
  }
  void TearDown() override {
    unsetenv("NELVAR_REGISTRY_FILE");
    fs::remove_all(dir_);
  }

  // The window has no parent and uses the fake bank. The init event sets the flag once show() has
  // triggered initialisation, and the test waits up to 5 s for it.
  std::unique_ptr<TReceiveDetailQueryFrm> Open() {
    auto window = std::make_unique<TReceiveDetailQueryFrm>(nullptr, &bank);
    bool initialised = false;
    window->SetInitEvent([&](TTemplateFrm*) { initialised = true; });
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return initialised; }, 5000));
    return window;
  }

  // The window after a query that found the two receipts of the golden answer.
  std::unique_ptr<TReceiveDetailQueryFrm> Queried() {
    auto window = Open();
    // The range from 20251201 to 20260110 covers both receipts in the golden answer.
    window->dtSTADAT->Set(NVString("20251201"));
    window->dtENDDAT->Set(NVString("20260110"));
    QTest::mouseClick(window->btnQry, Qt::LeftButton);
    EXPECT_EQ(window->lvResult->Count(), 2);
    return window;
  }

  // Looks up the action set attached to the list. A missing one is reported as a non-fatal
  // failure.
  static TResultListActions& Actions(TNVListView* list) {
    TResultListActions* actions = TResultListActions::Of(list);
    EXPECT_NE(actions, nullptr);
    return *actions;
  }

  // Shared by all tests, so the libraries are loaded only once.
  static inline void* print_ = nullptr;
  static inline void* files_ = nullptr;
  fs::path dir_;
  TFakeBank bank;
};

TEST_F(ResultLists, TheCountShowsBelowTheListAndSaysWhenNothingWasFound) {
  auto w = Queried();
  QLabel* count = Actions(w->lvResult).CountLine();
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->objectName(), "lvResultCount");
  EXPECT_TRUE(count->isVisible());
  EXPECT_EQ(count->text(), QString::fromUtf8("共2笔记录"));
  // Status messages are recorded as a code followed by " ;"-separated arguments, here the row
  // count.
  EXPECT_EQ(bank.status.back(), "NVLS001 ;2");

  // An answer with only the section header gives zero rows and message NVLS002.
  bank.AnswerText("NTRCVINF", "[NTRCVINFZ]\r\n");
  QTest::mouseClick(w->btnQry, Qt::LeftButton);
  EXPECT_EQ(w->lvResult->Count(), 0);
  EXPECT_EQ(count->text(), QString::fromUtf8("没有找到符合条件的记录"));
  EXPECT_EQ(bank.status.back(), "NVLS002");

  // A refused query found nothing either way: the line does not claim a result.
  bank.Fail("NTRCVINF", "bank down");
  QTest::mouseClick(w->btnQry, Qt::LeftButton);
  EXPECT_EQ(count->text(), "");
}

TEST_F(ResultLists, CtrlCCopiesTheSelectedLinesAsShownSeparatedByTabs) {
  auto w = Queried();
  QApplication::clipboard()->setText("before");
  w->lvResult->setFocus();
  QTest::keyClick(w->lvResult, Qt::Key_C, Qt::ControlModifier);
  // With no selection the clipboard keeps its earlier text.
  EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing selected, nothing copied";

  w->lvResult->selectAll();
  QTest::keyClick(w->lvResult, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QApplication::clipboard()->text();
  // Each copied line ends in '\n', so two lines split into three parts, the last one empty.
  const QStringList lines = copied.split('\n');
  ASSERT_EQ(lines.size(), 3) << copied.toStdString();
  EXPECT_EQ(lines[2], "");
  const QStringList first = lines[0].split('\t');
  ASSERT_EQ(first.size(), w->lvResult->model()->columnCount());
  for (int column = 0; column < first.size(); ++column)
    EXPECT_EQ(first[column], w->lvResult->model()->index(0, column).data().toString()) << column;
  EXPECT_EQ(first[0], "EF2026000001");
  // Cells are copied as displayed, with thousands separators and two decimals.
  EXPECT_EQ(first[5], "2,500.50");
  EXPECT_EQ(first[10], QString::fromUtf8("部分收汇"));
  EXPECT_TRUE(lines[1].startsWith("EF2026000001\tTB000101\tACME TRADING INC.\tINV-0001-002\t"));
  EXPECT_EQ(bank.status.back(), "NVLS003 ;2");

  // Only the selected line.
  w->lvResult->clearSelection();
  w->lvResult->SetSelectedIndex(1);
  Actions(w->lvResult).Copy();
  EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 1);
  EXPECT_TRUE(QApplication::clipboard()->text().contains("INV-0001-002"))
      << QApplication::clipboard()->text().toStdString();
}

TEST_F(ResultLists, TheContextMenuOffersCopyExportAndPrintWhenTheyApply) {
  auto w = Open();
  std::unique_ptr<QMenu> menu(Actions(w->lvResult).NewMenu(w.get()));
  QStringList names;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) names << action->objectName();
  // Action names are compared in menu order, with separators ignored. With nothing listed, every
  // action is disabled.
  EXPECT_EQ(names, (QStringList{"acCopy", "acExport", "acPrint", "acPrintPdf"}));
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) {
      EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    }
  }

  QTest::mouseClick(w->btnQry, Qt::LeftButton);
  w->lvResult->SetSelectedIndex(0);
  // After a query and with a selection, every action is enabled.
  menu.reset(Actions(w->lvResult).NewMenu(w.get()));
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) {
      EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    }
  }
  EXPECT_EQ(menu->findChild<QAction*>("acCopy")->text(), QString::fromUtf8("复制(&C)"));

  // Choosing copy from the menu copies.
  QApplication::clipboard()->clear();
  menu->findChild<QAction*>("acCopy")->trigger();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("EF2026000001\t"));
}

TEST_F(ResultLists, ExportWritesXlsxAndCsvThatReadBackWithAmountsAndDates) {
  auto w = Queried();
  TFileTool tool(files_, nullptr);
  // Names each column the reader should take from the exported file, along with its heading.
  const NVString layout = Gbk(
      "CONNUM|保理业务编号|N,IVCNBR|发票号码|N,C_PAYAMT|收汇金额|N,IVCDAT|发票日期|N,RCVDAT|收汇日|N,EXTCOL|备注|Y");
  for (const char* name : {"receipts.xlsx", "receipts.csv"}) {
    SCOPED_TRACE(name);
    const NVString path = (dir_ / name).string();
    // Queues the path that the fake save dialog will return.
    bank.files.push_back(path);
    ASSERT_TRUE(Actions(w->lvResult).Export());
    EXPECT_TRUE(bank.fileDialogs.back().save);
    // NVLS004 carries the row count and the path written.
    EXPECT_EQ(bank.status.back(), "NVLS004 ;2 ;" + path);
    const TFileImport back = tool.Import(path, *TFileTool::KindOfPath(path), layout);
    ASSERT_TRUE(back.Ok()) << back.errors.front().MessageRequest();
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(FieldOf(back.rows[0], "CONNUM"), "EF2026000001");
    EXPECT_EQ(FieldOf(back.rows[0], "IVCNBR"), "INV-0001-001");
    EXPECT_EQ(FieldOf(back.rows[1], "IVCNBR"), "INV-0001-002");
    // Amounts read back as numbers, not as the list's text with its thousands separators.
    EXPECT_DOUBLE_EQ(std::stod(FieldOf(back.rows[0], "C_PAYAMT")), 2500.5);
    EXPECT_DOUBLE_EQ(std::stod(FieldOf(back.rows[1], "C_PAYAMT")), 7499.5);
    EXPECT_EQ(FieldOf(back.rows[0], "IVCDAT"), "20251215");
    EXPECT_EQ(FieldOf(back.rows[1], "RCVDAT"), "20260105");
    EXPECT_EQ(FieldOf(back.rows[0], "EXTCOL"), Gbk("部分收汇"));
  }
  // The suggestion is the caption with the day; a name without extension becomes an xlsx file.
  EXPECT_TRUE(bank.fileDialogs.back().name.ends_with(".xlsx"));
  bank.files.push_back((dir_ / "plain").string());
  ASSERT_TRUE(Actions(w->lvResult).Export());
  EXPECT_TRUE(fs::exists(dir_ / "plain.xlsx"));
}

TEST_F(ResultLists, ExportThatCannotHappenChangesNothing) {
  auto w = Open();
  // With an empty list, NVLS005 is shown and no file dialog opens.
  EXPECT_FALSE(Actions(w->lvResult).Export());
  EXPECT_EQ(bank.shown.back(), "NVLS005");
  EXPECT_TRUE(bank.fileDialogs.empty()) << "an empty list asks for no file";

  QTest::mouseClick(w->btnQry, Qt::LeftButton);
  // Nothing is queued, so the dialog returns no file and Export fails.
  EXPECT_FALSE(Actions(w->lvResult).Export()) << "dialog cancelled";
  const NVString xls = (dir_ / "receipts.xls").string();
  bank.files.push_back(xls);
  // A .xls path is refused with NVLS006 and nothing is written.
  EXPECT_FALSE(Actions(w->lvResult).Export());
  EXPECT_EQ(bank.shown.back(), "NVLS006 ;" + xls);
  EXPECT_FALSE(fs::exists(xls));
  // A directory that does not exist makes the file tool report an error starting with NVFT012.
  bank.files.push_back((dir_ / "missing" / "receipts.csv").string());
  EXPECT_FALSE(Actions(w->lvResult).Export());
  EXPECT_EQ(bank.shown.back().substr(0, 7), "NVFT012");
}

TEST_F(ResultLists, PrintingCarriesTheCaptionTheConditionsAndTheLines) {
  auto w = Queried();
  TResultListActions& actions = Actions(w->lvResult);
  // Each condition reads as a label, a colon and the value the window was queried with.
  const QStringList conditions = actions.Conditions();
  EXPECT_TRUE(conditions.contains(QString::fromUtf8("卖方客户号: E0755001 深圳华南进出口有限公司")))
      << conditions.join(" | ").toStdString();
  EXPECT_TRUE(conditions.contains(QString::fromUtf8("起始日期: 2025-12-01"))) << conditions.join(" | ").toStdString();

  using Count = int (*)();
  using Field = const char* (*)(int, const char*);
  // These functions read the print library's test-mode journal of print jobs by index.
  auto count = reinterpret_cast<Count>(dlsym(print_, "nvprint_journal_count"));
  auto field = reinterpret_cast<Field>(dlsym(print_, "nvprint_journal_field"));
  const int before = count();
  ASSERT_TRUE(actions.Print());
  ASSERT_EQ(count(), before + 1);
  // The new entry's index is the count taken before printing. Its kind must be print, with the
  // dialog shown.
  EXPECT_STREQ(field(before, "kind"), "print");
  EXPECT_STREQ(field(before, "dialog"), "1");

  const NVString pdf = (dir_ / "receipts.pdf").string();
  bank.files.push_back(pdf);
  ASSERT_TRUE(actions.PrintToPdf());
  EXPECT_EQ(bank.fileDialogs.back().filter, "PDF (*.pdf)");
  // The PDF's text must contain the window title, the conditions and a line's displayed amount.
  const std::string text = PdfText(pdf);
  for (const std::string& expected : {w->windowTitle().toStdString(), std::string("E0755001"),
                                      std::string("2025-12-01"), std::string("INV-0001-002"), std::string("7,499.50")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in\n" << text;
}

// A click on heading `column` of `list`.
void ClickHeading(TNVListView* list, int column) {
  // Clicks 4 px inside the section's left edge, halfway down the header, so the click lands on the
  // section and not on its border.
  QHeaderView* header = list->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

// Gives the displayed text of every row in one column, in view order.
QStringList Column(TNVListView* list, int column) {
  QStringList cells;
  for (int row = 0; row < list->model()->rowCount(); ++row)
    cells << list->model()->index(row, column).data().toString();
  return cells;
}

TEST_F(ResultLists, AHeadingClickSortsAmountsAsNumbersAndDatesAsDates) {
  bank.AnswerText("NTRCVINF",
                  "[NTRCVINFZ]\r\n"
                  "CONNUM=C1 ;IVCNBR=A ;IVCCCY=USD ;PAYAMT=900 ;IVCDAT=20251215 ;RCVDAT=20251230 ;LEDAMT=0 ;\r\n"
                  "CONNUM=C1 ;IVCNBR=B ;IVCCCY=USD ;PAYAMT=10000 ;IVCDAT=20250105 ;RCVDAT=20251230 ;LEDAMT=0 ;\r\n"
                  "CONNUM=C1 ;IVCNBR=C ;IVCCCY=USD ;PAYAMT=2500.5 ;IVCDAT=20260101 ;RCVDAT=20251230 ;LEDAMT=0 ;\r\n"
                  "CONNUM=C1 ;IVCNBR=D ;IVCCCY=USD ;PAYAMT=-50 ;IVCDAT=20251215 ;RCVDAT=20251230 ;LEDAMT=0 ;\r\n");
  auto w = Open();
  QTest::mouseClick(w->btnQry, Qt::LeftButton);
  TNVListView* list = w->lvResult;
  ASSERT_EQ(list->Count(), 4);
  // Indices follow the window's field list: IVCNBR is 3, C_PAYAMT is 5 and IVCDAT is 6.
  constexpr int kInvoice = 3, kAmount = 5, kDate = 6;
  // Dates show as the pickers show them; until a click the lines keep the bank's order.
  EXPECT_EQ(Column(list, kDate), (QStringList{"2025-12-15", "2025-01-05", "2026-01-01", "2025-12-15"}));
  EXPECT_EQ(Column(list, kInvoice), (QStringList{"A", "B", "C", "D"}));

  list->SetSelectedIndex(2);  // C
  // Worked order: ascending amounts give -50 (D), 900 (A), 2500.5 (C) and 10000 (B). A text sort
  // would instead put "10,000.00" before "2,500.50".
  ClickHeading(list, kAmount);
  EXPECT_EQ(Column(list, kAmount), (QStringList{"-50.00", "900.00", "2,500.50", "10,000.00"}));
  NVProperty selected;
  ASSERT_TRUE(list->GetSelected(selected, ""));
  EXPECT_EQ(FieldOf(selected, "IVCNBR"), "C") << "the selection stays with its line";
  // A second click on the same heading reverses the order to descending.
  ClickHeading(list, kAmount);
  EXPECT_EQ(Column(list, kInvoice), (QStringList{"B", "C", "A", "D"}));

  // Another column starts ascending; equal dates keep the order they had.
  ClickHeading(list, kDate);
  // Dates ascend as B (20250105), A and D (both 20251215), then C (20260101). A stays before D
  // because it came first in the descending order.
  EXPECT_EQ(Column(list, kInvoice), (QStringList{"B", "A", "D", "C"}));

  // What is read back, copied and exported follows the order shown.
  NVPropertyVector rows;
  list->Get(rows, "", false);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(FieldOf(rows[0], "IVCNBR"), "B");
  EXPECT_EQ(FieldOf(Actions(list).Records()[3], "IVCNBR"), "C");
  list->selectAll();
  // TRXNBR and BUYNAM are absent from this answer, so their cells copy as empty fields.
  EXPECT_TRUE(Actions(list).SelectedText().startsWith("C1\t\t\tB\t"));

  // A new query's lines come in the order chosen.
  QTest::mouseClick(w->btnQry, Qt::LeftButton);
  EXPECT_EQ(Column(list, kInvoice), (QStringList{"B", "A", "D", "C"}));
}

}  // namespace
