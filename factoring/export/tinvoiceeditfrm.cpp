/*
 * Edits one invoice of the transfer window in a modal dialog. The constructor lays out and wires
 * the fields, InitForm fills them once from the record, and OK collects, checks and keeps the
 * entered record. The payment basis combo chooses which date the term counts from (SetUpBasis).
 * Any change to the basis, a basis date or the term recomputes the due date. Before accepting, a
 * non-null owner is asked whether the invoice number is free.
 */
#include "factoring/export/tinvoiceeditfrm.h"

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/windowguard.h"
#include "factoring/export/datepickerbutton.h"
#include "factoring/export/tinvoicetransferfrm.h"
#include "formats/nvdate.h"
#include "formats/recordsettext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "shell/framework/formlayout.h"

namespace {

// Blanks around a date or a number typed or picked do not count.
NVString Trimmed(const NVString& text) { return NVString(RecordSetText::TrimSpaces(text)); }

// Empty text is not digits, so "30" passes while "", "3a" and "-5" do not; std::stoi later sees
// only digits.
bool AllDigits(const NVString& text) { return !text.empty() && text.find_first_not_of("0123456789") == NVString::npos; }

}  // namespace

// record_ is the dialog's result as well as its input; mode_ decides the modify behaviour in
// InitForm and btnOkClick.
TInvoiceEditFrm::TInvoiceEditFrm(TInvoiceTransferFrm* owner, const NVProperty& invoice, const NVString& mode,
                                 TFactoringFormServices* services)
    : TFactoringFrm(owner, services), owner_(owner), record_(invoice), mode_(mode) {
  setWindowTitle(QString::fromUtf8("发票信息编辑"));
  TFormLayout f(this);
  edIVCNBR = f.Add<TNVEdit>(
      {.name = "edIVCNBR", .caption = "发票号码:", .field = "IVCNBR", .required = true, .maxLength = 35});
  edIVCAMT = f.Add<TNVEdit>(
      {.name = "edIVCAMT", .caption = "金额:", .field = "C_IVCAMT", .required = true, .type = NVTextType::Currency});
  cbXPAYFAG =
      f.Add<TNVComboBoxEx>({.name = "cbXPAYFAG", .caption = "帐期计算依据:", .field = "C_PAYFAG", .required = true});
  edIVCDAT = f.Add<TNVEdit>({.name = "edIVCDAT",
                             .caption = "发票日:",
                             .field = "IVCDAT",
                             .required = true,
                             .maxLength = 8,
                             .type = NVTextType::Date});
  btnIVCDAT = AddDatePickerButton(f, *this, edIVCDAT, "btnIVCDAT");
  edBASDAT = f.Add<TNVEdit>(
      {.name = "edBASDAT", .caption = "提单日:", .field = "BASDAT", .maxLength = 8, .type = NVTextType::Date});
  btnBASDAT = AddDatePickerButton(f, *this, edBASDAT, "btnBASDAT");
  edOTHDAT = f.Add<TNVEdit>({.name = "edOTHDAT",
                             .caption = "其他日期:",
                             .field = "OTHDAT",
                             .maxLength = 8,
                             .type = NVTextType::Date,
                             .disabled = true});
  btnOTHDAT = AddDatePickerButton(f, *this, edOTHDAT, "btnOTHDAT");
  edPTENOR = f.Add<TNVEdit>({.name = "edPTENOR",
                             .caption = "付款期限:",
                             .field = "PTENOR",
                             .required = true,
                             .maxLength = 3,
                             .type = NVTextType::Digits,
                             .suffix = "天"});
  edDUEDAT = f.Add<TNVEdit>({.name = "edDUEDAT",
                             .caption = "发票到期日:",
                             .field = "DUEDAT",
                             .required = true,
                             .maxLength = 8,
                             .type = NVTextType::Date,
                             .disabled = true});
  f.BeginButtons();
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "确定(&O)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&C)"});
  f.End();
  // Matches the disabled edOTHDAT; SetUpBasis enables both together only for basis "3".
  btnOTHDAT->setEnabled(false);

  // The basis change runs through Guarded, while date and term edits call ComputeDueDate directly
  // on every keystroke.
  connect(cbXPAYFAG, &QComboBox::currentIndexChanged, this, [this] { Guarded(this, [this] { cbXPAYFAGChange(); }); });
  for (TNVEdit* edit : {edIVCDAT, edBASDAT, edOTHDAT, edPTENOR})
    connect(edit, &QLineEdit::textChanged, this, [this] { ComputeDueDate(); });
  connect(btnOk, &QAbstractButton::clicked, this, [this] { Guarded(this, [this] { btnOkClick(); }); });
  SetExitButton(btnCancel);
}

