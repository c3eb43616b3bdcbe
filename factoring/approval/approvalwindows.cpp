/*
 * Builds the four approval and cancellation windows on the two business-list bases. The approval
 * windows also select a passed business once their form is prepared.
 */
#include "factoring/approval/approvalwindows.h"

#include "nvcomponents/tnvlistview.h"

namespace factoring {

// Runs the query, then scans for the first row whose REQNBR matches, selects it and scrolls it
// into view. A row that cannot be read is skipped, and with no match the selection stays as it
// was.
void ListAndSelect(TBaseQueryFrm& window, const NVString& reqnbr) {
  if (reqnbr.empty()) return;
  window.btnQryClick();
  for (int row = 0; row < window.lvLimit->Count(); ++row) {
    NVProperty line;
    if (!window.lvLimit->Get(line, TBaseQueryFrm::kFields, row) || FieldOf(line, "REQNBR") != reqnbr) continue;
    window.lvLimit->SetSelectedIndex(row);
    window.lvLimit->scrollTo(window.lvLimit->model()->index(row, 0));
    return;
  }
}

}  // namespace factoring

// The decision controls are added to this window, and their pointers are kept in the public
// fields.
TExportAuthFrm::TExportAuthFrm(QWidget* owner, const NVProperty& passed, TFactoringFormServices* services)
    : TBaseEQueryFrm(kDef, owner, services), reqnbr_(FieldOf(passed, "REQNBR")) {
  factoring::TApprovalControls controls = factoring::AddApprovalControls(*this);
  edApproveDesc = controls.opinion;
  btnApprove = controls.approve;
  btnReject = controls.reject;
}

// Once the base form is prepared, lists and selects the business passed at construction, if any.
void TExportAuthFrm::InitForm() {
  TBaseEQueryFrm::InitForm();
  factoring::ListAndSelect(*this, reqnbr_);
}

TExportCancelFrm::TExportCancelFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseEQueryFrm(kDef, owner, services), btnCancel(factoring::AddCancelControls(*this)) {}

TImportAuthFrm::TImportAuthFrm(QWidget* owner, const NVProperty& passed, TFactoringFormServices* services)
    : TBaseIQueryFrm(kDef, owner, services), reqnbr_(FieldOf(passed, "REQNBR")) {
  factoring::TApprovalControls controls = factoring::AddApprovalControls(*this);
  edApproveDesc = controls.opinion;
  btnApprove = controls.approve;
  btnReject = controls.reject;
}

void TImportAuthFrm::InitForm() {
  TBaseIQueryFrm::InitForm();
  factoring::ListAndSelect(*this, reqnbr_);
}

TImportCancelFrm::TImportCancelFrm(QWidget* owner, TFactoringFormServices* services)
    : TBaseIQueryFrm(kDef, owner, services), btnCancel(factoring::AddCancelControls(*this)) {}
