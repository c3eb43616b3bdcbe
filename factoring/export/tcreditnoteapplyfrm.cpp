#include "tcreditnoteapplyfrm.h"

#include "factoringservices.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/formlayout.h"

namespace {

const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"},     {"发票币种", "IVCCCY"},     {"发票金额", "C_IVCAMT"}, {"发票余额", "C_LEDAMT"},
    {"贷项清单号码", "DOCNBR"}, {"贷项清单日期", "DOCDAT"}, {"折让金额", "C_DOCAMT"},
};

// The stored credit note names the invoice balance IVCAMY.
const TStoredName kStoredNames[] = {{"IVCAMY", "LEDAMT"}};

const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::CreditNote,
    .columns = kColumns,
    .totalField = "DOCAMT",
    .storedNames = kStoredNames,
    .checksModeAtQuery = false,
};

}  // namespace

TCreditNoteApplyFrm::TCreditNoteApplyFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                         TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  setWindowTitle(QString::fromUtf8("贷项通知申请"));
  TFormLayout f(this);
  f.BeginGroup("GroupBox1", "业务信息");
  cbxBUSMOD =
      f.Add<TNVComboBoxEx>({.name = "cbxBUSMOD", .caption = "业务模式:", .field = "C_BUSMOD", .required = true});
  ModeViewBtn = f.Add<TNVSpeedButton>({.name = "ModeViewBtn", .caption = "查模式", .beside = true});
  btnQry = f.Add<TNVSpeedButton>({.name = "btnQry", .caption = "查询发票信息(&Q)", .beside = true});
  cbxFCTVAL = f.Add<TNVComboBoxEx>({.name = "cbxFCTVAL", .caption = "客户号:", .field = "SELNBR", .required = true});
  edFCTNAM = f.Add<TNVEdit>({.name = "edFCTNAM",
                             .field = "FCTNAM",
                             .required = true,
                             .maxLength = 200,
                             .display = "客户名称",
                             .beside = true,
                             .readOnly = true});
  edTRSAMT = f.Add<TNVEdit>(
      {.name = "edTRSAMT", .caption = "交易金额:", .field = "TRSAMT", .type = NVTextType::Currency, .disabled = true});
  edYURREF = f.Add<TNVEdit>(
      {.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .required = true, .maxLength = 30});
  edCCYNBR = f.Add<TNVEdit>({.name = "edCCYNBR", .caption = "币种:", .field = "CCYNBR", .disabled = true});
  edCONNUM = f.Add<TNVEdit>({.name = "edCONNUM", .caption = "保理业务编号:", .field = "CONNUM", .disabled = true});
  edOPPNAM = f.Add<TNVEdit>({.name = "edOPPNAM", .caption = "进口商名称:", .field = "OPPNAM", .disabled = true});
  edIMPNAM = f.Add<TNVEdit>({.name = "edIMPNAM", .caption = "保理商名称:", .field = "IMPNAM", .disabled = true});
  edBUSDSC = f.Add<TNVEdit>({.name = "edBUSDSC", .caption = "业务类别:", .field = "BUSDSC", .disabled = true});
  f.End();

  f.BeginGroup("GroupBox2", "发票列表");
  lbHint = f.Add<TNVTipLabel>({.name = "lbHint", .caption = "双击单笔发票信息可修改折让信息"});
  lvInvoice = f.Add<TNVListView>({.name = "lvInvoice"});
  f.End();

  f.BeginButtons();
  btnEdit = f.Add<TNVButton>({.name = "btnEdit", .caption = "编辑折让信息(&M)"});
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "提交(&O)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  lvInvoice->setSelectionMode(QAbstractItemView::SingleSelection);
  lbHint->setStyleSheet(QStringLiteral("color: red"));
  resize(780, 560);
  SetUpInvoices({.modes = cbxBUSMOD,
                 .modeView = ModeViewBtn,
                 .query = btnQry,
                 .customer = cbxFCTVAL,
                 .customerName = edFCTNAM,
                 .reference = edYURREF,
                 .currency = edCCYNBR,
                 .contract = edCONNUM,
                 .total = edTRSAMT,
                 .list = lvInvoice,
                 .edit = btnEdit,
                 .submit = btnOk,
                 .exit = btnExit});
}

void TCreditNoteApplyFrm::PresetInvoice(NVProperty& invoice) {
  invoice["DOCNBR"] = FieldOf(invoice, "IVCNBR");
  invoice["DOCDAT"] = Factoring().ServerDate();
  SetAmount(invoice, "DOCAMT", "0.00");
}

bool TCreditNoteApplyFrm::EditInvoice(NVProperty& invoice) {
  TCreditNoteEditFrm dialog(this, invoice, &WindowServices());
  if (dialog.ShowModal() != TInvoiceRowDialog::kAccepted) return false;
  invoice["DOCNBR"] = FieldOf(dialog.Record(), "DOCNBR");
  invoice["DOCDAT"] = FieldOf(dialog.Record(), "DOCDAT");
  SetAmount(invoice, "DOCAMT", FieldOf(dialog.Record(), "DOCAMT"));
  return true;
}

bool TCreditNoteApplyFrm::CompleteSubmission(NVProperty&, NVPropertyVector& rows) {
  // The bank refuses the whole request for an allowance of nothing; name the invoice instead.
  for (size_t i = 0; i < rows.size(); ++i) {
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
  btnDOCDAT = f.Add<TNVSpeedButton>({.name = "btnDOCDAT", .caption = "...", .beside = true});
  edTRSAMT = f.Add<TNVEdit>(
      {.name = "edTRSAMT", .caption = "折让金额:", .field = "DOCAMT", .required = true, .type = NVTextType::Currency});
  f.BeginButtons();
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "确定(&O)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&C)"});
  f.End();
  connect(btnDOCDAT, &QAbstractButton::clicked, this, [this] {
    const NVString picked = WindowServices().PickDate(edDOCDAT->Value());
    if (picked.find_first_not_of(' ') != NVString::npos) edDOCDAT->SetValue(picked);
  });
  SetUpRow(edTRSAMT, btnOk, btnCancel);
}
