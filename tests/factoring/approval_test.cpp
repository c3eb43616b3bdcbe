// The approval and cancellation windows over the services' test double: one NTFCTGRT for the
// whole selection, the result window, the refresh, and a failure that changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <map>

#include "comm/channel/exchangefailure.h"
#include "factoring/approval/approvalwindows.h"
#include "factoring/approval/businessdecision.h"
#include "factoring/approval/tautresultform.h"
#include "factoring/common/windows/outcomewatch.h"
#include "fakebank.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "nvcomponents/tnvrichedit.h"
#include "qtenv.h"
#include "windowtest.h"

namespace {

using namespace windowtest;
using Lines = std::vector<std::vector<std::string>>;

// Presses `button`; when it opens the result window, reads what that window lists and closes it
// by its exit button. Empty when no result window opened.
Lines PressAndReadResults(QWidget* button) {
  Lines lines;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TAutResultForm*>(top);
      if (form == nullptr || !Loaded(*form)) continue;
      poll.stop();
      for (int row = 0; row < form->lvAuthInfo->Count(); ++row) lines.push_back(Line(form->lvAuthInfo, row));
      Press(form->btnExit);
      return;
    }
  });
  poll.start();
  Press(button);
  poll.stop();
  return lines;
}

class Decisions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* code : {"NTWAUFQY", "NTWCLFQY"}) bank.Answer(code, "ntwaufqy.txt");
    bank.Answer("NTFCTGRT", "ntfctgrt.txt");
    // Selecting one line shows its pages; these tests look at the decisions only.
    bank.AnswerText("NTFCTINF", "[NTFCTIF3Z]\r\n");
    bank.AnswerText("NTQBSHST", "[NTQBSHSTZ]\r\n");
  }
  template <class Window, class... Args>
  std::unique_ptr<Window> OpenListed(Args&&... args) {
    auto w = Open<Window>(bank, std::forward<Args>(args)...);
    Press(w->btnQry);
    EXPECT_EQ(w->lvLimit->Count(), 3);
    return w;
  }
  NVPropertyVector Sent() const {
    auto requests = bank.Requests("NTFCTGRT");
    if (requests.size() != 1) return {};
    return requests.front().at("NTGRTREQX");
  }
  TFakeBank bank;
};

TEST_F(Decisions, ApprovingThreeLinesSendsOneRequestInListOrderAndShowsEveryResult) {
  auto w = OpenListed<TExportAuthFrm>(NVProperty{});
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTWAUFQY", "NTFCTQRYY"), "FCTTAG"), "E");
  SelectRows(w->lvLimit, {2, 0, 1});
  w->edApproveDesc->SetValue(Gbk("同意"));
  bank.status.clear();
  Lines results = PressAndReadResults(w->btnApprove);

  NVPropertyVector sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  const char* order[] = {"R000000201", "R000000202", "R000000203"};
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(FieldOf(sent[i], "REQNBR"), order[i]);
    EXPECT_EQ(FieldOf(sent[i], "GRTFLG"), "Y");
    EXPECT_EQ(FieldOf(sent[i], "GRTDSP"), Gbk("同意"));
    // The line's record goes whole, not only what the columns show.
    EXPECT_FALSE(FieldOf(sent[i], "TRSAMT").empty());
  }
  EXPECT_EQ(results, (Lines{{"R000000201", "完成(执行成功)", ""},
                            {"R000000202", "完成(审批人否决)", ""},
                            {"R000000203", "等待审批", "NTER007 不能审批自己经办的业务"}}));
  // "Please wait" while the decision is out, cleared before the list is asked for again.
  ASSERT_GE(bank.status.size(), 2u);
  EXPECT_EQ(std::vector<NVString>(bank.status.begin(), bank.status.begin() + 2),
            (std::vector<NVString>{"NVAP003", ""}));
  // Afterwards: the opinion is empty and the list has been asked for again.
  EXPECT_EQ(w->edApproveDesc->Value(), "");
  EXPECT_EQ(bank.Requests("NTWAUFQY").size(), 2u);
}

