#include "tfactfinancingfrm.h"

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/formlayout.h"

namespace {

const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"},     {"发票币种", "IVCCCY"},   {"发票金额", "C_IVCAMT"},
    {"可融资金额", "C_CRDAMT"}, {"融资金额", "C_RELAMT"},
};

// The stored financing names the three amounts differently.
const TStoredName kStoredNames[] = {{"IVCMNY", "IVCAMT"}, {"IVCMAX", "CRDAMT"}, {"IVCLON", "RELAMT"}};

const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::Financing,
    .columns = kColumns,
    .totalField = "RELAMT",
    .storedNames = kStoredNames,
};

NVString Gbk(const char* utf8) { return NVText::FromUtf8(utf8, NVText::kGbk); }

}  // namespace

TFactFinancingFrm::TFactFinancingFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                     TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  setWindowTitle(QString::fromUtf8("保理融资申请"));
  TFormLayout f(this);
  f.BeginGroup("GroupBox1", "业务信息");
  cbxBUSMOD = f.Add<TNVComboBoxEx>({.name = "cbxBUSMOD", .caption = "业务模式:", .field = "BUSMOD", .required = true});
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
  edCCYNBR = f.Add<TNVEdit>({.name = "edCCYNBR", .caption = "融资币种:", .field = "CCYNBR", .disabled = true});
  edYURREF = f.Add<TNVEdit>(
      {.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .required = true, .maxLength = 30});
  edTRSAMT = f.Add<TNVEdit>(
      {.name = "edTRSAMT", .caption = "融资金额:", .field = "TRSAMT", .type = NVTextType::Currency, .disabled = true});
  edCONNUM = f.Add<TNVEdit>({.name = "edCONNUM",
                             .caption = "保理业务编号:",
                             .field = "CONNUM",
                             .required = true,
                             .maxLength = 30,
                             .disabled = true});
  edOPPNAM = f.Add<TNVEdit>({.name = "edOPPNAM", .caption = "进口商名称:", .field = "OPPNAM", .disabled = true});
  edIMPNAM = f.Add<TNVEdit>({.name = "edIMPNAM", .caption = "保理商名称:", .field = "IMPNAM", .disabled = true});
  edBUSDSC = f.Add<TNVEdit>({.name = "edBUSDSC", .caption = "业务类别:", .field = "BUSDSC", .disabled = true});
  xFctFlg = f.Add<TNVComboBoxEx>({.name = "xFctFlg",
                                  .caption = "融资方式:",
                                  .field = "FCTFLG",
                                  .required = true,
                                  .yieldKey = true,
                                  .codeTable = "NCGNCFLG"});
  f.End();

  f.BeginGroup("GroupBox2", "发票列表");
  lbHint = f.Add<TNVTipLabel>({.name = "lbHint", .caption = "双击单笔发票信息可修改“融资金额”"});
  lvInvoice = f.Add<TNVListView>({.name = "lvInvoice"});
  f.End();

  f.BeginButtons();
  btnEdit = f.Add<TNVButton>({.name = "btnEdit", .caption = "修改融资金额(&M)"});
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

void TFactFinancingFrm::PresetInvoice(NVProperty& invoice) { SetAmount(invoice, "RELAMT", FieldOf(invoice, "CRDAMT")); }

bool TFactFinancingFrm::EditInvoice(NVProperty& invoice) {
  TFinancingEditFrm dialog(this, invoice, &WindowServices());
  if (dialog.ShowModal() != TInvoiceRowDialog::kAccepted) return false;
  SetAmount(invoice, "RELAMT", FieldOf(dialog.Record(), "RELAMT"));
  return true;
}

bool TFactFinancingFrm::CompleteSubmission(NVProperty& header, NVPropertyVector&) {
  // Advance-payment financing is not offered on re-factoring business.
  if (FieldOf(header, "FCTFLG") == "P" && FieldOf(header, "BUSDSC").find(Gbk("再保理")) != NVString::npos) {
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
  edRELAMT = f.Add<TNVEdit>(
      {.name = "edRELAMT", .caption = "融资金额:", .field = "RELAMT", .required = true, .type = NVTextType::Currency});
  f.BeginButtons();
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "确定(&O)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&C)"});
  f.End();
  SetUpRow(edRELAMT, btnOk, btnCancel);
}

bool TFinancingEditFrm::CheckRow(const NVProperty& entered) {
  const auto financing = TAmount::Parse(FieldOf(entered, "RELAMT"));
  const auto financeable = TAmount::Parse(FieldOf(Record(), "CRDAMT"));
  if (financing && financeable && financing->Units() <= financeable->Units()) return true;
  RefuseAmount(Gbk("融资金额不能大于可融资金额!"));
  return false;
}
