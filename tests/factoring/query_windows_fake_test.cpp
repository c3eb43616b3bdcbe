// The query windows over the services' test double: each opens, loads its conditions, sends the
// conditions a user set and shows the bank's records in the right columns. No client, no bank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <memory>

#include "factoring/common/windows/queryprogress.h"
#include "factoring/common/windows/tbaseequeryfrm.h"
#include "factoring/query/detail/detailqueries.h"
#include "factoring/query/detail/tqueryassociatedlimitfrm.h"
#include "factoring/query/detail/treceivableaccountqueryfrm.h"
#include "fakebank.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "qtenv.h"
#include "shell/framework/basetemplatefrm.h"

namespace {

// Shortens the test double's GBK conversion for expected texts and captions.
NVString Gbk(const char* utf8) { return TFakeBank::Gbk(utf8); }

// What the list shows in line `row`, cell by cell, as the user reads it.
std::vector<std::string> Line(TNVListView* list, int row) {
  // Reads the display text through the model, so cells compare in their formatted form.
  std::vector<std::string> cells;
  for (int column = 0; column < list->model()->columnCount(); ++column)
    cells.push_back(list->model()->index(row, column).data().toString().toStdString());
  return cells;
}

// Returns the horizontal header captions in column order.
std::vector<std::string> Captions(TNVListView* list) {
  std::vector<std::string> captions;
  for (int column = 0; column < list->model()->columnCount(); ++column)
    captions.push_back(list->model()->headerData(column, Qt::Horizontal).toString().toStdString());
  return captions;
}

// Shows the window and waits until its deferred initialisation has run.
template <class Window>
std::unique_ptr<Window> Open(TFakeBank& bank) {
  // The window is built with no owner and with the test double as its services.
  auto window = std::make_unique<Window>(nullptr, &bank);
  bool initialised = false;
  // The hook is set before show(), so the deferred initialisation cannot run unobserved. After
  // 5000 ms the wait gives up with a failed expectation and still returns the window.
  window->SetInitEvent([&](TTemplateFrm*) { initialised = true; });
  window->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return initialised; }, 5000));
  return window;
}

// A left click at the widget's centre, as a user would press it.
void Press(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

class DetailQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    // All windows of this fixture load their accounts from this one answer.
    bank.Answer("NTFCTCTL", "ntfctctl.txt");
    bank.serverTimeDifference = 0;
  }
  TFakeBank bank;
};

TEST_F(DetailQueries, ExportWindowSendsItsConditionsAndShowsEveryColumn) {
  bank.Answer("NTRCVINF", "ntrcvinf.txt");
  auto w = Open<TReceiveDetailQueryFrm>(bank);
  // What the user types goes to the first condition.
  w->activateWindow();
  // The focus is checked only once the window is active, since QApplication reports a focus widget
  // only for the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  EXPECT_EQ(QApplication::focusWidget(), w->cbxFCTVAL);
  EXPECT_EQ(w->cbxFCTVAL->GetKey(), "E0755001");
  EXPECT_EQ(w->edFCTNAM->Value(), Gbk("深圳华南进出口有限公司"));
  // The currency is chosen by its key, which is sent as IVCCCY.
  ASSERT_TRUE(w->cbxIVCCCY->IndexStr("32"));
  // In this window NVEdit1 is the buyer name condition, sent as BUYNAM.
  w->NVEdit1->SetValue("ACME");
  w->dtSTADAT->Set(NVString("20251201"));
  w->dtENDDAT->Set(NVString("20260110"));
  Press(w->btnQry);

  NVProperty sent = bank.RequestRecord("NTRCVINF", "NTFTSQRYX");
  const std::pair<const char*, const char*> expected[] = {
      {"SELNBR", "E0755001"}, {"BUYNAM", "ACME"}, {"IVCCCY", "32"}, {"STADAT", "20251201"}, {"ENDDAT", "20260110"}};
  // Each mismatch names its field in the failure message.
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(sent, field), value) << field;
  // The account's name is sent as well, in GBK.
  EXPECT_EQ(FieldOf(sent, "FCTNAM"), Gbk("深圳华南进出口有限公司"));

  EXPECT_EQ(Captions(w->lvResult),
            (std::vector<std::string>{"保理业务编号", "保理业务批次号", "买方名称", "发票号码", "发票币种", "收汇金额",
                                      "发票日期", "收汇日", "发票到期日", "发票余额", "备注"}));
  ASSERT_EQ(w->lvResult->Count(), 2);
  EXPECT_EQ(Line(w->lvResult, 0),
            (std::vector<std::string>{"EF2026000001", "TB000101", "ACME TRADING INC.", "INV-0001-001", "USD",
                                      "2,500.50", "2025-12-15", "2025-12-30", "2026-03-15", "10,000.00", "部分收汇"}));
  // On the second line the collected amount and a zero balance both show two decimals.
  EXPECT_EQ(Line(w->lvResult, 1)[5], "7,499.50");
  EXPECT_EQ(Line(w->lvResult, 1)[9], "0.00");
}

