/*
 * Exercises the nv widget controls inside the QApplication that the included test environment
 * creates: edits, memos, combo boxes, list views, check boxes, date pickers, the scroll box and
 * the browser. Values go in and come out as GBK byte strings, built from UTF-8 literals by Gbk,
 * while shown text is compared as QString, so the tests check both what a control displays and
 * what it yields. Two tests switch NVText's global charset or its GB/Big5 tables, and they restore
 * GBK with no tables before ending so that other tests see the default.
 */
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#ifdef QT_PRINTSUPPORT_LIB
#include <QPrinter>
#endif

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbrowser.h"
#include "nvcomponents/tnvcheckbox.h"
#include "nvcomponents/tnvcheckreporter.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlistview.h"
#include "nvcomponents/tnvmemo.h"
#include "qtenv.h"

namespace {

// Keeps expectations readable: the UTF-8 literal becomes the GBK bytes that a control holds as its
// value.
std::string Gbk(const char* utf8) { return NVText::FromUtf8(utf8, NVText::kGbk); }

// Binds the rules to field "F". Setting required makes allowEmpty false, and a maxLength of 0 sets
// no limit, as the value "x" passing under Rules(true, 0, Any) in the binding test shows.
NVFieldRules Rules(bool required, int maxLength, NVTextType type) {
  NVFieldRules r;
  r.field = "F";
  r.ctrlName = Gbk("业务参考号");
  r.allowEmpty = !required;
  r.maxLength = maxLength;
  r.type = type;
  return r;
}

// A window that records the failures its controls report.
class ReportingPanel : public QWidget, public TNVCheckReporter {
 public:
  // Each report keeps the failing control and the request text, from which NVCheckCode takes the
  // code; controls parented to this panel report here.
  void ReportCheckFailure(QWidget* control, const NVString& request) override {
    reports.emplace_back(control, request);
  }
  std::vector<std::pair<QWidget*, NVString>> reports;
};

}  // namespace

TEST(TNVEditTest, CurrencyShowsGroupingAndYieldsTheShownText) {
  TNVEdit edit;
  edit.SetTextType(NVTextType::Currency);
  edit.SetValue("1234567.5");
  EXPECT_EQ(edit.Value(), "1,234,567.50");
  EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
  edit.setText("88");
  // Reformatting runs on editingFinished, which is emitted here directly: 88 becomes 88.00.
  emit edit.editingFinished();
  EXPECT_EQ(edit.text(), "88.00");
  // Text that is not an amount is left as typed and yielded as it stands, so only Check refuses
  // it.
  edit.setText("8a");
  emit edit.editingFinished();
  EXPECT_EQ(edit.Value(), "8a");
  edit.SetCtrlName(Gbk("申请额度"));
  EXPECT_FALSE(edit.Check(false));
}

TEST(TNVDataBindingTest, FailureIsReportedAtTheControlWhichGetsTheFocus) {
  ReportingPanel panel;
  auto* first = new TNVEdit(&panel);
  auto* second = new TNVEdit(&panel);
  auto* layout = new QVBoxLayout(&panel);
  layout->addWidget(first);
  layout->addWidget(second);
  second->SetRules(Rules(true, 0, NVTextType::Any));
  panel.show();
  panel.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  // Focus starts on the first edit, so the second edit having focus afterwards shows that Check
  // moved focus there on failure.
  first->setFocus();

  EXPECT_FALSE(second->Check());
  ASSERT_EQ(panel.reports.size(), 1u);
  EXPECT_EQ(panel.reports[0].first, second);
  EXPECT_EQ(std::string(NVCheckCode(panel.reports[0].second)), "NVCC001");
  EXPECT_TRUE(second->hasFocus());

  second->setEnabled(false);
  // A disabled control passes Check and adds no report, even though it is empty and required.
  EXPECT_TRUE(second->Check());
  EXPECT_EQ(panel.reports.size(), 1u);

  second->setEnabled(true);
  second->SetValue("x");
  EXPECT_TRUE(second->Check());
  NVProperty record;
  second->Get(record);
  EXPECT_EQ(record.at("F"), "x");
}

