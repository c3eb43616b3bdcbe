/*
 * Drives the sample window TSampleFrm through a real Qt event loop against TTestFormServices,
 * which records the messages shown, the host messages sent and the geometry saved. Open builds and
 * shows the window, then waits until InitForm has run once, so each test starts after the delayed
 * initialisation. TearDown destroys the window and sets the charset back to GBK, which the
 * translation tests change. The tests cover field checks, record collection, keyboard handling,
 * initialisation timing, closing, geometry persistence, translated texts and the module's fallback
 * services.
 */
#include <QHeaderView>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "nvcomponents/nvtext.h"
#include "qtenv.h"
#include "samplefrm.h"
#include "shell/framework/formtranslator.h"
#include "testcatalogue.h"
#include "testformservices.h"

namespace {

// Literals in this file are UTF-8. Gbk turns them into the GBK bytes the window's data use, and Q
// turns them into Qt strings for comparing captions.
NVString Gbk(const char* utf8) { return NVText::FromUtf8(utf8, NVText::kGbk); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class FrameworkTest : public ::testing::Test {
 protected:
  void TearDown() override {
    window.reset();
    NVText::SetCharset(NVText::kGbk);
  }

  // Waits for activation, so that focus and key events reach the window, and for initCount 1, so
  // that the combo boxes and the list are filled before a test touches them.
  TSampleFrm& Open() {
    window = std::make_unique<TSampleFrm>(nullptr, &services);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->initCount == 1; }, 3000));
    return *window;
  }

  // Every rule of the sample window satisfied.
  void FillValid() {
    TSampleFrm& w = *window;
    // The mode list exists only after InitForm, which Open has waited for.
    w.cbxBUSMOD->IndexFirst();
    w.edYURREF->SetValue("20210203090507");
    w.edPTENOR->SetValue("90");
    w.edREQAMT->SetValue("1234.5");
    w.dtSTADAT->Set(NVString("20210203"));
    w.edBUYNAM->SetValue("ACME Trading GmbH");
    w.edBUYTEL->SetValue("+49 40 123456");
    w.edBUYEML->SetValue("buyer@acme.de");
    // The value has a CRLF line break, which the collected record keeps unchanged.
    w.memCOMENT->SetValue(Gbk("第一行\r\n第二行"));
  }

  void Submit() { QTest::mouseClick(window->btnSubmit, Qt::LeftButton); }

  TTestFormServices services;
  std::unique_ptr<TSampleFrm> window;
};

}  // namespace

// Each case spoils one control of an otherwise valid window and expects Submit to refuse. No
// submission may happen, exactly one message must appear whose first seven characters are the code
// and which contains " ;" plus the control's display name, and focus must move to that control.
TEST_F(FrameworkTest, ChecksRefuseAtTheOffendingControl) {
  struct Case {
    const char* control;
    std::function<void(TSampleFrm&)> spoil;
    const char* code;
    const char* display;
  };
  // In these cases an empty required field or no combo selection gives NVCC001. Text over the
  // length limit gives NVCC002: 31 characters against 30, four digits against 3, 101 against 100.
  // setText bypasses SetValue, so the raw text reaches the currency check.
  const Case cases[] = {
      {"cbxBUSMOD", [](TSampleFrm& w) { w.cbxBUSMOD->setCurrentIndex(-1); }, "NVCC001", "业务模式"},
      {"edYURREF", [](TSampleFrm& w) { w.edYURREF->SetValue(""); }, "NVCC001", "业务参考号"},
      {"edYURREF", [](TSampleFrm& w) { w.edYURREF->SetValue(std::string(31, '1')); }, "NVCC002", "业务参考号"},
      {"edPTENOR", [](TSampleFrm& w) { w.edPTENOR->SetValue("9a"); }, "NVCC003", "付款期限"},
      {"edPTENOR", [](TSampleFrm& w) { w.edPTENOR->SetValue("1000"); }, "NVCC002", "付款期限"},
      {"edREQAMT", [](TSampleFrm& w) { w.edREQAMT->setText("12,34"); }, "NVCC007", "申请额度"},
      {"edREQAMT", [](TSampleFrm& w) { w.edREQAMT->setText(""); }, "NVCC001", "申请额度"},
      {"edBUYNAM", [](TSampleFrm& w) { w.edBUYNAM->SetValue(Gbk("德国买方")); }, "NVCC004", "买方名称"},
      {"edBUYTEL", [](TSampleFrm& w) { w.edBUYTEL->SetValue("call me"); }, "NVCC005", "买方联系电话"},
      {"edBUYEML", [](TSampleFrm& w) { w.edBUYEML->SetValue("buyer@"); }, "NVCC006", "买方Email"},
      {"memCOMENT", [](TSampleFrm& w) { w.memCOMENT->SetValue(std::string(101, 'x')); }, "NVCC002", "备注"},
  };
  TSampleFrm& w = Open();
  for (const Case& c : cases) {
    FillValid();
    c.spoil(w);
    // Parks focus on btnExit, so that ending up on the spoiled control shows the check moved focus
    // there.
    w.btnExit->setFocus();
    // The same window is reused across cases, so messages are counted from this point.
    size_t before = services.shown.size();
    Submit();
    EXPECT_EQ(w.submitCount, 0) << c.control << " " << c.code;
    ASSERT_EQ(services.shown.size(), before + 1) << c.control;
    const NVString& request = services.shown.back();
    EXPECT_EQ(request.substr(0, 7), c.code) << c.control;
    EXPECT_NE(request.find(" ;" + Gbk(c.display)), NVString::npos) << c.control;
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.control) << c.code;
  }
}

