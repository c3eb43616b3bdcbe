#pragma once
// TCreditNoteApplyFrm: the credit note application — the exporter notifies the bank of
// allowances granted to the buyer on invoices transferred under a limit (NTDBTNFG). The query
// picks the limit and its invoices, each preset with its own number as credit note number,
// today's date and an allowance of 0.00; TCreditNoteEditFrm enters one invoice's credit note.
// An invoice still at 0.00 is named and nothing is sent. Opened from the menu empty, or by the
// export comprehensive query with a stored credit note application.
#include "factoring/export/tinvoiceapplicationfrm.h"
#include "factoring/export/tinvoicerowdialog.h"

class TCreditNoteApplyFrm : public TInvoiceApplicationFrm {
  Q_OBJECT
 public:
  TCreditNoteApplyFrm(QWidget* owner = nullptr, const NVPropertyVector& invoices = {}, const NVProperty& business = {},
                      TFactoringFormServices* services = nullptr);

  TNVComboBoxEx* cbxFCTVAL = nullptr;
  TNVEdit* edFCTNAM = nullptr;

 protected:
  void PresetInvoice(NVProperty& invoice) override;
  bool EditInvoice(NVProperty& invoice) override;
  bool CompleteSubmission(NVProperty& header, NVPropertyVector& rows) override;
};

// TCreditNoteEditFrm: the credit note of one invoice — its number, date and allowance.
class TCreditNoteEditFrm : public TInvoiceRowDialog {
  Q_OBJECT
 public:
  TCreditNoteEditFrm(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services = nullptr);

  TNVEdit* edIVCNBR = nullptr;
  TNVEdit* edIVCCCY = nullptr;
  TNVEdit* edLEDAMT = nullptr;
  TNVEdit* edDOCNBR = nullptr;
  TNVEdit* edDOCDAT = nullptr;
  TNVSpeedButton* btnDOCDAT = nullptr;
  TNVEdit* edTRSAMT = nullptr;
  TNVButton* btnOk = nullptr;
  TNVButton* btnCancel = nullptr;
};
