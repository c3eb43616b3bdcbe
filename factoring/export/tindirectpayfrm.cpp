/*
 * Builds the indirect payment window on the shared invoice application base. kDef tells the base
 * which list columns to show, that ORIAMT is summed for the total, and that the stored IVCAMY is
 * the window's LEDAMT. kForm lays out the business rows with the seller as customer. Each invoice
 * the query returns starts with ORIAMT equal to its balance LEDAMT. Modifying a row opens
 * TIndirectPayEditFrm, which shows the invoice read-only beside the one editable amount and hands
 * ORIAMT back on OK.
 */
#include "factoring/export/tindirectpayfrm.h"

#include "factoring/common/services/factoringservices.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvedit.h"
#include "shell/framework/formlayout.h"

namespace {

// Each column pairs a caption with a record field; the C_ fields are the display forms of the
// amounts, which SetAmount and the normalisation rebuild from the plain ones.
const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"},   {"发票币种", "IVCCCY"},       {"发票金额", "C_IVCAMT"},
    {"发票余额", "C_LEDAMT"}, {"本次收汇金额", "C_ORIAMT"},
};

// The stored indirect payment names the invoice balance IVCAMY.
const TStoredName kStoredNames[] = {{"IVCAMY", "LEDAMT"}};

// Only these fields differ from TInvoiceWindowDef's defaults. The query therefore uses
// TQryListAfterFrm (limit and invoices), a missing mode stops the query, and the header goes out
// unnormalised.
const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::IndirectPayment,
    .columns = kColumns,
    .totalField = "ORIAMT",
    .storedNames = kStoredNames,
};

// The Total row gives the base an edTRSAMT, so the sum of ORIAMT is shown and sent. The reference,
// currency and contract rows are the three that ConnectControls requires.
const TControlRow kBusinessRows[] = {
    invoicerows::Total("交易金额:"), invoicerows::Currency("交易币种:"),       invoicerows::kReference,
    invoicerows::kCheckedContract,   invoicerows::Counterparty("进口商名称:"), invoicerows::kFactor,
    invoicerows::kCategory,
};

const TInvoiceFormDef kForm{
    .title = "间接付款确认",
    .modeField = "C_BUSMOD",
    .queryCaption = "查询发票信息(&Q)",
    .customer = invoicerows::kSeller,
    .businessRows = kBusinessRows,
    .hint = "双击单笔发票信息可修改“发票收汇金额”",
    .editCaption = "修改收汇金额(&M)",
};

}  // namespace

TIndirectPayFrm::TIndirectPayFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                 TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  // BuildForm must run first: CustomerBox and CustomerName stay null until it has laid out the
  // form.
  BuildForm(kForm);
  cbxSELNBR = CustomerBox();
  edSELNAM = CustomerName();
}

// A chosen invoice is taken as received in full. A balance of 800.00 gives ORIAMT 800.00, and
// SetAmount rebuilds C_ORIAMT for the list column.
void TIndirectPayFrm::PresetInvoice(NVProperty& invoice) { SetAmount(invoice, "ORIAMT", FieldOf(invoice, "LEDAMT")); }

// On Cancel, false is returned and the invoice is untouched; on OK only ORIAMT is copied back from
// the dialog's record.
bool TIndirectPayFrm::EditInvoice(NVProperty& invoice) { return EditAmount<TIndirectPayEditFrm>(invoice, "ORIAMT"); }

// ---- the amount received for one invoice ----

TIndirectPayEditFrm::TIndirectPayEditFrm(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services)
    : TInvoiceRowDialog(owner, invoice, services) {
  setWindowTitle(QString::fromUtf8("修改发票收汇金额"));
  TFormLayout f(this);
  edIVCNBR = f.Add<TNVEdit>(
      {.name = "edIVCNBR", .caption = "发票号码:", .field = "IVCNBR", .maxLength = 35, .disabled = true});
  NVEdit1 = f.Add<TNVEdit>(
      {.name = "NVEdit1", .caption = "发票金额:", .field = "C_IVCAMT", .type = NVTextType::Currency, .disabled = true});
  edIVCCCY = f.Add<TNVEdit>({.name = "edIVCCCY", .caption = "发票币种:", .field = "IVCCCY", .disabled = true});
  edORIAMT = f.Add<TNVEdit>({.name = "edORIAMT",
                             .caption = "本次收汇金额:",
                             .field = "ORIAMT",
                             .required = true,
                             .type = NVTextType::Currency});
  NVEdit2 = f.Add<TNVEdit>(
      {.name = "NVEdit2", .caption = "发票余额:", .field = "C_LEDAMT", .type = NVTextType::Currency, .disabled = true});
  f.BeginButtons();
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "确定(&O)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&C)"});
  f.End();
  // edORIAMT is handed to TInvoiceRowDialog with LEDAMT as the field it is checked against and
  // NVIF011 as the refusal message.
  SetUpRow(edORIAMT, btnOk, btnCancel, {.field = "LEDAMT", .refusal = "NVIF011"});
}