TEST_F(Decisions, RejectingWithoutAnOpinionSendsAnEmptyOpinion) {
  auto w = OpenListed<TImportAuthFrm>(NVProperty{});
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTWAUFQY", "NTFCTQRYY"), "FCTTAG"), "I");
  EXPECT_EQ(Captions(w->lvLimit)[7], "买方客户号");
  EXPECT_EQ(Line(w->lvLimit, 0)[7], "E0755001");
  SelectRows(w->lvLimit, {1});
  EXPECT_EQ(PressAndReadResults(w->btnReject).size(), 3u);
  NVPropertyVector sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0], "GRTFLG"), "N");
  ASSERT_TRUE(sent[0].contains("GRTDSP"));
  EXPECT_EQ(FieldOf(sent[0], "GRTDSP"), "");
}

TEST_F(Decisions, CancellingSendsTheCancelFlagAndNoOpinion) {
  for (int side = 0; side < 2; ++side) {
    bank.exchanged.clear();
    std::unique_ptr<TBaseQueryFrm> w;
    TNVButton* cancel = nullptr;
    if (side == 0) {
      auto e = OpenListed<TExportCancelFrm>();
      cancel = e->btnCancel;
      w = std::move(e);
    } else {
      auto i = OpenListed<TImportCancelFrm>();
      cancel = i->btnCancel;
      w = std::move(i);
    }
    EXPECT_EQ(w->findChild<TNVRichEdit*>("edApproveDesc"), nullptr);
    SelectRows(w->lvLimit, {0});
    PressAndReadResults(cancel);
    NVPropertyVector sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << side;
    EXPECT_EQ(FieldOf(sent[0], "GRTFLG"), "C");
    EXPECT_FALSE(sent[0].contains("GRTDSP"));
    EXPECT_EQ(FieldOf(bank.RequestRecord("NTWCLFQY", "NTFCTQRYY"), "FCTTAG"), side == 0 ? "E" : "I");
  }
}

TEST_F(Decisions, WithoutASelectionNothingIsSent) {
  auto w = OpenListed<TExportAuthFrm>(NVProperty{});
  EXPECT_TRUE(PressAndReadResults(w->btnApprove).empty());
  EXPECT_TRUE(bank.Requests("NTFCTGRT").empty());
  EXPECT_TRUE(bank.shown.empty());
}

TEST_F(Decisions, AFailedExchangeLeavesListSelectionAndOpinionAsTheyWere) {
  auto w = OpenListed<TExportAuthFrm>(NVProperty{});
  SelectRows(w->lvLimit, {0, 2});
  w->edApproveDesc->SetValue("OK");
  bank.Fail("NTFCTGRT", "NTER999 the bank failed");
  bank.status.clear();
  EXPECT_TRUE(PressAndReadResults(w->btnApprove).empty());
  EXPECT_EQ(bank.Requests("NTFCTGRT").size(), 1u);
  EXPECT_EQ(bank.shown, std::vector<NVString>{"NTER999 the bank failed"});
  EXPECT_EQ(w->lvLimit->Count(), 3);
  EXPECT_EQ(w->SelectedLines().size(), 2u);
  EXPECT_EQ(w->edApproveDesc->Value(), "OK");
  EXPECT_EQ(bank.Requests("NTWAUFQY").size(), 1u);
  // The status line does not go on saying the decision is being sent.
  EXPECT_EQ(bank.status, (std::vector<NVString>{"NVAP003", ""}));
}

