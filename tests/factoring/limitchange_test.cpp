// The limit change over the services' test double: opening, choosing the limit in the picker
// (its terms shown, the new ones pre-set, the continuation fields by payment way), the two
// records it sends, and the checks that send nothing.
#include <gtest/gtest.h>

#include <QLabel>

#include "factoring/export/tlimitchangefrm.h"
#include "factoring/query/pickers/tqrylistbeforefrm.h"
#include "fakebank.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvrichedit.h"
#include "qtenv.h"
#include "windowtest.h"

namespace {

using namespace windowtest;

// Drives the limit-change window end to end against a fake bank, with a fresh window opened for
// each test or case. The usual order is to choose a business mode, pick a limit in the modal
// picker, edit the new terms and press OK. The fake keeps every request by transaction and record
// name, and bank.shown lists the message codes the window displayed in order. The tests read their
// results from those two places. A mode is needed before the limit query and before submitting,
// and a limit is needed before anything is sent.
class LimitChange : public ::testing::Test {
 protected:
  // Canned replies are registered before any window opens, so each request a test triggers finds
  // an answer. NTCONLT1 supplies the picker's limit rows, and the change transaction NTCHGFCT
  // replies from ntrtnfctz.txt.
  void SetUp() override {
    bank.Answer("NTFCTCTL", "ntfctctl.txt");
    bank.Answer("NTCONLT1", "ntconlt1.txt");
    bank.Answer("NTCHGFCT", "ntrtnfctz.txt");
  }

  // The unique_ptr owns the window, so it is destroyed at the end of the test or loop case that
  // opened it, while the fixture's bank lives on.
  std::unique_ptr<TLimitChangeFrm> OpenWindow() { return Open<TLimitChangeFrm>(bank); }

  // Chooses line `row` of the limit picker; false when the picker never came.
  bool ChooseLimit(TLimitChangeFrm& w, int row) {
    bool chosen = false;
    // WithModal runs the lambda only if pressing btnQry brings up a TQryListBeforeFrm, so chosen
    // stays false when it does not, and callers wrap the call in ASSERT_TRUE.
    WithModal<TQryListBeforeFrm>(w.btnQry, [&](TQryListBeforeFrm& picker) {
      // Rows follow ntconlt1.txt: row 0 is limit EF2026000001 and row 1 is EF2026000002.
      SelectRows(picker.lvBusiness, {row});
      Press(picker.btnSelect);
      chosen = true;
    });
    return chosen;
  }

  // The caption is found by the edit's object name plus "_lbl", and a missing caption counts as
  // not shown. isHidden reads each widget's own hide flag, so the result does not depend on the
  // window being on screen.
  static bool Shown(const TLimitChangeFrm& w, const TNVEdit* field) {
    auto* caption = w.findChild<QLabel*>(field->objectName() + "_lbl");
    return !field->isHidden() && caption != nullptr && !caption->isHidden();
  }