// A valid submit stores the record keyed by field name. The combo stores its key, '-' and its
// text. The currency edit formats 1234.5 as "1,234.50". The disabled OTHWAY is collected empty
// even though it is required. cbxBUSMOD has no field and is absent.
TEST_F(FrameworkTest, ValidWindowIsCollectedByFieldDisabledControlsUnchecked) {
  TSampleFrm& w = Open();
  FillValid();
  Submit();
  ASSERT_EQ(w.submitCount, 1);
  EXPECT_EQ(services.shown.back(), "NVIF000");
  const NVProperty expected{
      {"YURREF", "20210203090507"},
      {"C_LONFLG", "Y-" + Gbk("需要")},
      {"PTENOR", "90"},
      {"OTHWAY", ""},
      {"C_REQAMT", "1,234.50"},
      {"STADAT", "20210203"},
      {"BUYNAM", "ACME Trading GmbH"},
      {"BUYTEL", "+49 40 123456"},
      {"BUYEML", "buyer@acme.de"},
      {"COMENT", Gbk("第一行\r\n第二行")},
  };
  EXPECT_EQ(w.submitted, expected);
}

// With two faults only one message appears, and it is NVCC001 for the empty YURREF, which comes
// before the bad email in tab order. Collecting only GroupBox2 yields its four fields and ignores
// the empty YURREF outside it.
TEST_F(FrameworkTest, CollectStopsAtTheFirstFailureInTabOrderAndGroupsCollectAlone) {
  TSampleFrm& w = Open();
  FillValid();
  w.edBUYEML->SetValue("bad");
  w.edYURREF->SetValue("");
  NVProperty record;
  EXPECT_FALSE(w.CollectAndCheck(record));
  ASSERT_EQ(services.shown.size(), 1u);
  EXPECT_EQ(services.shown[0].substr(0, 7), "NVCC001");

  w.edBUYEML->SetValue("a@b.cn");
  record.clear();
  EXPECT_TRUE(w.CollectAndCheck(record, w.findChild<QWidget*>("GroupBox2")));
  EXPECT_EQ(record.size(), 4u);
  EXPECT_EQ(record.at("BUYEML"), "a@b.cn");
  EXPECT_EQ(record.count("YURREF"), 0u);
}

// Keys the window doesn't have are ignored, and controls missing from the record keep their
// values. "99" is shown formatted as "99.00".
TEST_F(FrameworkTest, FillFromRecordSetsOnlyTheFieldsItHolds) {
  TSampleFrm& w = Open();
  FillValid();
  w.FillFromRecord({{"YURREF", "R1"}, {"C_REQAMT", "99"}, {"STADAT", "20200101"}, {"UNKNOWN", "x"}});
  EXPECT_EQ(w.edYURREF->Value(), "R1");
  EXPECT_EQ(w.edREQAMT->Value(), "99.00");
  EXPECT_EQ(w.dtSTADAT->Value(), "20200101");
  EXPECT_EQ(w.edBUYNAM->Value(), "ACME Trading GmbH");
}