TEST_F(DetailQueries, ImportWindowTakesTheBuyersAccountAndSendsAllCurrenciesEmpty) {
  bank.Answer("NTIVCIFB", "ntivcifb.txt");
  auto w = Open<TQryReceivableDetailFrm>(bank);
  EXPECT_EQ(w->cbxFCTVAL->GetKey(), "I0755001");
  // In this window the same NVEdit1 carries the seller name, sent as SELNAM.
  w->NVEdit1->SetValue("SAKURA");
  Press(w->btnQry);
  NVProperty sent = bank.RequestRecord("NTIVCIFB", "NTFTBQRYX");
  // The account goes out as BUYNBR, and no SELNBR is sent at all.
  EXPECT_EQ(FieldOf(sent, "BUYNBR"), "I0755001");
  EXPECT_EQ(FieldOf(sent, "SELNAM"), "SAKURA");
  EXPECT_FALSE(sent.contains("SELNBR"));
  // "All currencies" still sends the IVCCCY field, but empty rather than omitted.
  ASSERT_TRUE(sent.contains("IVCCCY"));
  EXPECT_EQ(FieldOf(sent, "IVCCCY"), "");
  ASSERT_EQ(w->lvResult->Count(), 1);
  // JPY amounts appear without decimals.
  EXPECT_EQ(Line(w->lvResult, 0),
            (std::vector<std::string>{"IF2026000001", "TI000201", "SAKURA SHOJI K.K.", "JP-7001", "JPY", "800,000",
                                      "650,000", "2025-12-01", "2025-12-03", "2026-03-01"}));
}

TEST_F(DetailQueries, ChangingTheAccountChangesTheNameShownAndSent) {
  bank.Answer("NTRCVINF", "ntrcvinf.txt");
  auto w = Open<TReceiveDetailQueryFrm>(bank);
  // Choosing another account refreshes the name at once, and both go out with the next query.
  ASSERT_TRUE(w->cbxFCTVAL->IndexStr("E0755002"));
  EXPECT_EQ(w->edFCTNAM->Value(), Gbk("华南贸易(香港)有限公司 HUANAN TRADING HK"));
  Press(w->btnQry);
  NVProperty sent = bank.RequestRecord("NTRCVINF", "NTFTSQRYX");
  EXPECT_EQ(FieldOf(sent, "SELNBR"), "E0755002");
  EXPECT_EQ(FieldOf(sent, "FCTNAM"), Gbk("华南贸易(香港)有限公司 HUANAN TRADING HK"));
}

TEST_F(DetailQueries, RefusedRangesAndFailedQueriesLeaveTheListEmpty) {
  bank.Answer("NTRCVINF", "ntrcvinf.txt");
  auto w = Open<TReceiveDetailQueryFrm>(bank);
  // The default range is the last 30 days up to the bank's date.
  EXPECT_EQ(w->dtENDDAT->Value(), w->Factoring().ServerDate());
  struct Case {
    const char* begin;
    const char* end;
    const char* message;  // empty: sent
  } cases[] = {{"20260101", "20260411", "NVAC025  ;100"},
               {"20260101", "20260410", ""},
               {"20260102", "20260101", "NVAC022"},
               {"20260101", "20260101", ""}};
  for (const Case& c : cases) {
    // Whether a case was sent is judged by the request count growing, since a refused range sends
    // nothing.
    size_t sentBefore = bank.Requests("NTRCVINF").size();
    bank.shown.clear();
    w->dtSTADAT->Set(NVString(c.begin));
    w->dtENDDAT->Set(NVString(c.end));
    Press(w->btnQry);
    bool sent = bank.Requests("NTRCVINF").size() > sentBefore;
    EXPECT_EQ(sent, *c.message == '\0') << c.begin << "-" << c.end;
    if (*c.message != '\0') {
      EXPECT_EQ(bank.shown, std::vector<NVString>{c.message});
    }
    // A refused range also empties the list. A sent one shows the answer's two lines.
    EXPECT_EQ(w->lvResult->Count(), sent ? 2 : 0);
  }
  // A failing service shows its text through shown and leaves the list empty.
  bank.Fail("NTRCVINF", "FSFD001 The bank is closed");
  bank.shown.clear();
  Press(w->btnQry);
  EXPECT_EQ(w->lvResult->Count(), 0);
  EXPECT_EQ(bank.shown, std::vector<NVString>{"FSFD001 The bank is closed"});
}