  TFakeBank bank;
};

TEST_F(LimitChange, OpensEmptyWithTodayAsTheNewStartAndNoLimit) {
  auto w = OpenWindow();
  EXPECT_EQ(w->objectName(), "TLimitChangeFrm");
  EXPECT_EQ(w->cbxBUSMOD->currentIndex(), -1);
  EXPECT_EQ(w->cbxSELNBR->count(), 0);
  // Only the reference's length, 14, is pinned; its later value is read back in the submit test.
  EXPECT_EQ(w->edYURREF->Value().size(), 14u);
  // The new start date defaults to the factoring context's server date.
  EXPECT_EQ(w->edBEGDAT->Value(), w->Factoring().ServerDate());
  EXPECT_EQ(w->cbxPAYFAG->count(), 3);
  EXPECT_EQ(w->cbxPAYFAG->currentIndex(), -1);
  EXPECT_EQ(w->cbxTENFAG->currentIndex(), -1);
  EXPECT_FALSE(Shown(*w, w->edOTHWAY));
  EXPECT_FALSE(Shown(*w, w->edOTHPAY));
  EXPECT_TRUE(w->Limit().empty());
  // The amount and contract fields stay disabled because they are only filled from a chosen limit.
  EXPECT_FALSE(w->edCLTAMT->isEnabled());
  EXPECT_FALSE(w->edCONNUM->isEnabled());
}

TEST_F(LimitChange, TheLimitQueryNeedsAModeAndAsksThePickerForTheCustomersLimits) {
  auto w = OpenWindow();
  // With no mode chosen, the query shows CPC0030 and no NTCONLT1 request goes out.
  Press(w->btnQry);
  EXPECT_EQ(bank.shown, std::vector<NVString>{"CPC0030"});
  EXPECT_TRUE(bank.Requests("NTCONLT1").empty());

  // Choosing EXP01 fills the seller number and its name from the canned answers.
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "E0755001");
  EXPECT_EQ(w->edFCTNAM->Value(), Gbk("深圳华南进出口有限公司"));
  bool cancelled = false;
  WithModal<TQryListBeforeFrm>(w->btnQry, [&](TQryListBeforeFrm& picker) {
    Press(picker.btnExit);
    cancelled = true;
  });
  ASSERT_TRUE(cancelled);
  // The picker's query is sent before the picker shows, so it is recorded even though the picker
  // is then cancelled; the seller goes out as CUSCOD.
  EXPECT_EQ(bank.RequestRecord("NTCONLT1", "NTCONLSTX"),
            (NVProperty{{"CUSCOD", "E0755001"}, {"ENTTYP", "318"}, {"FCTTAG", "EF"}}));
  EXPECT_TRUE(w->Limit().empty()) << "a picker closed without a choice changes nothing";
  EXPECT_EQ(w->edCONNUM->Value(), "");
}

TEST_F(LimitChange, ALimitPaidAnotherWayShowsBothContinuationsAndPresetsTheNewTerms) {
  auto w = OpenWindow();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  ASSERT_TRUE(ChooseLimit(*w, 1));
  EXPECT_EQ(FieldOf(w->Limit(), "CONNUM"), "EF2026000002");
  const std::pair<TNVEdit*, NVString> shown[] = {
      {w->edCONNUM, "EF2026000002"},       {w->edBUYNAM, "MUELLER HANDELS GMBH"},
      {w->edIMPNAM, "EURO FACTOR AG"},     {w->edBUSDSC, Gbk("单保理")},
      {w->edCLTAMT, "200000.00"},          {w->edSTRDAT, "20260201"},
      {w->edENDDAT, "20261130"},           {w->edPTENOR, "60"},
      {w->edPFDFLG, Gbk("提单日")},        {w->edPAYWAY, Gbk("其他")},
      {w->edOTHWAY, "30% T/T IN ADVANCE"}, {w->edOTHPAY, "30% T/T IN ADVANCE"}};
  // Each check is tagged with the edit's object name so a failure names the field.
  for (const auto& [edit, value] : shown) EXPECT_EQ(edit->Value(), value) << edit->objectName().toStdString();
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "E0755001");
  // The new payment flag "2" and tenor way "T" are preset from the chosen limit's terms.
  EXPECT_EQ(w->cbxPAYFAG->GetKey(), "2");
  EXPECT_EQ(w->cbxTENFAG->GetKey(), "T");
  EXPECT_TRUE(Shown(*w, w->edOTHWAY));
  EXPECT_TRUE(Shown(*w, w->edOTHPAY));
  EXPECT_TRUE(w->edOTHPAY->isEnabled());

  // Switching the new tenor way to "O" hides OTHPAY, the continuation for the new terms, while
  // OTHWAY belongs to the current terms and stays shown.
  ASSERT_TRUE(w->cbxTENFAG->IndexStr("O"));
  EXPECT_FALSE(Shown(*w, w->edOTHPAY));
  EXPECT_TRUE(Shown(*w, w->edOTHWAY)) << "the current terms keep theirs";

  // Another limit replaces the terms.
  ASSERT_TRUE(ChooseLimit(*w, 0));
  // Row 0's fields replace row 1's, and its payment way hides OTHWAY, but the tenor way chosen by
  // hand stays "O".
  EXPECT_EQ(w->edCONNUM->Value(), "EF2026000001");
  EXPECT_EQ(w->edPFDFLG->Value(), Gbk("发票日"));
  EXPECT_FALSE(Shown(*w, w->edOTHWAY));
  EXPECT_EQ(w->cbxTENFAG->GetKey(), "O");
}

