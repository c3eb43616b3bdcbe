#pragma once
// The approval and cancellation windows of both sides: the business list of the side
// (TBaseEQueryFrm / TBaseIQueryFrm) listing what waits for the user's decision (NTWAUFQY) or
// may still be withdrawn (NTWCLFQY), with the decision controls of businessdecision.h.
//
// A window opened with a record holding REQNBR (the client's pending-approval panel) lists at
// once and selects that business.
#include "factoring/approval/businessdecision.h"
#include "factoring/common/windows/tbaseequeryfrm.h"
#include "factoring/common/windows/tbaseiqueryfrm.h"
#include "formats/nvproperty.h"

class TNVButton;
class TNVRichEdit;

namespace factoring {
// Lists at once and selects the business `reqnbr` when it is not empty.
void ListAndSelect(TBaseQueryFrm& window, const NVString& reqnbr);
}  // namespace factoring

class TExportAuthFrm : public TBaseEQueryFrm {
  Q_OBJECT
 public:
  static constexpr TBusinessListDef kDef{"出口保理审批", "NTWAUFQY"};
  explicit TExportAuthFrm(QWidget* owner = nullptr, const NVProperty& passed = {},
                          TFactoringFormServices* services = nullptr);

  TNVRichEdit* edApproveDesc = nullptr;
  TNVButton* btnApprove = nullptr;
  TNVButton* btnReject = nullptr;

 protected:
  void InitForm() override;

 private:
  NVString reqnbr_;
};

class TExportCancelFrm : public TBaseEQueryFrm {
  Q_OBJECT
 public:
  static constexpr TBusinessListDef kDef{"出口保理撤销", "NTWCLFQY"};
  explicit TExportCancelFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);

  TNVButton* btnCancel = nullptr;
};

class TImportAuthFrm : public TBaseIQueryFrm {
  Q_OBJECT
 public:
  static constexpr TBusinessListDef kDef{"进口保理业务审批", "NTWAUFQY"};
  explicit TImportAuthFrm(QWidget* owner = nullptr, const NVProperty& passed = {},
                          TFactoringFormServices* services = nullptr);

  TNVRichEdit* edApproveDesc = nullptr;
  TNVButton* btnApprove = nullptr;
  TNVButton* btnReject = nullptr;

 protected:
  void InitForm() override;

 private:
  NVString reqnbr_;
};

class TImportCancelFrm : public TBaseIQueryFrm {
  Q_OBJECT
 public:
  static constexpr TBusinessListDef kDef{"进口保理撤销", "NTWCLFQY"};
  explicit TImportCancelFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);

  TNVButton* btnCancel = nullptr;
};
