/*
 * Carries one invoice row through its edit dialog. The constructor keeps a copy of the invoice,
 * and SetUpRow, called by the subclass, names the amount edit, OK, Cancel and the ceiling.
 * InitForm fills the controls once and puts the focus on the amount. btnOkClick collects and
 * checks the entry and merges it into the copy, which Record() returns to the caller after
 * kAccepted.
 */
#include "factoring/export/tinvoicerowdialog.h"

#include <QAbstractButton>

#include "factoring/common/services/displayformat.h"
#include "factoring/common/services/factoringservices.h"
#include "factoring/common/services/tamount.h"
#include "factoring/common/windows/windowguard.h"
#include "nvcomponents/tnvedit.h"

TInvoiceRowDialog::TInvoiceRowDialog(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services)
    : TFactoringFrm(owner, services), record_(invoice) {}

void TInvoiceRowDialog::SetUpRow(TNVEdit* amount, QAbstractButton* ok, QAbstractButton* cancel,
                                 TAmountCeiling ceiling) {
  amount_ = amount;
  ceiling_ = std::move(ceiling);
  // OK runs through Guarded, so a failure inside btnOkClick is handled there rather than escaping
  // the signal.
  connect(ok, &QAbstractButton::clicked, this, [this] { Guarded(this, [this] { btnOkClick(); }); });
  SetExitButton(cancel);
}

void TInvoiceRowDialog::InitForm() {
  // The flag makes the fill happen only once, so a later InitForm call cannot overwrite what the
  // user has already typed.
  if (opened_) return;
  opened_ = true;
  FillFromRecord(record_);
  amount_->setFocus();
  amount_->selectAll();
}

void TInvoiceRowDialog::RefuseAmount(const NVString& message) {
  ShowMsgAt(amount_, message);
  amount_->selectAll();
}

// Equal to the ceiling is allowed; a cent more, or an amount that does not read, is not.
bool TInvoiceRowDialog::WithinCeiling(const NVProperty& entered) const {
  // No ceiling field named means there is no limit at all.
  if (ceiling_.field == nullptr) return true;
  const auto amount = TAmount::Parse(FieldOf(entered, amount_->Field()));
  const auto ceiling = TAmount::Parse(FieldOf(record_, ceiling_.field));
  // A ceiling field that does not parse refuses too, just as an unreadable amount does.
  return amount && ceiling && amount->Units() <= ceiling->Units();
}

void TInvoiceRowDialog::btnOkClick() {
  NVProperty entered;
  if (!CollectAndCheck(entered)) return;
  // Amount fields arrive as typed, with or without grouping; the row keeps them plain.
  for (auto& [field, value] : entered)
    if (displayformat::IsAmountField(field)) value = displayformat::PlainAmount(value);
  // The currency comes from the invoice's IVCCCY, not from the entry. This check runs before the
  // ceiling, so a yen fraction gets its own message.
  if (!factoring::CheckYenAmount(FieldOf(record_, "IVCCCY"), FieldOf(entered, amount_->Field()))) {
    RefuseAmount("NVIF008");
    return;
  }
  if (!WithinCeiling(entered)) {
    RefuseAmount(ceiling_.refusal);
    return;
  }
  NVProperty invoice = record_;
  // Each entered value overwrites the copy, and that field's "C_" companion is dropped, so an old
  // display form is not left disagreeing with the new value.
  for (const auto& [field, value] : entered) {
    invoice[field] = value;
    invoice.erase("C_" + field);
  }
  factoring::NormaliseRecord(invoice, Factoring().Props());
  // record_ changes only when every check has passed; any refusal leaves it as it was given.
  record_ = std::move(invoice);
  CloseWindow(kAccepted);
}