TEST_F(LimitChange, SubmitSendsTheChangeAndTheTermsBeforeItUnderTheirBeforeNames) {
  auto w = OpenWindow();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  ASSERT_TRUE(ChooseLimit(*w, 1));
  // The amount is typed with thousands separators; the sent value below is "350000.00".
  w->edAPPCCL->SetValue("350,000.00");
  w->edFINDAT->SetValue("20271130");
  w->edTENNOR->SetValue("120");
  ASSERT_TRUE(w->cbxPAYFAG->IndexStr("1"));
  w->edOTHPAY->SetValue("45 DAYS AFTER ARRIVAL");
  w->edCOMMTS->SetValue("MORE ORDERS");
  Press(w->OkBtn);

  ASSERT_EQ(bank.Requests("NTCHGFCT").size(), 1u);
  // One request carries two records: NTCHGFCTX with the change and NTBFRFCTX with the terms as
  // they were.
  EXPECT_EQ(bank.Requests("NTCHGFCT").front().size(), 2u);
  const NVProperty change = bank.RequestRecord("NTCHGFCT", "NTCHGFCTX");
  // PFDFLG and PAYWAY go out as codes ("2", "T") while their edits show display text; TENWAY comes
  // from cbxTENFAG's key.
  const std::pair<const char*, NVString> sent[] = {{"APPCCL", "350000.00"},
                                                   {"BEGDAT", w->Factoring().ServerDate()},
                                                   {"FINDAT", "20271130"},
                                                   {"TENNOR", "120"},
                                                   {"PAYFAG", "1"},
                                                   {"TENWAY", "T"},
                                                   {"OTHPAY", "45 DAYS AFTER ARRIVAL"},
                                                   {"COMMTS", "MORE ORDERS"},
                                                   {"IVCCCY", "EUR"},
                                                   {"SELNBR", "E0755001"},
                                                   {"BUSMOD", "EXP01"},
                                                   {"RBCHID", "RB0002"},
                                                   {"BBKNBR", "75"},
                                                   {"CONNUM", "EF2026000002"},
                                                   {"OPPNAM", "MUELLER HANDELS GMBH"},
                                                   {"PFDFLG", "2"},
                                                   {"PAYWAY", "T"},
                                                   {"YURREF", w->edYURREF->Value()}};
  for (const auto& [field, value] : sent) EXPECT_EQ(FieldOf(change, field), value) << field;
  // Before-terms come from the limit under names ending in B: CLTAMT 200000.00 becomes APPCCB and
  // STRDAT becomes BEGDAB.
  EXPECT_EQ(bank.RequestRecord("NTCHGFCT", "NTBFRFCTX"), (NVProperty{{"APPCCB", "200000.00"},
                                                                     {"BEGDAB", "20260201"},
                                                                     {"FINDAB", "20261130"},
                                                                     {"TENNOB", "60"},
                                                                     {"PAYFAB", "2"},
                                                                     {"TENWAB", "T"},
                                                                     {"OTHWAB", "30% T/T IN ADVANCE"}}));
  // Success shows NVIF000 and closes the window.
  EXPECT_EQ(bank.shown.back(), "NVIF000");
  EXPECT_FALSE(w->isVisible());
}

TEST_F(LimitChange, AHiddenContinuationIsNotRequired) {
  auto w = OpenWindow();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  ASSERT_TRUE(ChooseLimit(*w, 0));
  // Row 0 has no OTHPAY text, and its tenor way does not need one, so submitting still sends; its
  // before payment flag goes as "1".
  EXPECT_EQ(w->edOTHPAY->Value(), "");
  w->edAPPCCL->SetValue("600,000.00");
  w->edTENNOR->SetValue("90");
  Press(w->OkBtn);
  ASSERT_EQ(bank.Requests("NTCHGFCT").size(), 1u);
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTCHGFCT", "NTBFRFCTX"), "PAYFAB"), "1");
}