// Return presses a focused button and Enter toggles a focused check box. In the memo, Return
// inserts CRLF and neither moves focus nor submits.
TEST_F(FrameworkTest, EnterPressesTheFocusedButtonOrBoxButNotInAMemo) {
  TSampleFrm& w = Open();
  FillValid();
  w.btnSubmit->setFocus();
  QTest::keyClick(w.btnSubmit, Qt::Key_Return);
  EXPECT_EQ(w.submitCount, 1);

  w.chkBusTyp4->setFocus();
  QTest::keyClick(w.chkBusTyp4, Qt::Key_Enter);
  EXPECT_TRUE(w.chkBusTyp4->isChecked());

  w.memCOMENT->SetValue("ab");
  w.memCOMENT->setFocus();
  w.memCOMENT->moveCursor(QTextCursor::End);
  QTest::keyClick(w.memCOMENT, Qt::Key_Return);
  EXPECT_EQ(w.memCOMENT->Value(), "ab\r\n");
  EXPECT_TRUE(w.memCOMENT->hasFocus());
  EXPECT_EQ(w.submitCount, 1);
}

// Without simulateTab, Return in an edit does nothing and shows nothing. With it, focus moves to
// the next control in tab order, here from edYURREF to cbxLONFLG.
TEST_F(FrameworkTest, EnterInAnEditMovesOnlyWithSimulateTab) {
  TSampleFrm& w = Open();
  FillValid();
  w.edYURREF->setFocus();
  QTest::keyClick(w.edYURREF, Qt::Key_Return);
  EXPECT_TRUE(w.edYURREF->hasFocus());
  EXPECT_EQ(w.submitCount, 0);
  EXPECT_TRUE(services.shown.empty());

  services.simulateTab = true;
  QTest::keyClick(w.edYURREF, Qt::Key_Return);
  EXPECT_TRUE(w.cbxLONFLG->hasFocus());
  EXPECT_EQ(w.submitCount, 0);

  // A memo keeps Enter as a line break even then.
  w.memCOMENT->setFocus();
  QTest::keyClick(w.memCOMENT, Qt::Key_Return);
  EXPECT_TRUE(w.memCOMENT->hasFocus());
}

// Tab leaves the memo instead of inserting a tab character. F1 sends one help message whose first
// value is the whole help context, 3301012.
TEST_F(FrameworkTest, TabMovesOnAndF1AsksTheHostForHelp) {
  TSampleFrm& w = Open();
  w.edPTENOR->setFocus();
  QTest::keyClick(w.edPTENOR, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.edREQAMT);
  w.memCOMENT->setFocus();
  QTest::keyClick(w.memCOMENT, Qt::Key_Tab);
  EXPECT_FALSE(w.memCOMENT->hasFocus());
  EXPECT_EQ(w.memCOMENT->Value(), "");

  w.SetHelpContext(3301012);
  w.edYURREF->setFocus();
  QTest::keyClick(w.edYURREF, Qt::Key_F1);
  ASSERT_EQ(services.Count(NVMSG_HELP), 1);
  for (const HostMessage& m : services.messages)
    if (m.number == NVMSG_HELP) {
      EXPECT_EQ(m.first, 3301012);
    }
}

// Shift+Tab from the picker goes back to edREQAMT, and Tab from edREQAMT comes back to it, so the
// picker sits between them in tab order.
TEST_F(FrameworkTest, KeyboardFromTheFirstConditionThroughTheDatePicker) {
  TSampleFrm& w = Open();
  // A new window takes the keys in its first control.
  EXPECT_EQ(QApplication::focusWidget(), w.cbxBUSMOD);
  // Digits typed into a date picker fill it from its start; Shift+Tab leaves it as Tab does.
  w.dtSTADAT->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(w.dtSTADAT, "20210314");
  EXPECT_EQ(w.dtSTADAT->Value(), "20210314");
  QTest::keyClick(w.dtSTADAT, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), w.edREQAMT);
  QTest::keyClick(w.edREQAMT, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.dtSTADAT);
  QTest::keyClick(w.dtSTADAT, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.edBUYNAM);
}