// The decision left and its answer was lost: each business is looked up, the result window shows
// what the bank holds, and the list is asked for again. The window keeps asking about business
// the bank still shows waiting, and follows the bank when it is decided.
TEST_F(Decisions, ALostAnswerIsLookedUpAndTheListFollowsTheBank) {
  auto w = OpenListed<TExportAuthFrm>(NVProperty{});
  SelectRows(w->lvLimit, {0, 1});
  w->edApproveDesc->SetValue("OK");
  std::map<std::string, std::string> states = {{"R000000201", "REQSTA=FIN ;RTNFLG=S"},
                                               {"R000000202", "REQSTA=AUT ;RTNFLG="}};
  bank.onExchange = [&](const std::string& code, const NVIniPlus& request) {
    if (code == "NTFCTGRT") throw TExchangeFailure("NVBL011 ;http://127.0.0.1:1", TDelivery::Unknown);
    if (code != "NTFCTINF") return;
    const std::string reqNbr = FieldOf(request.at("NTFCTINFX").at(0), "REQNBR");
    bank.AnswerText("NTFCTINF", "[NTFCTIF1Z]\r\nREQNBR=" + reqNbr + " ;" + states[reqNbr] + " ;\r\n");
  };
  bank.shown.clear();
  Lines results = PressAndReadResults(w->btnApprove);
  EXPECT_EQ(bank.Requests("NTFCTGRT").size(), 1u) << "never sent again";
  EXPECT_EQ(bank.shown, std::vector<NVString>{"NVAP004"});
  EXPECT_EQ(results, (Lines{{"R000000201", "完成(执行成功)", ""}, {"R000000202", "等待审批", ""}}));
  EXPECT_EQ(bank.Requests("NTWAUFQY").size(), 2u) << "the list as the bank has it now";
  EXPECT_EQ(w->edApproveDesc->Value(), "OK") << "one business still waits: the opinion stays";

  TOutcomeWatch& watch = factoring::DecisionWatch(*w);
  EXPECT_TRUE(watch.Watching());
  EXPECT_TRUE(watch.pnlOutcome->isVisible());
  EXPECT_EQ(watch.lbOutcome->TipMsg().substr(0, 12), "NVAP006 ;1 ;");

  // Asking again while the bank still shows it waiting changes nothing.
  const size_t asked = bank.Requests("NTFCTINF").size();
  Press(watch.btnLookupNow);
  EXPECT_EQ(bank.Requests("NTFCTINF").size(), asked + 1);
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTFCTINF", "NTFCTINFX"), "REQNBR"), "R000000202");
  EXPECT_EQ(bank.Requests("NTWAUFQY").size(), 2u);
  EXPECT_TRUE(watch.Watching());

  states["R000000202"] = "REQSTA=FIN ;RTNFLG=S";
  Press(watch.btnLookupNow);
  EXPECT_EQ(bank.Requests("NTWAUFQY").size(), 3u) << "decided: the list follows the bank";
  EXPECT_FALSE(watch.Watching());
  EXPECT_EQ(watch.lbOutcome->TipMsg(), "NVAP007");
}

// When even the look-up fails, nothing is shown as decided: the user is told, and the window
// keeps asking.
TEST_F(Decisions, ALostAnswerThatCannotBeLookedUpKeepsTheWindowAsking) {
  auto w = OpenListed<TExportCancelFrm>();
  SelectRows(w->lvLimit, {2});
  bank.onExchange = [](const std::string& code, const NVIniPlus&) {
    if (code == "NTFCTGRT") throw TExchangeFailure("NVBL011 ;http://127.0.0.1:1", TDelivery::Unknown);
    if (code == "NTFCTINF") throw TExchangeFailure("NVBL010 ;http://127.0.0.1:1", TDelivery::NotSent);
  };
  bank.shown.clear();
  EXPECT_TRUE(PressAndReadResults(w->btnCancel).empty()) << "no result window without the bank's word";
  EXPECT_EQ(bank.shown, std::vector<NVString>{"NVAP005"});
  TOutcomeWatch& watch = factoring::DecisionWatch(*w);
  EXPECT_TRUE(watch.Watching());
  EXPECT_EQ(watch.lbOutcome->TipMsg(), "NVAP009");
}

TEST_F(Decisions, AnOpinionOverSixtyBytesIsRefusedAtTheField) {
  auto w = OpenListed<TExportAuthFrm>(NVProperty{});
  SelectRows(w->lvLimit, {0});
  w->edApproveDesc->SetValue(std::string(61, 'x'));
  EXPECT_TRUE(PressAndReadResults(w->btnApprove).empty());
  EXPECT_TRUE(bank.Requests("NTFCTGRT").empty());
  ASSERT_EQ(bank.shown.size(), 1u);
  EXPECT_EQ(bank.shown[0].substr(0, 7), "NVCC002");
}

TEST_F(Decisions, OpenedForOneBusinessTheWindowListsAndSelectsIt) {
  auto w = Open<TExportAuthFrm>(bank, NVProperty{{"REQNBR", "R000000202"}, {"RSV30Z", "EXP"}});
  ASSERT_EQ(w->lvLimit->Count(), 3);
  NVPropertyVector selected = w->SelectedLines();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(FieldOf(selected[0], "REQNBR"), "R000000202");
}

}  // namespace