TEST(TNVDataBindingTest, SetTakesOnlyFieldsTheRecordHolds) {
  TNVEdit edit;
  edit.SetField("YURREF");
  edit.SetValue("old");
  // A record without the bound field leaves the value alone rather than clearing it.
  edit.Set(NVProperty{{"OTHER", "x"}});
  EXPECT_EQ(edit.Value(), "old");
  edit.Set(NVProperty{{"YURREF", "new"}});
  EXPECT_EQ(edit.Value(), "new");
  TNVEdit unbound;
  NVProperty record;
  unbound.Get(record);
  EXPECT_TRUE(record.empty());
}

TEST(TNVComboBoxExTest, CodeTableShowsCodeTextAndFindsKeys) {
  TNVComboBoxEx box;
  NVProperty table{{"Y", Gbk("是")}, {"N", Gbk("否")}};
  // Items show key-text and come in key order, N at 0 and Y at 1, with nothing chosen yet.
  box.Init(table, false);
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(box.itemText(0), QString::fromUtf8("N-否"));
  EXPECT_EQ(box.FindKeyIndex("Y"), 1);
  EXPECT_EQ(box.FindKeyIndex("Q"), -1);
  EXPECT_TRUE(box.IndexStr("Y", true));
  EXPECT_EQ(box.GetKey(), "Y");
  EXPECT_EQ(box.GetAnsiString(), "Y-" + Gbk("是"));
  EXPECT_EQ(box.Value(), box.GetAnsiString());
  // An unknown key with the second argument false keeps the current choice; with true it clears
  // the choice.
  EXPECT_FALSE(box.IndexStr("Q", false));
  EXPECT_EQ(box.GetKey(), "Y");
  EXPECT_FALSE(box.IndexStr("Q", true));
  EXPECT_EQ(box.GetKey(), "");

  // The true flag adds a leading item with an empty key, which IndexFirst selects and which yields
  // an empty string.
  box.Init(table, true);
  EXPECT_EQ(box.count(), 3);
  EXPECT_EQ(box.FindKeyIndex(""), 0);
  box.IndexFirst();
  EXPECT_EQ(box.GetAnsiString(), "");
}

TEST(TNVComboBoxExTest, RowsWithKeysAndYieldKey) {
  TNVComboBoxEx box;
  NVPropertyVector rows{{{"MNUCOD", "0101"}, {"MNUNAM", Gbk("深圳分行")}}, {{"MNUCOD", "0102"}, {"MNUNAM", "B"}}};
  box.InitEx(rows, "MNUCOD", "MNUNAM");
  box.IndexFirst();
  EXPECT_EQ(box.GetAnsiString(), Gbk("深圳分行"));
  EXPECT_EQ(box.GetKey(), "0101");
  box.SetYieldKey(true);
  EXPECT_EQ(box.Value(), "0101");
  box.SetValue("0102");
  EXPECT_EQ(box.GetAnsiString(), "B");

  // Built from the key column alone, the items show the codes, so SetAnsiString finds 0102 at
  // index 1, and an unknown code clears the choice.
  box.Init(rows, "MNUCOD");
  box.SetYieldKey(false);
  box.SetAnsiString("0102");
  EXPECT_EQ(box.currentIndex(), 1);
  box.SetAnsiString("0999");
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(box.Value(), "");
  box.setEditable(true);
  box.SetAnsiString(Gbk("德国"));
  EXPECT_EQ(box.GetAnsiString(), Gbk("德国"));
  EXPECT_EQ(box.currentIndex(), -1);
}