// InitTimerInterval reads kInitDelayMs while the timer is armed and 0 otherwise. The callback
// already sees 0, so the timer is stopped before initialisation runs. Hiding runs nothing, and
// each new showing arms the timer again.
TEST_F(FrameworkTest, InitFormRunsOnceAbout50msAfterEachShowing) {
  window = std::make_unique<TSampleFrm>(nullptr, &services);
  int events = 0;
  window->SetInitEvent([&](TTemplateFrm* sender) {
    EXPECT_EQ(sender, window.get());
    EXPECT_EQ(window->InitTimerInterval(), 0);
    ++events;
  });
  EXPECT_EQ(window->InitTimerInterval(), 0);
  window->show();
  // Not run while showing: the 50 ms timer runs it (no wait here, so that a slow machine
  // cannot let the timer fire before this check).
  EXPECT_EQ(window->InitTimerInterval(), TTemplateFrm::kInitDelayMs);
  EXPECT_EQ(window->initCount, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->initCount == 1; }, 3000));
  // Only the timer runs the initialisation: once it has stopped, nothing can run it again.
  EXPECT_EQ(window->InitTimerInterval(), 0);
  EXPECT_EQ(window->initCount, 1);
  EXPECT_EQ(events, 1);

  window->hide();
  EXPECT_EQ(window->InitTimerInterval(), 0);
  EXPECT_EQ(window->initCount, 1);
  window->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->initCount == 2; }, 3000));
  EXPECT_EQ(events, 2);
}

// Showing the parent page again neither re-arms initialisation nor clears typed text; only the
// window's own hide and show does. The window is detached at the end because page, a stack widget,
// would otherwise delete a child that the unique_ptr still owns.
TEST_F(FrameworkTest, EmbeddedWindowInitialisesOnItsOwnShowingNotWhenItsPageReappears) {
  QWidget page;
  window = std::make_unique<TSampleFrm>(nullptr, &services);
  window->setParent(&page);
  window->setWindowFlags(Qt::Widget);
  page.show();
  window->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->initCount == 1; }, 3000));
  window->edYURREF->SetValue("typed");
  page.hide();
  page.show();
  EXPECT_EQ(window->InitTimerInterval(), 0);  // the page's showing armed no initialisation
  EXPECT_EQ(window->initCount, 1);
  EXPECT_EQ(window->edYURREF->Value(), "typed");
  window->hide();
  window->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->initCount == 2; }, 3000));
  window->setParent(nullptr);
}

// An embedded window stays visible on CloseWindow and sends one closed message per call. Once a
// close callback is set, CloseWindow(1) only calls it, while CloseWindow(0) calls it and also
// sends the message.
TEST_F(FrameworkTest, EmbeddedCloseWindowSendsExactlyOne1226) {
  TSampleFrm& w = Open();
  w.SetShownStandalone(false);
  w.CloseWindow(0);
  EXPECT_EQ(services.Count(NVMSG_WINDOW_CLOSED), 1);
  EXPECT_TRUE(w.isVisible());

  std::vector<int> results;
  w.SetCloseCallback([&](int r) { results.push_back(r); });
  w.CloseWindow(1);
  EXPECT_EQ(services.Count(NVMSG_WINDOW_CLOSED), 1);
  w.CloseWindow(0);
  EXPECT_EQ(services.Count(NVMSG_WINDOW_CLOSED), 2);
  EXPECT_EQ(results, (std::vector<int>{1, 0}));
}