TEST_F(LimitChange, ChecksThatSendNothing) {
  struct Case {
    const char* what;
    std::function<void(TLimitChangeFrm&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no amount", [](TLimitChangeFrm& w) { w.edAPPCCL->SetValue(""); }, "NVCC001"},
      {"no new term", [](TLimitChangeFrm& w) { w.edTENNOR->SetValue(""); }, "NVCC001"},
      {"an other way without its text",
       [](TLimitChangeFrm& w) {
         // A failing ASSERT here only returns from the lambda; the loop goes on to the submit.
         ASSERT_TRUE(w.cbxTENFAG->IndexStr("T"));
         w.edOTHPAY->SetValue("");
       },
       "NVCC001"},
      {"no start date", [](TLimitChangeFrm& w) { w.edBEGDAT->SetValue(""); }, "NVCC001"},
  };
  for (const Case& c : cases) {
    // Each case starts from the same valid entries as AHiddenContinuationIsNotRequired, then
    // breaks one.
    auto w = OpenWindow();
    ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
    ASSERT_TRUE(ChooseLimit(*w, 0));
    w->edAPPCCL->SetValue("600,000.00");
    w->edTENNOR->SetValue("90");
    c.change(*w);
    // Cleared so that back() is the message raised by this press.
    bank.shown.clear();
    Press(w->OkBtn);
    EXPECT_TRUE(bank.Requests("NTCHGFCT").empty()) << c.what;
    ASSERT_FALSE(bank.shown.empty()) << c.what;
    // Only the first seven characters are compared, so text after the code does not matter.
    EXPECT_EQ(bank.shown.back().substr(0, 7), c.message) << c.what;
    EXPECT_TRUE(w->isVisible()) << c.what;
  }
}

// The limit's fields are disabled, so the field checks pass without one; the window names the
// missing choice instead of letting the bank refuse.
TEST_F(LimitChange, SubmittingWithoutAChosenLimitAsksForOneAndSendsNothing) {
  auto w = OpenWindow();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  w->edAPPCCL->SetValue("600,000.00");
  w->edTENNOR->SetValue("90");
  bank.shown.clear();
  Press(w->OkBtn);
  EXPECT_TRUE(bank.Requests("NTCHGFCT").empty());
  // NVIF055 is the only message, and focus moves to the query button.
  EXPECT_EQ(bank.shown, std::vector<NVString>{"NVIF055"});
  EXPECT_EQ(w->focusWidget(), w->btnQry);
  EXPECT_TRUE(w->isVisible());

  ASSERT_TRUE(ChooseLimit(*w, 0));
  Press(w->OkBtn);
  // The entries already typed are kept, so choosing a limit is all the send needs.
  EXPECT_EQ(bank.Requests("NTCHGFCT").size(), 1u) << "once the limit is chosen the same entries go";
}

TEST_F(LimitChange, AYenLimitRefusesAFractionAndSubmittingNeedsAMode) {
  // Replaces the limit rows with a single JPY limit given inline.
  bank.AnswerText("NTCONLT1",
                  "[NTCONLT1Z]\r\nCLTAMT=50000000 ;CONCCY=JPY ;CONNUM=EF2026000003 ;PAYWAY=D ;PFDFLG=1 ;PTENOR=90 ;"
                  "RBCHID=RB0003 ;\r\n");
  auto w = OpenWindow();
  // OK with no mode chosen shows the same CPC0030 as the query.
  Press(w->OkBtn);
  EXPECT_EQ(bank.shown, std::vector<NVString>{"CPC0030"});
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  ASSERT_TRUE(ChooseLimit(*w, 0));
  w->edTENNOR->SetValue("90");
  // The ".50" fraction is refused for this JPY limit with NVIF008, and nothing is sent.
  w->edAPPCCL->SetValue("60,000,000.50");
  Press(w->OkBtn);
  EXPECT_TRUE(bank.Requests("NTCHGFCT").empty());
  EXPECT_EQ(bank.shown.back(), "NVIF008");
  w->edAPPCCL->SetValue("60,000,000.00");
  Press(w->OkBtn);
  // The whole yen amount is still sent with two decimals, as "60000000.00".
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTCHGFCT", "NTCHGFCTX"), "APPCCL"), "60000000.00");
}

}  // namespace