// Under traditional Chinese the bank's GBK texts show in Big5 and read back unchanged; an
// interface text (the catalogue's "all" choice, Big5) sits beside them as its own kind.
TEST(TNVComboBoxExTest, BankTextsAndInterfaceTextsUnderTraditionalChinese) {
  NVText::SetCharset(NVText::kBig5);
  TNVComboBoxEx box;
  NVPropertyVector rows{{{"KEY", "01"}, {"TEXT", Gbk("华南贸易")}}, {{"KEY", "02"}, {"TEXT", "USD"}}};
  box.InitEx(rows, "KEY", "TEXT");
  box.IndexStr("02");
  const std::string all = NVText::FromUtf8("全部", NVText::kBig5);
  box.InsertText(0, "", all);
  EXPECT_EQ(box.GetKey(), "02");  // the chosen item stays chosen
  // The inserted interface text is read as Big5, while the bank texts beside it are read as GBK.
  EXPECT_EQ(box.itemText(0), QString::fromUtf8("全部"));
  box.IndexFirst();
  EXPECT_EQ(box.GetAnsiString(), all);
  EXPECT_TRUE(box.IndexStr("01"));
  EXPECT_EQ(box.GetAnsiString(), Gbk("华南贸易"));
  // Matching is done on the GBK bank bytes, so the same text chooses item 01.
  box.SetAnsiString(Gbk("华南贸易"));
  EXPECT_EQ(box.GetKey(), "01");

  TNVEdit edit;
  edit.SetValue(Gbk("华南贸易"));
  EXPECT_EQ(edit.Value(), Gbk("华南贸易"));
  NVText::SetCharset(NVText::kGbk);
}