// Standalone, the exit button hides the window and sends no closed message. The single-shot timers
// fire inside ShowModal's loop, and CloseWindow there makes ShowModal return the result passed to
// it.
TEST_F(FrameworkTest, StandaloneCloseWindowClosesOrEndsTheModalRun) {
  TSampleFrm& w = Open();
  QTest::mouseClick(w.btnExit, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(services.Count(NVMSG_WINDOW_CLOSED), 0);

  QTimer::singleShot(30, &w, [&] { w.CloseWindow(2); });
  EXPECT_EQ(w.ShowModal(), 2);
  EXPECT_FALSE(w.isVisible());
  QTimer::singleShot(30, &w, [&] { w.CloseWindow(0); });
  EXPECT_EQ(w.ShowModal(), 0);
  EXPECT_EQ(services.Count(NVMSG_WINDOW_CLOSED), 0);
}

// Each resize reports width and height to the host, checked here on the last such message.
// Destroying the window saves WIDTH, HEIGHT, LEFT and TOP under its object name.
TEST_F(FrameworkTest, ResizeReportsTheSizeAndDestructionSavesTheGeometry) {
  TSampleFrm& w = Open();
  w.resize(600, 480);
  ASSERT_GT(services.Count(NVMSG_WINDOW_SIZE), 0);
  const HostMessage* last = nullptr;
  for (const HostMessage& m : services.messages)
    if (m.number == NVMSG_WINDOW_SIZE) last = &m;
  EXPECT_EQ(last->first, 600);
  EXPECT_EQ(last->second, 480);

  EXPECT_EQ(w.objectName(), "TSampleFrm");
  w.move(40, 30);
  QPoint pos = w.pos();
  window.reset();
  const NVProperty& g = services.geometries.at("TSampleFrm");
  EXPECT_EQ(g.at("WIDTH"), "600");
  EXPECT_EQ(g.at("HEIGHT"), "480");
  EXPECT_EQ(g.at("LEFT"), std::to_string(pos.x()));
  EXPECT_EQ(g.at("TOP"), std::to_string(pos.y()));
}

// Saved widths hold 0 for a column the list fitted itself and the user's width otherwise, giving
// "0,123,...". The next window restores its size and these widths and records them in kKeptWidths.
// A stored list for a different column count (two values for three columns) is ignored, and a
// stored width of 90000 shrinks to fit the screen.
TEST_F(FrameworkTest, TheNextWindowTakesBackItsSizeAndTheColumnWidthsTheUserSet) {
  TSampleFrm& w = Open();
  w.resize(640, 500);
  // The list chose the first column's width itself: it may choose again next time. (The last
  // column stretches to the window.)
  w.lvResult->setProperty(TBaseTemplateFrm::kFittedWidths, QList<QVariant>{w.lvResult->columnWidth(0), -1, -1});
  w.lvResult->setColumnWidth(1, 123);
  window.reset();
  EXPECT_TRUE(services.geometries.at("TSampleFrm").at("lvResult_WIDTHS").starts_with("0,123,"));

  TSampleFrm& again = Open();
  EXPECT_EQ(again.size(), QSize(640, 500));
  EXPECT_EQ(again.lvResult->columnWidth(1), 123);
  const QList<QVariant> kept = again.lvResult->property(TBaseTemplateFrm::kKeptWidths).toList();
  ASSERT_EQ(kept.size(), 3);
  EXPECT_EQ(kept[0].toInt(), 0);
  EXPECT_EQ(kept[1].toInt(), 123);
  window.reset();

  // Widths kept for another set of columns are left alone; a size larger than the screen shrinks.
  services.geometries["TSampleFrm"] = {{"WIDTH", "90000"}, {"HEIGHT", "480"}, {"lvResult_WIDTHS", "50,60"}};
  TSampleFrm& other = Open();
  EXPECT_LE(other.width(), other.screen()->availableGeometry().width());
  EXPECT_NE(other.lvResult->columnWidth(0), 50);
  EXPECT_FALSE(other.lvResult->property(TBaseTemplateFrm::kKeptWidths).isValid());
}

// The caption gets the first six digits of the help number: 3301012 gives "(330101)", and repeated
// showings don't add it twice. 12345 has only five digits and adds nothing.
TEST_F(FrameworkTest, HelpNumberOfSixDigitsOrMoreGoesIntoTheCaption) {
  window = std::make_unique<TSampleFrm>(nullptr, &services);
  window->SetHelpContext(3301012);
  window->show();
  EXPECT_EQ(window->windowTitle(), Q("额度申请 (330101)"));
  window->hide();
  window->show();
  EXPECT_EQ(window->windowTitle(), Q("额度申请 (330101)"));

  TSampleFrm other(nullptr, &services);
  other.SetHelpContext(12345);
  other.show();
  EXPECT_EQ(other.windowTitle(), Q("额度申请"));
}

// Under 950 the catalogue texts replace the window title, labels, suffix label, group title, radio
// caption, hint and column header, and no error is shown. Buttons are floor(20 x 1.5) = 30 pixels
// high unless their size hint is taller.
TEST_F(FrameworkTest, TranslatedTextsAppliedFor950WithTheButtonHeightRule) {
  TestCatalogueDir dir(SampleFormRows());
  services.catalogue = &dir.Catalogue();
  services.charset = 950;
  services.scale = 1.5;
  TSampleFrm& w = Open();
  EXPECT_TRUE(services.shown.empty());
  EXPECT_TRUE(w.ControlTextErrors().empty());
  EXPECT_EQ(w.windowTitle(), Q("額度申請"));
  EXPECT_EQ(w.findChild<QLabel*>("edYURREF_lbl")->text(), Q("業務參考號:"));
  EXPECT_EQ(w.findChild<QLabel*>("lbREQAMT_CCY")->text(), Q("幣種"));
  EXPECT_EQ(w.findChild<QGroupBox*>("GroupBox1")->title(), Q("業務資訊"));
  EXPECT_EQ(w.rbtnBusTyp1->text(), Q("無追索權/綜合型"));
  EXPECT_EQ(w.btnSubmit->toolTip(), Q("提交申請"));
  EXPECT_EQ(w.lvResult->model()->headerData(1, Qt::Horizontal).toString(), Q("狀態"));
  // floor(20 x 1.5), or taller when the caption needs it.
  for (QPushButton* button : {static_cast<QPushButton*>(w.btnSubmit), static_cast<QPushButton*>(w.btnExit)}) {
    EXPECT_EQ(button->height(), std::max(30, button->sizeHint().height()));
    EXPECT_GE(button->height(), 30);
  }
  // Interface texts are Big5 under 950; bank data stay GBK, shown through the GB->Big5 table of
  // the build's catalogue, and read back as given.
  EXPECT_EQ(NVText::Charset(), 950);
  EXPECT_EQ(w.lvResult->Count(), 2);
  w.cbxBUSMOD->IndexFirst();
  EXPECT_EQ(w.cbxBUSMOD->itemText(0), Q("出口保理"));
  EXPECT_EQ(w.cbxLONFLG->GetAnsiString(), NVText::FromUtf8("Y-需要", NVText::kGbk));
  w.edBUYNAM->SetValue(NVText::FromUtf8("华南贸易", NVText::kGbk));
  EXPECT_EQ(w.edBUYNAM->text(), Q("華南貿易"));
  EXPECT_EQ(w.edBUYNAM->Value(), NVText::FromUtf8("华南贸易", NVText::kGbk));
  // Display names in messages: the translated caption, or the design name through the table.
  EXPECT_EQ(w.edYURREF->CtrlName(), NVText::FromUtf8("業務參考號", NVText::kBig5));
  EXPECT_EQ(w.edOTHWAY->CtrlName(), NVText::FromUtf8("其他付款方式", NVText::kBig5));
}

// With no charset set, the design texts stay and buttons are floor(20 x 1.25) = 25 pixels high, or
// taller if the hint needs it.
TEST_F(FrameworkTest, TextsFor936KeepTheDesignAndScaleButtons) {
  TestCatalogueDir dir(SampleFormRows());
  services.catalogue = &dir.Catalogue();
  services.scale = 1.25;
  TSampleFrm& w = Open();
  EXPECT_EQ(w.findChild<QLabel*>("edYURREF_lbl")->text(), Q("业务参考号:"));
  EXPECT_EQ(w.btnSubmit->height(), std::max(25, w.btnSubmit->sizeHint().height()));
  EXPECT_TRUE(services.shown.empty());
}

// Rows naming a missing control or an unknown property are gathered into one message, and the
// valid btnExit row is still applied.
TEST_F(FrameworkTest, TextsThatCannotBeSetAreReportedOnceAndTheRestApplied) {
  TestCatalogueDir dir({{950, "TSampleFrm", "nosuch", "Caption", "x"},
                        {950, "TSampleFrm", "edYURREF", "Bogus", "x"},
                        {950, "TSampleFrm", "btnExit", "Caption", "離開(&X)"}});
  services.catalogue = &dir.Catalogue();
  services.charset = 950;
  TSampleFrm& w = Open();
  EXPECT_EQ(w.btnExit->text(), Q("離開(&X)"));
  ASSERT_EQ(services.shown.size(), 1u);
  const NVString& text = services.shown[0];
  EXPECT_EQ(text.rfind("Kestrine::TSampleFrm::FormCreate::SetComponentsStrings() failed with message:\r\n", 0), 0u);
  EXPECT_NE(text.find("Control nosuch property Caption set failed.\r\n"), NVString::npos);
  EXPECT_NE(text.find("Control edYURREF property Bogus set failed.\r\n"), NVString::npos);
}

// An unknown charset number is reported once, with the number in the text.
TEST_F(FrameworkTest, UnsupportedCharsetIsReported) {
  services.charset = 1252;
  Open();
  ASSERT_EQ(services.shown.size(), 1u);
  EXPECT_NE(services.shown[0].find("Unsupported charset:1252"), NVString::npos);
}

// Apply picks properties by control kind. Items relabels a keyed combo and keeps its keys.
// EditLabel.Caption sets a labelled edit's label, "hint" sets the tooltip, and Caption on a tab
// page sets its tab text. Properties a kind doesn't have, and a null control, return false.
TEST(FormTranslatorTest, PropertiesByKindOfControl) {
  QWidget window;
  TFormLayout f(&window);
  auto* keyed = f.Add<TNVComboBoxEx>({.name = "cbxKeyed", .caption = "A:"});
  keyed->Init(NVProperty{{"1", "one"}, {"2", "two"}}, false);
  auto* labelled = f.Add<TNVLabeledEdit>({.name = "edLabelled", .caption = "B:"});
  f.BeginPages("pcMain");
  TNVTabSheet* page = f.BeginPage("tsFirst", "First");
  f.End();
  f.End();
  const int big5 = NVText::kBig5;
  EXPECT_TRUE(TFormTranslator::Apply(keyed, "Items", NVText::FromUtf8("壹\r\n貳\r\n", big5), big5));
  EXPECT_EQ(keyed->itemText(1), Q("貳"));
  EXPECT_EQ(keyed->KeyAt(1), "2");
  EXPECT_TRUE(TFormTranslator::Apply(labelled, "EditLabel.Caption", NVText::FromUtf8("名稱:", big5), big5));
  EXPECT_EQ(labelled->EditLabel()->text(), Q("名稱:"));
  EXPECT_TRUE(TFormTranslator::Apply(labelled, "hint", "tip", big5));
  EXPECT_EQ(labelled->toolTip(), "tip");
  EXPECT_TRUE(TFormTranslator::Apply(page, "Caption", NVText::FromUtf8("第一頁", big5), big5));
  EXPECT_EQ(window.findChild<QTabWidget*>("pcMain")->tabText(0), Q("第一頁"));
  EXPECT_FALSE(TFormTranslator::Apply(keyed, "Caption", "x", big5));
  EXPECT_FALSE(TFormTranslator::Apply(labelled, "Columns", "x", big5));
  EXPECT_FALSE(TFormTranslator::Apply(nullptr, "Caption", "x", big5));
}

// With no host, Module reports main form 0, no simulated Tab and scale 1.0. It stores geometry in
// geometry.ini in the same directory as the file named by NELVAR_REGISTRY_FILE, and a form with
// nothing stored loads empty.
TEST(ModuleFormServicesTest, WithoutAHostItFallsBackAndStoresGeometryBesideTheRegistry) {
  QTemporaryDir dir;
  QString registry = dir.filePath("ZVK/registry.ini");
  qputenv("NELVAR_REGISTRY_FILE", registry.toLocal8Bit());
  TFormServices& services = TFormServices::Module();
  EXPECT_EQ(services.MainForm(), 0);
  EXPECT_FALSE(services.SimulateTab());
  EXPECT_EQ(services.Scale(), 1.0);

  services.SaveGeometry("TSampleFrm", {{"WIDTH", "600"}, {"HEIGHT", "480"}, {"LEFT", "10"}, {"TOP", "20"}});
  QSettings stored(dir.filePath("ZVK/geometry.ini"), QSettings::IniFormat);
  EXPECT_EQ(stored.value("TSampleFrm/WIDTH").toString(), "600");
  EXPECT_EQ(stored.value("TSampleFrm/TOP").toString(), "20");
  EXPECT_EQ(FieldOf(services.LoadGeometry("TSampleFrm"), "WIDTH"), "600");
  EXPECT_EQ(FieldOf(services.LoadGeometry("TSampleFrm"), "TOP"), "20");
  EXPECT_TRUE(services.LoadGeometry("TOtherFrm").empty());
  qunsetenv("NELVAR_REGISTRY_FILE");
}
