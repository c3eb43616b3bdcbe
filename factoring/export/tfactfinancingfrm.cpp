/*
 * Configures the shared invoice application window for financing. Each invoice is preset to
 * finance its whole financeable amount (RELAMT from CRDAMT), and TFinancingEditFrm lowers one row
 * through EditAmount. The window also adds a required financing-mode box bound to FCTFLG. Before
 * sending, mode "P" is refused when the business description contains the re-factoring text.
 */
#include "factoring/export/tfactfinancingfrm.h"

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "shell/framework/formlayout.h"

namespace {

// The five invoice list columns, each a caption and the field it shows.
const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"},     {"发票币种", "IVCCCY"},   {"发票金额", "C_IVCAMT"},
    {"可融资金额", "C_CRDAMT"}, {"融资金额", "C_RELAMT"},
};

// The stored financing names the three amounts differently.
const TStoredName kStoredNames[] = {{"IVCMNY", "IVCAMT"}, {"IVCMAX", "CRDAMT"}, {"IVCLON", "RELAMT"}};

// checksModeAtQuery is left at its default here, unlike the credit note window.
const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::Financing,
    .columns = kColumns,
    .totalField = "RELAMT",
    .storedNames = kStoredNames,
};

// This window uses the checked contract row and puts the currency before the reference and total.
const TControlRow kBusinessRows[] = {
    invoicerows::Currency("融资币种:"),
    invoicerows::kReference,
    invoicerows::Total("融资金额:"),
    invoicerows::kCheckedContract,
    invoicerows::Counterparty("进口商名称:"),
    invoicerows::kFactor,
    invoicerows::kCategory,
};

const TInvoiceFormDef kForm{
    .title = "保理融资申请",
    .modeField = "BUSMOD",
    .queryCaption = "查询发票信息(&Q)",
    .customer = invoicerows::kSeller,
    .businessRows = kBusinessRows,
    .hint = "双击单笔发票信息可修改“融资金额”",
    .editCaption = "修改融资金额(&M)",
};

// Converts a UTF-8 literal to GBK so it can be compared with record text, and for the refusal
// message of the edit dialog.
NVString Gbk(const char* utf8) { return NVText::FromUtf8(utf8, NVText::kGbk); }

}  // namespace

TFactFinancingFrm::TFactFinancingFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                     TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  // The form is built before CustomerBox and CustomerName are read back into the public pointers.
  BuildForm(kForm);
  cbxSELNBR = CustomerBox();
  edSELNAM = CustomerName();
}

void TFactFinancingFrm::AddBusinessRows(TFormLayout& f) {
  // The financing mode is required and takes its choices from code table NCGNCFLG; its value goes
  // to FCTFLG.
  xFctFlg = f.Add<TNVComboBoxEx>({.name = "xFctFlg",
                                  .caption = "融资方式:",
                                  .field = "FCTFLG",
                                  .required = true,
                                  .yieldKey = true,
                                  .codeTable = "NCGNCFLG"});
}

// For example, an invoice with CRDAMT 8000.00 starts with RELAMT 8000.00.
void TFactFinancingFrm::PresetInvoice(NVProperty& invoice) { SetAmount(invoice, "RELAMT", FieldOf(invoice, "CRDAMT")); }

// The edit dialog is opened on the row, and RELAMT is the field it returns.
bool TFactFinancingFrm::EditInvoice(NVProperty& invoice) { return EditAmount<TFinancingEditFrm>(invoice, "RELAMT"); }

// Only the header is checked; the rows are left as they are.
bool TFactFinancingFrm::CompleteSubmission(NVProperty& header, NVPropertyVector&) {
  // Advance-payment financing is not offered on re-factoring business.
  if (FieldOf(header, "FCTFLG") == "P" && FieldOf(header, "BUSDSC").find(Gbk("再保理")) != NVString::npos) {
    // The message is shown at the financing mode box, which is the value to change.
    ShowMsgAt(xFctFlg, "NVIF036");
    return false;
  }
  return true;
}

// ---- the financing amount of one invoice ----

TFinancingEditFrm::TFinancingEditFrm(QWidget* owner, const NVProperty& invoice, TFactoringFormServices* services)
    : TInvoiceRowDialog(owner, invoice, services) {
  setWindowTitle(QString::fromUtf8("修改单张发票融资金额"));
  TFormLayout f(this);
  edIVCNBR = f.Add<TNVEdit>(
      {.name = "edIVCNBR", .caption = "发票号码:", .field = "IVCNBR", .maxLength = 35, .disabled = true});
  edIVCCCY = f.Add<TNVEdit>({.name = "edIVCCCY", .caption = "发票币种:", .field = "IVCCCY", .disabled = true});
  edIVCAMT = f.Add<TNVEdit>(
      {.name = "edIVCAMT", .caption = "发票金额:", .field = "IVCAMT", .type = NVTextType::Currency, .disabled = true});
  edCRDAMT = f.Add<TNVEdit>({.name = "edCRDAMT",
                             .caption = "可融资金额:",
                             .field = "CRDAMT",
                             .type = NVTextType::Currency,
                             .disabled = true});
  // RELAMT is the only editable field; the other four are shown read-only.
  edRELAMT = f.Add<TNVEdit>(
      {.name = "edRELAMT", .caption = "融资金额:", .field = "RELAMT", .required = true, .type = NVTextType::Currency});
  f.BeginButtons();
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "确定(&O)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&C)"});
  f.End();
  // CRDAMT is given as the limit field for RELAMT, along with the GBK refusal text saying the
  // financing amount may not exceed the financeable amount.
  SetUpRow(edRELAMT, btnOk, btnCancel, {.field = "CRDAMT", .refusal = Gbk("融资金额不能大于可融资金额!")});
}
