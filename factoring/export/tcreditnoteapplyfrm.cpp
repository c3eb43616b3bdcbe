/*
 * Configures the shared invoice application window for credit notes. Its column list, stored-name
 * mapping and form description feed TInvoiceApplicationFrm, and three overrides preset, edit and
 * check each invoice row. EditInvoice opens TCreditNoteEditFrm on one row and copies back the
 * accepted number, date and allowance. CompleteSubmission stops on the first row whose allowance
 * is not a non-zero amount.
 */
#include "factoring/export/tcreditnoteapplyfrm.h"

#include "factoring/common/services/factoringservices.h"
#include "factoring/export/datepickerbutton.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/framework/formlayout.h"

namespace {

// The seven invoice list columns, each a caption and the field it shows.
const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"},     {"发票币种", "IVCCCY"},     {"发票金额", "C_IVCAMT"}, {"发票余额", "C_LEDAMT"},
    {"贷项清单号码", "DOCNBR"}, {"贷项清单日期", "DOCDAT"}, {"折让金额", "C_DOCAMT"},
};

// The stored credit note names the invoice balance IVCAMY.
const TStoredName kStoredNames[] = {{"IVCAMY", "LEDAMT"}};

// DOCAMT is named as the total field; it is the same row field that PresetInvoice and EditInvoice
// write the allowance to.
const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::CreditNote,
    .columns = kColumns,
    .totalField = "DOCAMT",
    .storedNames = kStoredNames,
    .checksModeAtQuery = false,
};

const TControlRow kBusinessRows[] = {
    invoicerows::Total("交易金额:"),
    invoicerows::kReference,
    invoicerows::Currency("币种:"),
    invoicerows::kContract,
    invoicerows::Counterparty("进口商名称:"),
    invoicerows::kFactor,
    invoicerows::kCategory,
};

// The invoice list allows only one selected line; the window opens at 780 by 560.
const TInvoiceFormDef kForm{
    .title = "贷项通知申请",
    .modeField = "C_BUSMOD",
    .queryCaption = "查询发票信息(&Q)",
    .customer = invoicerows::kCustomer,
    .businessRows = kBusinessRows,
    .hint = "双击单笔发票信息可修改折让信息",
    .editCaption = "编辑折让信息(&M)",
    .selection = QAbstractItemView::SingleSelection,
    .width = 780,
    .height = 560,
};

}  // namespace

// The two public control pointers are read back only after BuildForm has created the controls.
TCreditNoteApplyFrm::TCreditNoteApplyFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                         TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  BuildForm(kForm);
  cbxFCTVAL = CustomerBox();
  edFCTNAM = CustomerName();
}

void TCreditNoteApplyFrm::PresetInvoice(NVProperty& invoice) {
  // The credit note number starts as the invoice's own number, and the date starts as the bank's
  // server date.
  invoice["DOCNBR"] = FieldOf(invoice, "IVCNBR");
  invoice["DOCDAT"] = Factoring().ServerDate();
  // The allowance starts at 0.00, which CompleteSubmission refuses, so each invoice must be edited
  // before it can be sent.
  SetAmount(invoice, "DOCAMT", "0.00");
}

bool TCreditNoteApplyFrm::EditInvoice(NVProperty& invoice) {
  // The row is changed only when the dialog is accepted; on cancel the invoice keeps its values.
  TCreditNoteEditFrm dialog(this, invoice, &WindowServices());
  if (dialog.ShowModal() != TInvoiceRowDialog::kAccepted) return false;
  invoice["DOCNBR"] = FieldOf(dialog.Record(), "DOCNBR");
  invoice["DOCDAT"] = FieldOf(dialog.Record(), "DOCDAT");
  SetAmount(invoice, "DOCAMT", FieldOf(dialog.Record(), "DOCAMT"));
  return true;
}

// Only the rows are checked, in order, and the first bad one ends the check.
bool TCreditNoteApplyFrm::CompleteSubmission(NVProperty&, NVPropertyVector& rows) {
  // The bank refuses the whole request for an allowance of nothing; name the invoice instead.
  for (size_t i = 0; i < rows.size(); ++i) {
    // A value that does not parse counts like zero. For example, a row with DOCAMT "0.00" fails,
    // is selected, and NVIF054 is shown with " ;" and its IVCNBR appended; later rows are not
    // looked at.
    const auto allowance = TAmount::Parse(FieldOf(rows[i], "DOCAMT"));
    if (allowance && !allowance->IsZero()) continue;
    lvInvoice->SetSelectedIndex(static_cast<int>(i));
    ShowMsg("NVIF054 ;" + FieldOf(rows[i], "IVCNBR"));
    return false;
  }
  return true;
}

// ---- the credit note of one invoice ----

TCreditNoteEditFrm::TCreditNoteEditFrm(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services)
    : TInvoiceRowDialog(owner, invoice, services) {
  setWindowTitle(QString::fromUtf8("折让信息编辑"));
  TFormLayout f(this);
  // The invoice's number, currency and balance are shown read-only; only the credit note's number,
  // date and allowance can be edited.
  edIVCNBR = f.Add<TNVEdit>({.name = "edIVCNBR", .caption = "发票号码:", .field = "IVCNBR", .disabled = true});
  edIVCCCY = f.Add<TNVEdit>({.name = "edIVCCCY", .caption = "发票币种:", .field = "IVCCCY", .disabled = true});
  edLEDAMT = f.Add<TNVEdit>(
      {.name = "edLEDAMT", .caption = "发票余额:", .field = "LEDAMT", .type = NVTextType::Currency, .disabled = true});
  edDOCNBR = f.Add<TNVEdit>(
      {.name = "edDOCNBR", .caption = "贷项清单号码:", .field = "DOCNBR", .required = true, .maxLength = 35});
  edDOCDAT = f.Add<TNVEdit>({.name = "edDOCDAT",
                             .caption = "贷项清单日期:",
                             .field = "DOCDAT",
                             .required = true,
                             .maxLength = 8,
                             .type = NVTextType::Date});
  // The picker button is added straight after edDOCDAT, because it is placed on the row of the
  // control added last.
  btnDOCDAT = AddDatePickerButton(f, *this, edDOCDAT, "btnDOCDAT");
  // The allowance edit is bound to DOCAMT, the field EditInvoice copies from the dialog's record.
  edTRSAMT = f.Add<TNVEdit>(
      {.name = "edTRSAMT", .caption = "折让金额:", .field = "DOCAMT", .required = true, .type = NVTextType::Currency});
  f.BeginButtons();
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "确定(&O)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&C)"});
  f.End();
  // Unlike the financing dialog, no upper limit is given for the allowance.
  SetUpRow(edTRSAMT, btnOk, btnCancel);
}
