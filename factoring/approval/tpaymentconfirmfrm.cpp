#include "tpaymentconfirmfrm.h"

#include "factoringservices.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/formlayout.h"

namespace {

const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"},   {"币种", "IVCCCY"},       {"发票金额", "C_IVCAMT"},
    {"发票到期日", "DUEDAT"}, {"付款金额", "C_PAYAMT"}, {"发票余额", "C_LEDAMT"},
};

const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::PaymentConfirmation,
    .columns = kColumns,
    .totalField = "PAYAMT",
};

}  // namespace

TPaymentConfirmFrm::TPaymentConfirmFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                       TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  setWindowTitle(QString::fromUtf8("对外付汇确认"));
  TFormLayout f(this);
  f.BeginGroup("GroupBox1", "业务信息");
  cbxBUSMOD =
      f.Add<TNVComboBoxEx>({.name = "cbxBUSMOD", .caption = "业务模式:", .field = "C_BUSMOD", .required = true});
  ModeViewBtn = f.Add<TNVSpeedButton>({.name = "ModeViewBtn", .caption = "查模式", .beside = true});
  btnQry = f.Add<TNVSpeedButton>({.name = "btnQry", .caption = "查询发票信息(&Q)", .beside = true});
  cbxSELNBR =
      f.Add<TNVComboBoxEx>({.name = "cbxSELNBR", .caption = "买方客户号:", .field = "SELNBR", .required = true});
  edSELNAM = f.Add<TNVEdit>({.name = "edSELNAM",
                             .field = "SELNAM",
                             .required = true,
                             .maxLength = 200,
                             .display = "买方名称",
                             .beside = true,
                             .readOnly = true});
  edYURREF = f.Add<TNVEdit>(
      {.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .required = true, .maxLength = 30});
  edCONNUM = f.Add<TNVEdit>({.name = "edCONNUM",
                             .caption = "保理业务编号:",
                             .field = "CONNUM",
                             .required = true,
                             .maxLength = 30,
                             .disabled = true});
  edOPPNAM = f.Add<TNVEdit>({.name = "edOPPNAM", .caption = "出口商名称:", .field = "OPPNAM", .disabled = true});
  edIMPNAM = f.Add<TNVEdit>({.name = "edIMPNAM", .caption = "保理商名称:", .field = "IMPNAM", .disabled = true});
  edBUSDSC = f.Add<TNVEdit>({.name = "edBUSDSC", .caption = "业务类别:", .field = "BUSDSC", .disabled = true});
  edCCYNBR = f.Add<TNVEdit>({.name = "edCCYNBR", .caption = "发票币种:", .field = "CCYNBR", .disabled = true});
  edTRSAMT = f.Add<TNVEdit>(
      {.name = "edTRSAMT", .caption = "交易金额:", .field = "TRSAMT", .type = NVTextType::Currency, .disabled = true});
  f.End();

  f.BeginGroup("GroupBox2", "发票列表");
  lbHint = f.Add<TNVTipLabel>({.name = "lbHint", .caption = "双击单笔发票信息可修改“付款金额”"});
  lvInvoice = f.Add<TNVListView>({.name = "lvInvoice"});
  f.End();

  f.BeginButtons();
  btnEdit = f.Add<TNVButton>({.name = "btnEdit", .caption = "修改付款金额(&M)"});
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "提交(&O)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  lvInvoice->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbHint->setStyleSheet(QStringLiteral("color: red"));
  resize(760, 520);
  SetUpInvoices({.modes = cbxBUSMOD,
                 .modeView = ModeViewBtn,
                 .query = btnQry,
                 .customer = cbxSELNBR,
                 .customerName = edSELNAM,
                 .reference = edYURREF,
                 .currency = edCCYNBR,
                 .contract = edCONNUM,
                 .total = edTRSAMT,
                 .list = lvInvoice,
                 .edit = btnEdit,
                 .submit = btnOk,
                 .exit = btnExit});
}

// Each chosen invoice is paid in full unless the user lowers it.
void TPaymentConfirmFrm::PresetInvoice(NVProperty& invoice) {
  SetAmount(invoice, "PAYAMT", FieldOf(invoice, "LEDAMT"));
}

bool TPaymentConfirmFrm::EditInvoice(NVProperty& invoice) {
  TPayAmtEditFrm dialog(this, invoice, &WindowServices());
  if (dialog.ShowModal() != TInvoiceRowDialog::kAccepted) return false;
  SetAmount(invoice, "PAYAMT", FieldOf(dialog.Record(), "PAYAMT"));
  return true;
}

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
  edPAYAMT = f.Add<TNVEdit>(
      {.name = "edPAYAMT", .caption = "付款金额:", .field = "PAYAMT", .required = true, .type = NVTextType::Currency});
  edLEDAMT = f.Add<TNVEdit>(
      {.name = "edLEDAMT", .caption = "发票余额:", .field = "LEDAMT", .type = NVTextType::Currency, .disabled = true});
  f.End();
  f.BeginButtons();
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "确定(&O)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&C)"});
  f.End();
  SetUpRow(edPAYAMT, btnOk, btnCancel);
}

// Paying the whole balance is allowed; a cent more is not.
bool TPayAmtEditFrm::CheckRow(const NVProperty& entered) {
  const auto paid = TAmount::Parse(FieldOf(entered, "PAYAMT"));
  const auto balance = TAmount::Parse(FieldOf(Record(), "LEDAMT"));
  if (paid && balance && paid->Units() <= balance->Units()) return true;
  RefuseAmount("NVIF012");
  return false;
}
