#include "tindirectpayfrm.h"

#include "factoringservices.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/formlayout.h"

namespace {

const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"},   {"发票币种", "IVCCCY"},       {"发票金额", "C_IVCAMT"},
    {"发票余额", "C_LEDAMT"}, {"本次收汇金额", "C_ORIAMT"},
};

// The stored indirect payment names the invoice balance IVCAMY.
const TStoredName kStoredNames[] = {{"IVCAMY", "LEDAMT"}};

const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::IndirectPayment,
    .columns = kColumns,
    .totalField = "ORIAMT",
    .storedNames = kStoredNames,
};

}  // namespace

TIndirectPayFrm::TIndirectPayFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                 TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  setWindowTitle(QString::fromUtf8("间接付款确认"));
  TFormLayout f(this);
  f.BeginGroup("GroupBox1", "业务信息");
  cbxBUSMOD =
      f.Add<TNVComboBoxEx>({.name = "cbxBUSMOD", .caption = "业务模式:", .field = "C_BUSMOD", .required = true});
  ModeViewBtn = f.Add<TNVSpeedButton>({.name = "ModeViewBtn", .caption = "查模式", .beside = true});
  btnQry = f.Add<TNVSpeedButton>({.name = "btnQry", .caption = "查询发票信息(&Q)", .beside = true});
  cbxSELNBR =
      f.Add<TNVComboBoxEx>({.name = "cbxSELNBR", .caption = "卖方客户号:", .field = "SELNBR", .required = true});
  edSELNAM = f.Add<TNVEdit>({.name = "edSELNAM",
                             .field = "SELNAM",
                             .required = true,
                             .maxLength = 200,
                             .display = "卖方名称",
                             .beside = true,
                             .readOnly = true});
  edTRSAMT = f.Add<TNVEdit>(
      {.name = "edTRSAMT", .caption = "交易金额:", .field = "TRSAMT", .type = NVTextType::Currency, .disabled = true});
  edCCYNBR = f.Add<TNVEdit>({.name = "edCCYNBR", .caption = "交易币种:", .field = "CCYNBR", .disabled = true});
  edYURREF = f.Add<TNVEdit>(
      {.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .required = true, .maxLength = 30});
  edCONNUM = f.Add<TNVEdit>({.name = "edCONNUM",
                             .caption = "保理业务编号:",
                             .field = "CONNUM",
                             .required = true,
                             .maxLength = 30,
                             .disabled = true});
  edOPPNAM = f.Add<TNVEdit>({.name = "edOPPNAM", .caption = "进口商名称:", .field = "OPPNAM", .disabled = true});
  edIMPNAM = f.Add<TNVEdit>({.name = "edIMPNAM", .caption = "保理商名称:", .field = "IMPNAM", .disabled = true});
  edBUSDSC = f.Add<TNVEdit>({.name = "edBUSDSC", .caption = "业务类别:", .field = "BUSDSC", .disabled = true});
  f.End();

  f.BeginGroup("GroupBox2", "发票列表");
  lbHint = f.Add<TNVTipLabel>({.name = "lbHint", .caption = "双击单笔发票信息可修改“发票收汇金额”"});
  lvInvoice = f.Add<TNVListView>({.name = "lvInvoice"});
  f.End();

  f.BeginButtons();
  btnEdit = f.Add<TNVButton>({.name = "btnEdit", .caption = "修改收汇金额(&M)"});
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

void TIndirectPayFrm::PresetInvoice(NVProperty& invoice) { SetAmount(invoice, "ORIAMT", FieldOf(invoice, "LEDAMT")); }

bool TIndirectPayFrm::EditInvoice(NVProperty& invoice) {
  TIndirectPayEditFrm dialog(this, invoice, &WindowServices());
  if (dialog.ShowModal() != TInvoiceRowDialog::kAccepted) return false;
  SetAmount(invoice, "ORIAMT", FieldOf(dialog.Record(), "ORIAMT"));
  return true;
}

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
  SetUpRow(edORIAMT, btnOk, btnCancel);
}

bool TIndirectPayEditFrm::CheckRow(const NVProperty& entered) {
  const auto received = TAmount::Parse(FieldOf(entered, "ORIAMT"));
  const auto balance = TAmount::Parse(FieldOf(Record(), "LEDAMT"));
  if (received && balance && received->Units() <= balance->Units()) return true;
  RefuseAmount("NVIF011");
  return false;
}