// A page of the receipts query: `count` lines numbered from `first`, and the continuation when
// more pages follow.
std::string ReceiptsPage(int first, int count, bool more) {
  // Every line carries PAYAMT=1 and the invoice number P-i. The final order can then be checked by
  // number.
  std::string page = "[NTRCVINFZ]\r\n";
  for (int i = first; i < first + count; ++i)
    page += "CONNUM=EF2026000001 ;IVCCCY=USD ;IVCNBR=P-" + std::to_string(i) + " ;PAYAMT=1 ;\r\n";
  // A page with more to come appends DALCOD=Y and a continuation record whose POS is the page's
  // first number.
  if (more)
    page += "[CLTDALCOD]\r\nDALCOD=Y ;\r\n[NTFTSQRYX]\r\nSELNBR=E0755001 ;POS=" + std::to_string(first) + " ;\r\n";
  return page;
}

TEST_F(DetailQueries, LongQueriesCountTheirPagesAndEscStopsThemLeavingTheListAsItWas) {
  // A single page with no continuation, to fill the list before the paged queries.
  bank.AnswerText("NTRCVINF", ReceiptsPage(1, 2, false));
  auto w = Open<TReceiveDetailQueryFrm>(bank);
  Press(w->btnQry);
  ASSERT_EQ(w->lvResult->Count(), 2);

  // Four pages of three: the status line counts the first page that announces another, then
  // at most every TQueryProgress::kRefreshMs. Pages slower than that are each counted; pages
  // faster than that may skip counts, but never show them out of order.
  const std::vector<NVString> everyCount{"NVFR044  ;0 ;0", "NVFR044  ;1 ;3", "NVFR044  ;2 ;6", "NVFR044  ;3 ;9", "",
                                         "NVLS001 ;12"};
  // The same four pages run twice: once with every page after the first delayed, and once at full
  // speed.
  for (bool slowPages : {true, false}) {
    SCOPED_TRACE(slowPages ? "slow pages" : "fast pages");
    bank.AnswerPages("NTRCVINF", {ReceiptsPage(1, 3, true), ReceiptsPage(4, 3, true), ReceiptsPage(7, 3, true),
                                  ReceiptsPage(10, 3, false)});
    // Busy-waits, for every page but the first, until more than kRefreshMs has passed. Each of
    // those pages therefore arrives after a refresh is due.
    bank.beforePage = [slowPages](int page) {
      if (!slowPages || page == 1) return;
      QElapsedTimer pageTime;
      pageTime.start();
      while (pageTime.elapsed() <= TQueryProgress::kRefreshMs) QThread::msleep(10);
    };
    bank.status.clear();
    Press(w->btnQry);
    EXPECT_EQ(w->lvResult->Count(), 12);
    EXPECT_TRUE(bank.shown.empty());
    if (slowPages) {
      // With slow pages, every count must appear in full and in order.
      EXPECT_EQ(bank.status, everyCount);
      continue;
    }
    // With fast pages, the first two and the last two statuses are fixed. The walk below checks
    // the rest as an ordered subsequence of everyCount.
    ASSERT_GE(bank.status.size(), 4u);
    EXPECT_EQ(std::vector<NVString>(bank.status.begin(), bank.status.begin() + 2),
              std::vector<NVString>(everyCount.begin(), everyCount.begin() + 2));
    EXPECT_EQ(std::vector<NVString>(bank.status.end() - 2, bank.status.end()),
              std::vector<NVString>(everyCount.end() - 2, everyCount.end()));
    auto next = everyCount.begin();
    // Each status is searched for from the previous match onward. An unknown or earlier status
    // moves next to the end, and it stays there.
    for (const NVString& status : bank.status) next = std::find(next, everyCount.end(), status);
    EXPECT_NE(next, everyCount.end()) << "a count out of order or unknown";
  }

  // While the window waits for the third page the user presses Esc: no further page is asked
  // for, nothing is shown as an error and the twelve lines come back.
  std::vector<int> served;
  bool clickedAway = false;
  // The pages served are recorded to prove that none was asked for after the stop.
  bank.beforePage = [&](int page) {
    served.push_back(page);
    if (page != 3) return;
    EXPECT_EQ(w->lvResult->Count(), 0);             // a new query empties the list first
    QTest::mouseClick(w->btnExit, Qt::LeftButton);  // held back while the window waits
    // Records whether the window is still visible right after the exit click.
    clickedAway = w->isVisible();
    QTest::keyClick(w->lvResult, Qt::Key_Escape);
  };
  bank.status.clear();
  Press(w->btnQry);
  // Only pages 1 to 3 are served. The stop is reported on the status line, not as an error, and
  // the twelve lines of the previous query are restored, the last being P-12.
  EXPECT_EQ(served, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(clickedAway);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(bank.shown.empty());
  ASSERT_FALSE(bank.status.empty());
  EXPECT_EQ(bank.status.back(), "NVCM010 " + Gbk("查询已停止"));
  ASSERT_EQ(w->lvResult->Count(), 12);
  EXPECT_EQ(Line(w->lvResult, 11)[3], "P-12");

  // The stop control stops as Esc does.
  served.clear();
  bank.beforePage = [&](int page) {
    served.push_back(page);
    // A press on the query button while page 2 is being served.
    if (page == 2) QTest::mousePress(w->btnQry, Qt::LeftButton);
  };
  Press(w->btnQry);
  EXPECT_EQ(served, (std::vector<int>{1, 2}));
  EXPECT_EQ(w->lvResult->Count(), 12);
}

TEST_F(DetailQueries, ReceivablesAreTotalledPerCurrency) {
  bank.Answer("NTIVCINF", "ntivcinf.txt");
  auto w = Open<TReceivableAccountQueryFrm>(bank);
  Press(w->btnQry);
  ASSERT_EQ(w->lvResult->Count(), 3);
  // Count and sums go to two labels: 3 records, with one total per currency in the order the
  // totals appear.
  EXPECT_EQ(w->Num->text().toStdString(), "NVIF003  ;3");
  EXPECT_EQ(w->Sum->text().toStdString(), "NVIF010USD 20,000.00; EUR 30,000.00");
  // An empty answer for the chosen currency gives a count of 0 and a single sum of 0.00.
  bank.AnswerText("NTIVCINF", "[NTIVCIFSZ]\r\n");
  ASSERT_TRUE(w->cbxIVCCCY->IndexStr("32"));
  Press(w->btnQry);
  EXPECT_EQ(w->Num->text().toStdString(), "NVIF003  ;0");
  EXPECT_EQ(w->Sum->text().toStdString(), "NVIF010USD 0.00");
}

TEST_F(DetailQueries, AssociatedLimitsWithoutAnApprovedAmountShowBlankAmounts) {
  bank.Answer("NTQRYFCT", "ntqryfct.txt");
  auto w = Open<TQueryAssociatedLimitFrm>(bank);
  EXPECT_EQ(w->cbxFCTVAL->GetKey(), "E0755001");
  Press(w->btnQry);
  NVProperty sent = bank.RequestRecord("NTQRYFCT", "NTQRYFCTX");
  EXPECT_EQ(FieldOf(sent, "SELNBR"), "E0755001");
  ASSERT_EQ(w->lvLimit->Count(), 2);
  EXPECT_EQ(Line(w->lvLimit, 0),
            (std::vector<std::string>{"EF2026000001", "双保理", "深圳华南进出口有限公司", "ACME TRADING INC.",
                                      "FIRST FACTORS LLC", "USD", "2026-01-01", "2026-12-31", "500,000.00",
                                      "320,000.00", "有效"}));
  // A limit without an approved amount shows blanks, not 0.00, in both amount columns. Its state
  // is still shown.
  EXPECT_EQ(Line(w->lvLimit, 1)[8], "");
  EXPECT_EQ(Line(w->lvLimit, 1)[9], "");
  EXPECT_EQ(Line(w->lvLimit, 1)[10], "冻结");
}

// At the width a 1280 or 1366 pixel screen leaves the window, the category and the names give
// way so that the amounts and the state are in view without scrolling sideways; a wider window
// gives them their room back. Narrowed widths are the list's own, never recorded as the user's.
TEST_F(DetailQueries, AssociatedLimitsFitTheWindowByNarrowingTheNames) {
  bank.Answer("NTQRYFCT", "ntqryfct.txt");
  auto w = Open<TQueryAssociatedLimitFrm>(bank);
  TNVListView* list = w->lvLimit;
  // The width each column's content asks for, read through the base view class.
  auto contentWidth = [list](int column) { return static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column); };
  // 1000 pixels is the narrow case the comment above describes.
  w->resize(1000, 600);
  Press(w->btnQry);
  ASSERT_EQ(list->Count(), 2);
  auto columnsFit = [&] {
    int total = 0;
    for (int column = 0; column < list->model()->columnCount(); ++column) total += list->columnWidth(column);
    return total <= list->viewport()->width();
  };
  // The widths may be adjusted after the results arrive, so the test waits up to 5000 ms for them
  // to fit the viewport.
  ASSERT_TRUE(QTest::qWaitFor(columnsFit, 5000)) << "the columns still overflow the list";
  // The number, currency, dates, amounts and state never drop below their content widths.
  for (int column : {0, 5, 6, 7, 8, 9, 10})
    EXPECT_GE(list->columnWidth(column), contentWidth(column)) << "column " << column << " is cut";
  const QList<QVariant> fitted = list->property(TBaseTemplateFrm::kFittedWidths).toList();
  bool narrowed = false;
  // Columns 1 to 4 keep at least 72 pixels each, and at least one of them is narrower than its
  // content. Each of their widths is also recorded in the list's kFittedWidths property.
  for (int column : {1, 2, 3, 4}) {
    EXPECT_GE(list->columnWidth(column), 72) << column;
    narrowed = narrowed || list->columnWidth(column) < contentWidth(column);
    EXPECT_EQ(fitted.value(column).toInt(), list->columnWidth(column)) << column;
  }
  EXPECT_TRUE(narrowed);

  // Widening the window gives the narrowed columns their content widths back.
  w->resize(1900, 600);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list->columnWidth(2) >= contentWidth(2); }, 5000));
  for (int column : {1, 3, 4}) EXPECT_GE(list->columnWidth(column), contentWidth(column)) << column;
}

