#include "factoring/approval/businessdecision.h"

#include "factoring/approval/tautresultform.h"
#include "factoring/common/windows/tbasequeryfrm.h"
#include "factoring/common/windows/windowguard.h"
#include "shell/framework/formlayout.h"

namespace factoring {

namespace {

constexpr int kOpinionBytes = 60;
constexpr int kOpinionHeight = 52;

}  // namespace

TApprovalControls AddApprovalControls(TBaseQueryFrm& window) {
  TApprovalControls controls{};
  {
    TFormLayout f(&window);
    TNVPanel* panel = f.BeginPanel("pnOpinion");
    controls.opinion = f.Add<TNVRichEdit>(
        {.name = "edApproveDesc", .caption = "意见:", .field = "GRTDSP", .maxLength = kOpinionBytes});
    f.End();
    controls.opinion->setAcceptRichText(false);
    controls.opinion->setFixedHeight(kOpinionHeight);
    window.AddBelowPages(panel);
  }
  controls.approve = window.AddButton("btnApprove", "通过(&O)");
  controls.reject = window.AddButton("btnReject", "否决(&D)");
  TNVRichEdit* opinion = controls.opinion;
  QObject::connect(controls.approve, &QPushButton::clicked, &window,
                   [&window, opinion] { DecideSelected(window, kApprove, opinion); });
  QObject::connect(controls.reject, &QPushButton::clicked, &window,
                   [&window, opinion] { DecideSelected(window, kReject, opinion); });
  return controls;
}

TNVButton* AddCancelControls(TBaseQueryFrm& window) {
  TNVButton* cancel = window.AddButton("btnCancel", "撤销(&C)");
  QObject::connect(cancel, &QPushButton::clicked, &window, [&window] { DecideSelected(window, kCancel, nullptr); });
  return cancel;
}

void DecideSelected(TBaseQueryFrm& window, const char* flag, TNVRichEdit* opinion) {
  NVPropertyVector decisions = window.SelectedLines();
  if (decisions.empty()) return;
  if (opinion != nullptr && !opinion->Check()) return;
  for (auto& record : decisions) {
    record["GRTFLG"] = flag;
    if (opinion != nullptr) record["GRTDSP"] = opinion->Value();
  }
  window.ShowMainStatus("NVAP003");
  NVPropertyVector results;
  if (!Guarded(&window, [&] { window.Factoring().Decide(decisions, results); })) {
    // Nothing was decided: the window stays as it was, without the "please wait".
    window.ShowMainStatus("");
    return;
  }
  {
    TAutResultForm resultForm(&window, results, &window.WindowServices());
    resultForm.ShowModal();
  }
  window.ShowMainStatus("");
  if (opinion != nullptr) opinion->SetValue("");
  window.btnQryClick();
}

}  // namespace factoring
