#pragma once
// TInvoiceRowDialog: the base of the dialogs that change one invoice row of an invoice
// application (the financing amount, the credit note, the amount received, the amount paid). The
// window's control table names one amount edit; the dialog fills its controls from the invoice
// when it opens, puts the focus on that amount with its text selected, and at OK collects and
// checks the controls, refuses a yen amount with a fraction ("NVIF008" at the amount, against the
// invoice's IVCCCY) and, where the window names a ceiling, an amount above that field of the
// invoice, and closes with kAccepted and the invoice with the entered values (amounts also in
// their display form).
#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class QAbstractButton;
class TNVEdit;

// The amount may not exceed the invoice's `field`; `refusal` (a message request) says so.
struct TAmountCeiling {
  const char* field = nullptr;
  NVString refusal;
};

class TInvoiceRowDialog : public TFactoringFrm {
  Q_OBJECT
 public:
  static constexpr int kAccepted = 1;

  // The invoice: as given, and after OK with what was entered.
  const NVProperty& Record() const { return record_; }

  void btnOkClick();

 protected:
  TInvoiceRowDialog(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services);

  // Call at the end of the constructor: the amount the user enters, OK and Cancel, and the
  // amount's ceiling, if any.
  void SetUpRow(TNVEdit* amount, QAbstractButton* ok, QAbstractButton* cancel, TAmountCeiling ceiling = {});
  // Shows `message` at the amount edit and selects its text.
  void RefuseAmount(const NVString& message);

  void InitForm() override;

 private:
  bool WithinCeiling(const NVProperty& entered) const;

  NVProperty record_;
  TNVEdit* amount_ = nullptr;
  TAmountCeiling ceiling_;
  bool opened_ = false;
};
