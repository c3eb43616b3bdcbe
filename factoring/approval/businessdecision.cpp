/*
 * Wires the approval, rejection and cancel buttons to DecideSelected. DecideSelected stamps each
 * selected record with the decision flag and the opinion, sends them in one Decide call, shows the
 * answer in TAutResultForm and queries the list again. When Decide throws and delivery is unknown,
 * LookUpLostDecision asks the bank for the current states and shows them. It then hands the
 * business still at "AUT" to the window's TDecisionWatch. That watch is a direct child of the
 * window, found by object name, so its waiting list outlives one lost decision and merges with the
 * next; its step re-queries, shrinks the list and refreshes the window.
 */
#include "factoring/approval/businessdecision.h"

#include <QTime>
#include <algorithm>
#include <optional>

#include "comm/channel/exchangefailure.h"
#include "factoring/approval/tautresultform.h"
#include "factoring/common/windows/outcomewatch.h"
#include "factoring/common/windows/tbasequeryfrm.h"
#include "factoring/common/windows/windowguard.h"
#include "shell/framework/formlayout.h"

namespace factoring {

namespace {

constexpr int kOpinionBytes = 60;
constexpr int kOpinionHeight = 52;
// Object name shared by the lookup and by setObjectName in DecisionWatch; the two must agree or a
// second watch would be made.
constexpr const char* kDecisionWatch = "decisionWatch";

// The decisions whose business the bank still shows awaiting a decision (AUT), by `states`
// (LookUpDecisions, in the same order).
NVPropertyVector StillWaiting(const NVPropertyVector& decisions, const NVPropertyVector& states) {
  NVPropertyVector waiting;
  // Pairs by index and stops at the shorter list, e.g. 3 decisions and 2 states yield at most the
  // first 2 decisions.
  for (size_t i = 0; i < decisions.size() && i < states.size(); ++i)
    if (FieldOf(states[i], "REQSTA") == "AUT") waiting.push_back(decisions[i]);
  return waiting;
}

// The watch of a window's lost decisions, with the business the bank still shows waiting.
class TDecisionWatch : public TOutcomeWatch {
 public:
  using TOutcomeWatch::TOutcomeWatch;
  // Records of the business still at AUT. The step of LookUpLostDecision replaces this after each
  // look-up, and a later lost decision merges into it by REQNBR.
  NVPropertyVector waiting;
};

NVString WaitingText(size_t count) {
  // Parts are joined by " ;", e.g. 2 waiting at 14:05:09 gives "NVAP006 ;2 ;14:05:09".
  return "NVAP006 ;" + std::to_string(count) + " ;" +
         QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
}

}  // namespace

TApprovalControls AddApprovalControls(TBaseQueryFrm& window) {
  // Value-initialised, so every pointer is null until it is set below.
  TApprovalControls controls{};
  {
    // The layout lives only in this block and is gone before the buttons are added through the
    // window itself.
    TFormLayout f(&window);
    TNVPanel* panel = f.BeginPanel("pnOpinion");
    controls.opinion = f.Add<TNVRichEdit>(
        {.name = "edApproveDesc", .caption = "意见:", .field = "GRTDSP", .maxLength = kOpinionBytes});
    f.End();
    // Pasted formatting is dropped, so the opinion stays plain text.
    controls.opinion->setAcceptRichText(false);
    controls.opinion->setFixedHeight(kOpinionHeight);
    window.AddBelowPages(panel);
  }
  controls.approve = window.AddButton("btnApprove", "通过(&O)");
  controls.reject = window.AddButton("btnReject", "否决(&D)");
  // Copied into a local so that the lambdas capture the pointer by value; `controls` is returned
  // by value and would dangle if captured.
  TNVRichEdit* opinion = controls.opinion;
  // The window is the connection context, so the connection is dropped with the window; this is
  // what keeps the by-reference capture of `window` valid.
  QObject::connect(controls.approve, &QPushButton::clicked, &window,
                   [&window, opinion] { DecideSelected(window, kApprove, opinion); });
  QObject::connect(controls.reject, &QPushButton::clicked, &window,
                   [&window, opinion] { DecideSelected(window, kReject, opinion); });
  return controls;
}

TNVButton* AddCancelControls(TBaseQueryFrm& window) {
  TNVButton* cancel = window.AddButton("btnCancel", "撤销(&C)");
  // A null opinion means no GRTDSP is set and no opinion check runs.
  QObject::connect(cancel, &QPushButton::clicked, &window, [&window] { DecideSelected(window, kCancel, nullptr); });
  return cancel;
}

void DecideSelected(TBaseQueryFrm& window, const char* flag, TNVRichEdit* opinion) {
  // A local copy: the flags stamped below never touch the window's own list.
  NVPropertyVector decisions = window.SelectedLines();
  if (decisions.empty()) return;
  // A failing Check stops before any record is changed or sent.
  if (opinion != nullptr && !opinion->Check()) return;
  for (auto& record : decisions) {
    record["GRTFLG"] = flag;
    if (opinion != nullptr) record["GRTDSP"] = opinion->Value();
  }
  window.ShowMainStatus("NVAP003");
  NVPropertyVector results;
  bool answerLost = false;
  // Only an unknown-delivery failure is caught here; any other is rethrown to Guarded, whose
  // result fills `decided`.
  const bool decided = Guarded(&window, [&] {
    try {
      window.Factoring().Decide(decisions, results);
    } catch (const TException& e) {
      if (DeliveryOf(e) != TDelivery::Unknown) throw;
      answerLost = true;
    }
  });
  // Checked first: the lost answer was caught inside the body, so `decided` alone cannot tell it
  // from a real answer.
  if (answerLost) {
    window.ShowMainStatus("");
    // The opinion is passed on so that it is cleared only when nothing is left waiting.
    LookUpLostDecision(window, decisions, opinion);
    return;
  }
  if (!decided) {
    // Nothing was decided: the window stays as it was, without the "please wait".
    window.ShowMainStatus("");
    return;
  }
  {
    // The form is scoped so that it is destroyed before the status is cleared and the list queried
    // again.
    TAutResultForm resultForm(&window, results, &window.WindowServices());
    resultForm.ShowModal();
  }
  window.ShowMainStatus("");
  if (opinion != nullptr) opinion->SetValue("");
  window.btnQryClick();
}

TOutcomeWatch& DecisionWatch(TBaseQueryFrm& window) {
  // Only direct children are searched, so a watch on a nested widget is never reused here.
  if (auto* watch = window.findChild<TOutcomeWatch*>(kDecisionWatch, Qt::FindDirectChildrenOnly)) return *watch;
  // Made on the window, so the lookup above finds it on later calls; the static_cast in
  // LookUpLostDecision relies on it being a TDecisionWatch.
  auto* watch = new TDecisionWatch(window);
  watch->setObjectName(kDecisionWatch);
  return *watch;
}

void LookUpLostDecision(TBaseQueryFrm& window, const NVPropertyVector& decisions, TNVRichEdit* opinion) {
  // What the bank holds now; a business still awaiting a decision may yet be decided.
  NVPropertyVector waiting = decisions;
  std::optional<NVPropertyVector> states;
  try {
    states = window.Factoring().LookUpDecisions(decisions);
  } catch (const TException&) {
    states.reset();
  }
  if (states) {
    window.ShowMsg("NVAP004");
    TAutResultForm resultForm(&window, *states, &window.WindowServices());
    resultForm.ShowModal();
    waiting = StillWaiting(decisions, *states);
  } else {
    window.ShowMsg("NVAP005");
  }
  // The opinion is kept while any business still waits.
  if (opinion != nullptr && waiting.empty()) opinion->SetValue("");
  window.btnQryClick();
  if (waiting.empty()) return;

  // Business of an earlier lost decision that is still watched stays watched.
  auto& watch = static_cast<TDecisionWatch&>(DecisionWatch(window));
  // Earlier waiting business missing from this decision is appended, matched by REQNBR, e.g.
  // earlier A,B and now B,C gives B,C,A.
  if (watch.Watching()) {
    for (const auto& earlier : watch.waiting) {
      const NVString reqNbr = FieldOf(earlier, "REQNBR");
      const bool known = std::any_of(waiting.begin(), waiting.end(),
                                     [&](const NVProperty& d) { return FieldOf(d, "REQNBR") == reqNbr; });
      if (!known) waiting.push_back(earlier);
    }
  }
  watch.waiting = std::move(waiting);
  // On a failed look-up the step reports NVAP009 and leaves `waiting` as it was. Otherwise it
  // keeps the business still at AUT and reports done once none is left.
  auto look = [&window, &watch](int) -> TOutcomeWatch::TStep {
    NVPropertyVector now;
    try {
      now = window.Factoring().LookUpDecisions(watch.waiting);
    } catch (const TException&) {
      return {false, "NVAP009", {}};
    }
    NVPropertyVector still = StillWaiting(watch.waiting, now);
    // StillWaiting keeps an ordered subset, so an equal size means nothing was decided since the
    // last look-up.
    const bool changed = still.size() != watch.waiting.size();
    watch.waiting = std::move(still);
    if (changed) window.btnQryClick();
    if (watch.waiting.empty()) return {true, "NVAP007", {}};
    return {false, WaitingText(watch.waiting.size()), {}};
  };
  auto expired = [&watch](int, int minutes) {
    // For example, 3 waiting after 30 minutes gives "NVAP008 ;3 ;30".
    return "NVAP008 ;" + std::to_string(watch.waiting.size()) + " ;" + std::to_string(minutes);
  };
  // The first bar shows NVAP009 when the initial look-up failed.
  watch.Start(states ? WaitingText(watch.waiting.size()) : NVString("NVAP009"), look, expired);
}

}  // namespace factoring
