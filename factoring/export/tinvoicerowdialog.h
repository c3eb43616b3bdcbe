#pragma once
// TInvoiceRowDialog: the base of the dialogs that change one invoice row of an invoice
// application (the financing amount, the credit note, the amount received). The window's
// control table names one amount edit; the dialog fills its controls from the invoice when it
// opens, puts the focus on that amount with its text selected, and at OK collects and checks
// the controls, refuses a yen amount with a fraction ("NVIF008" at the amount, against the
// invoice's IVCCCY), then the window's own rule (CheckRow), and closes with kAccepted and the
// invoice with the entered values (amounts also in their display form).
#include "formats/nvproperty.h"
#include "tfactoringfrm.h"

class QAbstractButton;
class TNVEdit;

class TInvoiceRowDialog : public TFactoringFrm {
  Q_OBJECT
 public:
  static constexpr int kAccepted = 1;

  // The invoice: as given, and after OK with what was entered.
  const NVProperty& Record() const { return record_; }

  void btnOkClick();

 protected:
  TInvoiceRowDialog(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services);

  // Call at the end of the constructor: the amount the user enters, OK and Cancel.
  void SetUpRow(TNVEdit* amount, QAbstractButton* ok, QAbstractButton* cancel);
  // The window's rule on the entered values (plain amounts); false stays open (the window has
  // shown why).
  virtual bool CheckRow(const NVProperty&) { return true; }
  // Shows `message` at the amount edit and selects its text.
  void RefuseAmount(const NVString& message);

  void InitForm() override;

 private:
  NVProperty record_;
  TNVEdit* amount_ = nullptr;
  bool opened_ = false;
};