TEST(TNVListViewTest, LinesKeepWholeRecords) {
  TNVListView list;
  NVPropertyVector rows;
  for (int i = 0; i < 5; ++i)
    rows.push_back({{"TRXNBR", std::to_string(i)},
                    {"BUSCOD", "N33010"},
                    {"HIDDEN", "h" + std::to_string(i)},
                    {"C_STATUS", Gbk("等待审批")}});
  // The column list tolerates blanks around names and a trailing separator. Only the three named
  // fields become columns, while HIDDEN travels with each record.
  list.Add(rows, "TRXNBR; C_STATUS;BUSCOD; ");
  ASSERT_EQ(list.Count(), 5);
  ASSERT_EQ(list.model()->columnCount(), 3);
  EXPECT_EQ(list.model()->headerData(1, Qt::Horizontal).toString(), "C_STATUS");
  EXPECT_EQ(list.model()->index(2, 1).data().toString(), QString::fromUtf8("等待审批"));
  // With fewer captions than columns, only the first header changes and the rest keep their field
  // names.
  list.SetColumnCaptions({QString::fromUtf8("流水号")});
  EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("流水号"));
  EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal).toString(), "BUSCOD");

  NVPropertyVector back;
  // With false, every line is returned, each as the whole record given to Add, HIDDEN included.
  EXPECT_EQ(list.Get(back, "TRXNBR", false), 5);
  EXPECT_EQ(back, rows);

  NVProperty one;
  EXPECT_FALSE(list.GetSelected(one, "TRXNBR"));
  EXPECT_FALSE(list.Get(one, "TRXNBR", 5));
  list.SetSelectedIndex(3);
  ASSERT_TRUE(list.GetSelected(one, "TRXNBR"));
  EXPECT_EQ(one.at("HIDDEN"), "h3");
  one["C_STATUS"] = "OK";
  // Writing the changed record back updates the shown cell, and the untouched HIDDEN value
  // remains.
  ASSERT_TRUE(list.SetSelected(one, "TRXNBR"));
  EXPECT_EQ(list.model()->index(3, 1).data().toString(), "OK");
  list.Get(one, "TRXNBR", 3);
  EXPECT_EQ(one.at("HIDDEN"), "h3");

  list.Add(NVProperty{{"TRXNBR", "9"}}, "TRXNBR; C_STATUS; BUSCOD");
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.model()->index(5, 1).data().toString(), "");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(TNVListViewTest, MarkedLinesAreCheckedOrSelected) {
  TNVListView list;
  NVPropertyVector rows;
  for (int i = 0; i < 4; ++i) rows.push_back({{"N", std::to_string(i)}});
  list.Add(rows, "N");
  list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  NVPropertyVector marked;
  // Marked lines come back in line order, 0 before 2, whatever order they were selected in.
  EXPECT_EQ(list.Get(marked, "N", true), 2);
  EXPECT_EQ(marked[0].at("N"), "0");
  EXPECT_EQ(marked[1].at("N"), "2");

  list.SetCheckBoxes(true);
  EXPECT_TRUE(list.model()->setData(list.model()->index(3, 0), Qt::Checked, Qt::CheckStateRole));
  marked.clear();
  EXPECT_EQ(list.Get(marked, "N", true), 1);
  EXPECT_EQ(marked[0].at("N"), "3");
  EXPECT_EQ(list.model()->index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(TNVListViewTest, HomeEndAndTabSelectWholeLines) {
  QWidget window;
  auto* before = new QLineEdit(&window);
  auto* list = new TNVListView(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(before);
  layout->addWidget(list);
  NVPropertyVector rows;
  for (int i = 0; i < 5; ++i) rows.push_back({{"N", std::to_string(i)}});
  list->Add(rows, "N");
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(list->hasFocus());
  EXPECT_EQ(list->SelectedIndex(), 0);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int line;
  } cases[] = {{Qt::Key_End, Qt::NoModifier, 4},
               {Qt::Key_Home, Qt::NoModifier, 0},
               {Qt::Key_End, Qt::ControlModifier, 4},
               {Qt::Key_Home, Qt::ControlModifier, 0}};
  for (const Case& c : cases) {
    // Home and End, with or without Ctrl, each leave exactly one whole line selected.
    QTest::keyClick(list, c.key, c.modifiers);
    EXPECT_EQ(list->SelectedIndex(), c.line);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
  }
}

// Bank data in a list are GBK in every language: under 950 a cell shows through the GB->Big5
// table, and a date column shows YYYY-MM-DD.
TEST(TNVListViewTest, CellsShowBankDataThroughTheTableUnder950) {
  // Stand-in table: 业 (D2B5) -> 業 (B77E).
  auto gbToBig5 = [](std::string_view gbk) {
    std::string out(gbk);
    // Each replacement keeps the length, so the search resumes two bytes on, past the pair just
    // written.
    for (size_t at = out.find("\xD2\xB5"); at != std::string::npos; at = out.find("\xD2\xB5", at + 2))
      out.replace(at, 2, "\xB7\x7E");
    return out;
  };
  NVText::SetGbBig5(gbToBig5, [](std::string_view big5) { return std::string(big5); });
  NVText::SetCharset(NVText::kBig5);
  TNVListView list;
  // Column 1 shows a YYYYMMDD value as YYYY-MM-DD, e.g. 20261213 as 2026-12-13.
  list.SetColumnKind(1, TNVRecordModel::ColumnKind::Date);
  list.Add(NVProperty{{"NAME", Gbk("业") + " ACME"}, {"DAT", "20261213"}}, "NAME; DAT");
  EXPECT_EQ(list.model()->index(0, 0).data().toString(), QString::fromUtf8("業 ACME"));
  EXPECT_EQ(list.model()->index(0, 1).data().toString(), "2026-12-13");
  NVText::SetCharset(NVText::kGbk);
  NVText::SetGbBig5(nullptr, nullptr);
  // With GBK back and the tables cleared, the same cell now shows the GBK reading. Display
  // conversion therefore happens each time the cell is read, not when the line is added.
  EXPECT_EQ(list.model()->index(0, 0).data().toString(), QString::fromUtf8("业 ACME"));
}

TEST(TNVRecordModelTest, ParseColumns) {
  EXPECT_EQ(TNVRecordModel::ParseColumns("A; B;C; "), (NVStringVector{"A", "B", "C"}));
  EXPECT_EQ(TNVRecordModel::ParseColumns(""), NVStringVector{});
  EXPECT_EQ(TNVRecordModel::ParseColumns(";;X"), NVStringVector{"X"});
}

// " ;" or a line-break token cannot be typed or pasted into an edit or a memo.
TEST(TNVEditTest, TheFieldSeparatorAndLineBreakTokensCannotBeTyped) {
  TNVEdit edit;
  QTest::keyClicks(&edit, "x ;BBKNBR=99");
  // Typing the space and then the semicolon drops the semicolon, leaving "x BBKNBR=99".
  EXPECT_EQ(edit.text(), "x BBKNBR=99");
  edit.clear();
  QTest::keyClicks(&edit, "a<+Rx7Ytsc/>b");
  // The keystroke that would complete the token is refused, so only its closing > is lost.
  EXPECT_EQ(edit.text(), "a<+Rx7Ytsc/b");
  edit.clear();
  QTest::keyClicks(&edit, "a;b c; d");
  EXPECT_EQ(edit.text(), "a;b c; d");

  TNVMemo memo;
  QTest::keyClicks(&memo, "x ;y");
  EXPECT_EQ(memo.toPlainText(), "x y");
  QTest::keyClicks(&memo, "<+Nx7Ytsc/>z");
  // In the memo the finished token vanishes whole, unlike the edit, which refused only its last
  // key.
  EXPECT_EQ(memo.toPlainText(), "x yz");
  memo.insertPlainText("1 ;2 ;3");  // as a paste does
  EXPECT_EQ(memo.toPlainText(), "x yz1 2 3");
  // Each " ;" is removed from the pasted text and the cursor ends after it: "x yz1 2 3" is nine
  // characters.
  EXPECT_EQ(memo.textCursor().position(), 9);
}

TEST(SimpleControlsTest, MemoCheckBoxAndDatePicker) {
  TNVMemo memo;
  memo.SetField("COMENT");
  memo.SetValue("a\r\nb");
  EXPECT_EQ(memo.toPlainText(), "a\nb");
  EXPECT_EQ(memo.Value(), "a\r\nb");
  memo.SetMaxLength(3);
  // The limit applies to the yielded value: a CR LF b is four bytes, over 3, though the screen
  // shows three characters.
  EXPECT_FALSE(memo.Check(false));

  TNVCheckBox box;
  box.SetField("FLAG");
  box.SetValues("Y", "N");
  NVProperty record;
  box.Get(record);
  EXPECT_EQ(record.at("FLAG"), "N");
  box.Set(NVProperty{{"FLAG", "Y"}});
  EXPECT_TRUE(box.isChecked());

  TNVDateTimePicker date;
  date.SetField("STADAT");
  EXPECT_TRUE(date.Set(NVString("20210203")));
  EXPECT_TRUE(date.Set(NVString("2021-02-04")));
  // February 30 is refused, and the previous date, 2021-02-04, stays.
  EXPECT_FALSE(date.Set(NVString("20210230")));
  date.Get(record);
  EXPECT_EQ(record.at("STADAT"), "20210204");
  date.Set(NVProperty{{"STADAT", "19991231"}});
  EXPECT_EQ(date.Value(), "19991231");
}

TEST(ContainersTest, ScrollBoxMovesTwentyPixelsPerWheelTurn) {
  TNVScrollBox box;
  auto* inner = new QWidget;
  inner->setMinimumHeight(2000);
  box.setWidget(inner);
  box.resize(200, 200);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // The range must exceed 40 so that a 20-pixel step is not cut short by the maximum.
  ASSERT_GT(box.verticalScrollBar()->maximum(), 40);
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(box.viewport(), &down);
  EXPECT_EQ(box.verticalScrollBar()->value(), 20);
  QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(box.viewport(), &up);
  // Two notches up from 20 stop at 0 rather than going below the range.
  QApplication::sendEvent(box.viewport(), &up);
  EXPECT_EQ(box.verticalScrollBar()->value(), 0);
}

TEST(TNVBrowserTest, LoadsAPageInTheCurrentCharsetAndPrintsIt) {
  QTemporaryDir dir;
  QString page = dir.filePath("notice.html");
  QFile file(page);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  std::string html = "<html><body><h1>" + Gbk("保理通知书") + "</h1><p>TRXNBR 0001</p></body></html>";
  file.write(html.data(), static_cast<qint64>(html.size()));
  file.close();

  TNVBrowser browser;
  EXPECT_FALSE(browser.LoadFile(NVText::FromQt(dir.filePath("missing.html"))));
  ASSERT_TRUE(browser.LoadFile(NVText::FromQt(page)));
  // The GBK page is decoded in the current charset, which is GBK here, so the heading reads back
  // correctly.
  EXPECT_TRUE(browser.toPlainText().contains(QString::fromUtf8("保理通知书")));
#ifdef QT_PRINTSUPPORT_LIB
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  QString pdf = dir.filePath("notice.pdf");
  printer.setOutputFileName(pdf);
  browser.SetPageTexts("Nelvar", "&p/&P");
  browser.Render(&printer);
  EXPECT_GT(QFileInfo(pdf).size(), 0);
#endif
}
