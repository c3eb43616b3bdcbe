#pragma once
// TPaymentConfirmFrm: the outward payment confirmation — under import factoring the buyer
// confirms which invoices of one import business the bank pays to the seller, and how much of
// each (NTFCTPAY). The query picks the business and some of its invoices (FCTTAG IF), each paid
// in full (its balance); TPayAmtEditFrm changes one payment, never above the balance. Opened
// from the menu empty, or by the import comprehensive query with a stored payment confirmation.
#include "factoring/export/tinvoiceapplicationfrm.h"
#include "factoring/export/tinvoicerowdialog.h"

class TPaymentConfirmFrm : public TInvoiceApplicationFrm {
  Q_OBJECT
 public:
  TPaymentConfirmFrm(QWidget* owner = nullptr, const NVPropertyVector& invoices = {}, const NVProperty& business = {},
                     TFactoringFormServices* services = nullptr);

  TNVComboBoxEx* cbxSELNBR = nullptr;
  TNVEdit* edSELNAM = nullptr;

 protected:
  void PresetInvoice(NVProperty& invoice) override;
  bool EditInvoice(NVProperty& invoice) override;
};

// TPayAmtEditFrm: the amount paid on one invoice, at most its balance.
class TPayAmtEditFrm : public TInvoiceRowDialog {
  Q_OBJECT
 public:
  TPayAmtEditFrm(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services = nullptr);

  TNVEdit* edIVCNBR = nullptr;
  TNVEdit* edIVCCCY = nullptr;
  TNVEdit* edIVCAMT = nullptr;
  TNVEdit* edDUEDAT = nullptr;
  TNVEdit* edPAYAMT = nullptr;
  TNVEdit* edLEDAMT = nullptr;
  TNVButton* btnOk = nullptr;
  TNVButton* btnCancel = nullptr;
};
