#pragma once
// TFactFinancingFrm: the factoring financing application — the exporter asks the bank to
// finance invoices already transferred under a limit (NTFNTAPP). The query picks the limit and
// its invoices, each financed at its whole financeable amount; TFinancingEditFrm lowers one.
// Opened from the menu empty, or by the export comprehensive query with a stored financing.
#include "factoring/export/tinvoiceapplicationfrm.h"
#include "factoring/export/tinvoicerowdialog.h"

class TNVButton;
class TNVComboBoxEx;
class TNVEdit;
class TNVListView;
class TNVSpeedButton;
class TNVTipLabel;

class TFactFinancingFrm : public TInvoiceApplicationFrm {
  Q_OBJECT
 public:
  TFactFinancingFrm(QWidget* owner = nullptr, const NVPropertyVector& invoices = {}, const NVProperty& business = {},
                    TFactoringFormServices* services = nullptr);

  TNVComboBoxEx* cbxSELNBR = nullptr;
  TNVEdit* edSELNAM = nullptr;
  TNVComboBoxEx* xFctFlg = nullptr;

 protected:
  void AddBusinessRows(TFormLayout& f) override;
  void PresetInvoice(NVProperty& invoice) override;
  bool EditInvoice(NVProperty& invoice) override;
  bool CompleteSubmission(NVProperty& header, NVPropertyVector& rows) override;
};

// TFinancingEditFrm: the financing amount of one invoice, at most its financeable amount.
class TFinancingEditFrm : public TInvoiceRowDialog {
  Q_OBJECT
 public:
  TFinancingEditFrm(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services = nullptr);

  TNVEdit* edIVCNBR = nullptr;
  TNVEdit* edIVCCCY = nullptr;
  TNVEdit* edIVCAMT = nullptr;
  TNVEdit* edCRDAMT = nullptr;
  TNVEdit* edRELAMT = nullptr;
  TNVButton* btnOk = nullptr;
  TNVButton* btnCancel = nullptr;
};