// A business list of the export side in query mode.
class TTestBusinessListFrm : public TBaseEQueryFrm {
 public:
  // Everything but the definition comes from the base query window, so this tests that window's
  // shared behaviour.
  TTestBusinessListFrm(QWidget* owner, TFactoringFormServices* services) : TBaseEQueryFrm(kDef, owner, services) {}
  // The window caption and the service code that the query sends.
  static constexpr TBusinessListDef kDef{"出口保理综合查询", "NTFCTQRY"};
};

TEST(BusinessList, SendsTheConditionsAndShowsTheCombinedStatus) {
  TFakeBank bank;
  bank.Answer("NTFCTQRY", "ntfctqry.txt");
  auto w = Open<TTestBusinessListFrm>(bank);
  // The focus starts on the type combo. It has 7 entries and starts at the empty key, which is
  // sent as an empty ENTTYP.
  EXPECT_EQ(w->focusWidget(), w->cbxENTTYP);
  ASSERT_EQ(w->cbxENTTYP->count(), 7);
  EXPECT_EQ(w->cbxENTTYP->GetKey(), "");
  w->edYURREF->SetValue("2026");
  Press(w->btnQry);
  NVProperty sent = bank.RequestRecord("NTFCTQRY", "NTFCTQRYY");
  // Apart from ENTTYP and YURREF, these fields are set by the window itself rather than by the
  // user.
  const std::pair<const char*, const char*> expected[] = {
      {"ENTTYP", ""},       {"YURREF", "2026"}, {"AUTSTR", "AUTBNKNTEFIN"},
      {"RTNSTR", "SRFDCQ"}, {"FCTTAG", "E"},    {"BUSCOD", "N33010"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(sent, field), value) << field;
  // The end date sent is the server date reported by the window's Factoring().
  EXPECT_EQ(FieldOf(sent, "ENDDAT"), w->Factoring().ServerDate());
  ASSERT_EQ(w->lvLimit->Count(), 2);
  EXPECT_EQ(Line(w->lvLimit, 0),
            (std::vector<std::string>{"出口双保理模式", "20261201093000", "EF2026000001", "ACME TRADING INC.",
                                      "FIRST FACTORS LLC", "双保理", "发票转让", "E0755001", "USD", "2026-12-01",
                                      "等待审批", "R000000101"}));
  // The state column shows a combined status text.
  EXPECT_EQ(Line(w->lvLimit, 1)[10], "完成(执行失败)");

  // A chosen type replaces the empty one in the next request.
  ASSERT_TRUE(w->cbxENTTYP->IndexStr("313"));
  Press(w->btnQry);
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTFCTQRY", "NTFCTQRYY"), "ENTTYP"), "313");
}

}  // namespace
