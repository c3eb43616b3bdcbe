/*
 * Sets up the generic invoice application window for payment confirmation through definition
 * tables. kDef gives the application, the invoice columns and PAYAMT as the total field; kForm
 * with kBusinessRows describes the form layout. The constructor builds the form, then exposes its
 * customer box and name edit. Each invoice starts with PAYAMT taken from its balance and is edited
 * in TPayAmtEditFrm, a one-row dialog whose amount is bound to LEDAMT with the refusal text
 * NVIF012.
 */
#include "factoring/approval/tpaymentconfirmfrm.h"

#include "factoring/common/services/factoringservices.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvedit.h"
#include "shell/framework/formlayout.h"

namespace {

const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"},   {"币种", "IVCCCY"},       {"发票金额", "C_IVCAMT"},
    {"发票到期日", "DUEDAT"}, {"付款金额", "C_PAYAMT"}, {"发票余额", "C_LEDAMT"},
};

// totalField names the amount the window totals, here the payment rather than the invoice amount.
const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::PaymentConfirmation,
    .columns = kColumns,
    .totalField = "PAYAMT",
};

const TControlRow kBusinessRows[] = {
    invoicerows::kReference,
    invoicerows::kCheckedContract,
    invoicerows::Counterparty("出口商名称:"),
    invoicerows::kFactor,
    invoicerows::kCategory,
    invoicerows::Currency("发票币种:"),
    invoicerows::Total("交易金额:"),
};

const TInvoiceFormDef kForm{
    .title = "对外付汇确认",
    .modeField = "C_BUSMOD",
    .queryCaption = "查询发票信息(&Q)",
    .customer = {.box = "cbxSELNBR",
                 .caption = "买方客户号:",
                 .name = "edSELNAM",
                 .nameField = "SELNAM",
                 .display = "买方名称"},
    .businessRows = kBusinessRows,
    .hint = "双击单笔发票信息可修改“付款金额”",
    .editCaption = "修改付款金额(&M)",
};

}  // namespace

TPaymentConfirmFrm::TPaymentConfirmFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                       TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  // Must come first: the two accessors below return controls that BuildForm created.
  BuildForm(kForm);
  cbxSELNBR = CustomerBox();
  edSELNAM = CustomerName();
}

// Each chosen invoice is paid in full unless the user lowers it.
void TPaymentConfirmFrm::PresetInvoice(NVProperty& invoice) {
  // For example, an invoice with LEDAMT 1,000.00 starts with PAYAMT 1,000.00.
  SetAmount(invoice, "PAYAMT", FieldOf(invoice, "LEDAMT"));
}

// Returns EditAmount's result, which tells the caller whether the row was changed.
bool TPaymentConfirmFrm::EditInvoice(NVProperty& invoice) { return EditAmount<TPayAmtEditFrm>(invoice, "PAYAMT"); }

// ---- the amount paid on one invoice ----

TPayAmtEditFrm::TPayAmtEditFrm(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services)
    : TInvoiceRowDialog(owner, invoice, services) {
  setWindowTitle(QString::fromUtf8("修改付款金额"));
  TFormLayout f(this);
  f.BeginGroup("GroupBox1", "发票信息");
  edIVCNBR = f.Add<TNVEdit>(
      {.name = "edIVCNBR", .caption = "发票号码:", .field = "IVCNBR", .maxLength = 35, .readOnly = true});
  edIVCCCY = f.Add<TNVEdit>({.name = "edIVCCCY", .caption = "发票币种:", .field = "IVCCCY", .readOnly = true});
  edIVCAMT = f.Add<TNVEdit>(
      {.name = "edIVCAMT", .caption = "发票金额:", .field = "IVCAMT", .type = NVTextType::Currency, .disabled = true});
  edDUEDAT = f.Add<TNVEdit>({.name = "edDUEDAT", .caption = "发票到期日:", .field = "DUEDAT", .disabled = true});
  // The only editable amount; it is marked required, so an empty payment is refused.
  edPAYAMT = f.Add<TNVEdit>(
      {.name = "edPAYAMT", .caption = "付款金额:", .field = "PAYAMT", .required = true, .type = NVTextType::Currency});
  edLEDAMT = f.Add<TNVEdit>(
      {.name = "edLEDAMT", .caption = "发票余额:", .field = "LEDAMT", .type = NVTextType::Currency, .disabled = true});
  f.End();
  f.BeginButtons();
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "确定(&O)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&C)"});
  f.End();
  // Binds the payment edit to the row with LEDAMT as its bound and NVIF012 as the refusal text,
  // together with the OK and cancel buttons.
  SetUpRow(edPAYAMT, btnOk, btnCancel, {.field = "LEDAMT", .refusal = "NVIF012"});
}
