#pragma once
// TIndirectPayFrm: the indirect payment confirmation — the exporter reports invoices the buyer
// paid to the exporter directly instead of through the factor (NTINDPAY). The query picks the
// limit and its invoices, each received in full (its balance); TIndirectPayEditFrm lowers one,
// never above the balance. Opened from the menu empty, or by the export comprehensive query with
// a stored indirect payment.
#include "factoring/export/tinvoiceapplicationfrm.h"
#include "factoring/export/tinvoicerowdialog.h"

class TIndirectPayFrm : public TInvoiceApplicationFrm {
  Q_OBJECT
 public:
  TIndirectPayFrm(QWidget* owner = nullptr, const NVPropertyVector& invoices = {}, const NVProperty& business = {},
                  TFactoringFormServices* services = nullptr);

  TNVComboBoxEx* cbxSELNBR = nullptr;
  TNVEdit* edSELNAM = nullptr;

 protected:
  void PresetInvoice(NVProperty& invoice) override;
  bool EditInvoice(NVProperty& invoice) override;
};

// TIndirectPayEditFrm: the amount received for one invoice, at most its balance.
class TIndirectPayEditFrm : public TInvoiceRowDialog {
  Q_OBJECT
 public:
  TIndirectPayEditFrm(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services = nullptr);

  TNVEdit* edIVCNBR = nullptr;
  TNVEdit* NVEdit1 = nullptr;
  TNVEdit* edIVCCCY = nullptr;
  TNVEdit* edORIAMT = nullptr;
  TNVEdit* NVEdit2 = nullptr;
  TNVButton* btnOk = nullptr;
  TNVButton* btnCancel = nullptr;
};