void TInvoiceEditFrm::InitForm() {
  // InitForm fills the dialog only once, however often it is called.
  if (opened_) return;
  opened_ = true;
  Guarded(this, [this] {
    edIVCDAT->SetValue(Factoring().ServerDate());
    {
      // Signals are blocked while the code table loads, so filling the combo does not run
      // cbXPAYFAGChange on half-filled fields.
      const QSignalBlocker quiet(cbXPAYFAG);
      cbXPAYFAG->Init(Factoring().CodeTable("NCPDFFLG"), false);
      cbXPAYFAG->setCurrentIndex(-1);
    }
    NVProperty shown = record_;
    factoring::NormaliseRecord(shown, Factoring().Props());
    FillFromRecord(shown);
    if (const NVString payfag = FieldOf(shown, "PAYFAG"); !payfag.empty()) cbXPAYFAG->IndexStr(payfag, false);
    TNVEdit* basis = SetUpBasis();
    // A modified invoice that has a due date but no term gets its term back from the basis date. A
    // due date 30 days after the basis gives PTENOR 30; a negative span or an unreadable date
    // leaves the term empty.
    if (mode_ == kModify && FieldOf(record_, "PTENOR").empty() && nvdate::IsDate(FieldOf(record_, "DUEDAT")) &&
        basis != nullptr) {
      const auto days = nvdate::DaysBetween(Trimmed(basis->Value()), FieldOf(record_, "DUEDAT"));
      if (days && *days >= 0) edPTENOR->SetValue(std::to_string(*days));
    }
    ComputeDueDate();
  });
  edIVCNBR->setFocus();
}

// Resets both optional dates and disables the other date on every call, then re-enables what the
// key needs. Key "2" makes BASDAT required, "3" enables and requires OTHDAT, and any other key but
// "1" gives no basis and so no due date.
TNVEdit* TInvoiceEditFrm::SetUpBasis() {
  edBASDAT->SetAllowEmpty(true);
  edOTHDAT->SetAllowEmpty(true);
  edOTHDAT->setEnabled(false);
  btnOTHDAT->setEnabled(false);
  const NVString basis = cbXPAYFAG->GetKey();
  if (basis == "1") return edIVCDAT;
  if (basis == "2") {
    edBASDAT->SetAllowEmpty(false);
    return edBASDAT;
  }
  if (basis == "3") {
    edOTHDAT->setEnabled(true);
    btnOTHDAT->setEnabled(true);
    edOTHDAT->SetAllowEmpty(false);
    return edOTHDAT;
  }
  return nullptr;
}

void TInvoiceEditFrm::cbXPAYFAGChange() { ComputeDueDate(); }

void TInvoiceEditFrm::ComputeDueDate() {
  TNVEdit* basis = SetUpBasis();
  if (basis == nullptr) return;
  // An empty or non-digit term gives an empty due date instead of an exception from std::stoi.
  const NVString term = edPTENOR->Value();
  // Only a real calendar date gives a due date; a date still being typed gives none.
  const NVString due = AllDigits(term) ? nvdate::AddDays(Trimmed(basis->Value()), std::stoi(term)) : NVString();
  edDUEDAT->SetValue(due);
}

void TInvoiceEditFrm::btnOkClick() {
  NVProperty entered;
  if (!CollectAndCheck(entered)) return;
  // The amount is checked against the record's currency with factoring::CheckYenAmount; a refusal
  // shows NVIF008 at the amount.
  if (!factoring::CheckYenAmount(FieldOf(record_, "IVCCCY"), FieldOf(entered, "C_IVCAMT"))) {
    ShowMsgAt(edIVCAMT, "NVIF008");
    return;
  }
  factoring::NormaliseRecord(entered, Factoring().Props());
  // A number may appear once in the list, also when an invoice is renumbered.
  const NVString except = mode_ == kModify ? FieldOf(record_, "IVCNBR") : NVString();
  // With no owner, the number is not checked for duplicates.
  if (owner_ != nullptr && !owner_->InvoiceNumberFree(entered, except)) {
    ShowMsgAt(edIVCNBR, "NVIF002 ;" + FieldOf(entered, "IVCNBR"));
    return;
  }
  // Without basis "3" the other date is cleared, so a date typed earlier is not kept.
  if (!edOTHDAT->isEnabled()) entered["OTHDAT"] = NVString();
  // The currency comes from the original record, since the dialog has no currency field.
  if (const NVString currency = FieldOf(record_, "IVCCCY"); !currency.empty()) entered["IVCCCY"] = currency;
  record_ = std::move(entered);
  CloseWindow(kAccepted);
}
