#pragma once
// TInvoiceEditFrm: one invoice of the invoice transfer, entered (kAdd) or changed (kModify). The
// due date follows the basis of the credit period and the payment term: the basis date (the
// invoice date, the bill-of-lading date or the other date) plus the term in days, computed only
// from a real calendar date.
#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class TInvoiceTransferFrm;
class TNVButton;
class TNVComboBoxEx;
class TNVEdit;
class TNVSpeedButton;

class TInvoiceEditFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  static constexpr int kAccepted = 1;
  static constexpr const char* kAdd = "ADD";
  static constexpr const char* kModify = "MOD";

  TInvoiceEditFrm(TInvoiceTransferFrm* owner, const NVProperty& invoice, const NVString& mode,
                  TFactoringFormServices* services = nullptr);

  TNVEdit* edIVCNBR = nullptr;
  TNVEdit* edIVCAMT = nullptr;
  TNVComboBoxEx* cbXPAYFAG = nullptr;
  TNVEdit* edIVCDAT = nullptr;
  TNVSpeedButton* btnIVCDAT = nullptr;
  TNVEdit* edBASDAT = nullptr;
  TNVSpeedButton* btnBASDAT = nullptr;
  TNVEdit* edOTHDAT = nullptr;
  TNVSpeedButton* btnOTHDAT = nullptr;
  TNVEdit* edPTENOR = nullptr;
  TNVEdit* edDUEDAT = nullptr;
  TNVButton* btnOk = nullptr;
  TNVButton* btnCancel = nullptr;

  // The invoice: as given, and after OK as entered.
  const NVProperty& Record() const { return record_; }

  void cbXPAYFAGChange();
  void btnOkClick();

 protected:
  void InitForm() override;

 private:
  // The edit holding the basis date of the selected basis; null for no or an unknown basis.
  TNVEdit* SetUpBasis();
  void ComputeDueDate();

  TInvoiceTransferFrm* owner_;
  NVProperty record_;
  NVString mode_;
  bool opened_ = false;
};
