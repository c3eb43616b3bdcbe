/*
 * Builds the sample window that the framework tests drive. The constructor lays out grouped
 * controls through TFormLayout in the order the tests expect as tab order, sets defaults and
 * connects the two buttons. InitForm, which the base class runs after each showing, fills both
 * combo boxes and the result list and counts its runs in initCount. A submit collects and checks
 * the fields, and stores the record and counts it only when every check passes.
 */
#include "samplefrm.h"

#include "nvcomponents/nvtext.h"

namespace {

// Data the window receives are the bank's: GBK in every language.
NVString Text(const char* utf8) { return NVText::FromUtf8(utf8, NVText::kGbk); }

}  // namespace

TSampleFrm::TSampleFrm(QWidget* owner, TFormServices* services) : TTemplateFrm(owner, services) {
  setWindowTitle(QString::fromUtf8("额度申请"));
  TFormLayout f(this);
  f.BeginScroll("NVScrollBox1");
  f.BeginGroup("GroupBox1", "业务信息");
  // Required but with no field, so it is checked but never appears in a collected record.
  cbxBUSMOD = f.Add<TNVComboBoxEx>({.name = "cbxBUSMOD", .caption = "业务模式:", .required = true});
  edYURREF = f.Add<TNVEdit>(
      {.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .required = true, .maxLength = 30});
  cbxLONFLG =
      f.Add<TNVComboBoxEx>({.name = "cbxLONFLG", .caption = "融资需求:", .field = "C_LONFLG", .required = true});
  f.Row("业务类别:", "lbBusTyp");
  rbtnBusTyp1 =
      f.Add<TNVRadioButton>({.name = "rbtnBusTyp1", .caption = "无追索权/综合型", .beside = true, .checked = true});
  rbtnBusTyp2 = f.Add<TNVRadioButton>({.name = "rbtnBusTyp2", .caption = "有追索权", .beside = true});
  chkBusTyp4 = f.Add<TNVCheckBox>({.name = "chkBusTyp4", .caption = "已买出口信用保险", .beside = true});
  edPTENOR = f.Add<TNVEdit>({.name = "edPTENOR",
                             .caption = "付款期限:",
                             .field = "PTENOR",
                             .required = true,
                             .maxLength = 3,
                             .type = NVTextType::Digits,
                             .suffix = "天"});
  // Disabled: Tab skips it, and it is collected as an empty value even though marked required.
  edOTHWAY = f.Add<TNVEdit>({.name = "edOTHWAY",
                             .caption = "其他付款方式:",
                             .field = "OTHWAY",
                             .required = true,
                             .maxLength = 35,
                             .disabled = true});
  // The suffix label gets its own name, so a catalogue row can address it.
  edREQAMT = f.Add<TNVEdit>({.name = "edREQAMT",
                             .caption = "申请额度:",
                             .field = "C_REQAMT",
                             .required = true,
                             .type = NVTextType::Currency,
                             .suffix = "币种",
                             .suffixName = "lbREQAMT_CCY"});
  dtSTADAT = f.Add<TNVDateTimePicker>({.name = "dtSTADAT", .caption = "起始日期:", .field = "STADAT"});
  f.End();
  f.BeginGroup("GroupBox2", "买方资料");
  edBUYNAM = f.Add<TNVEdit>({.name = "edBUYNAM",
                             .caption = "买方名称:",
                             .field = "BUYNAM",
                             .required = true,
                             .maxLength = 200,
                             .type = NVTextType::NoChinese});
  edBUYTEL = f.Add<TNVEdit>({.name = "edBUYTEL",
                             .caption = "买方联系电话:",
                             .field = "BUYTEL",
                             .maxLength = 35,
                             .type = NVTextType::Telephone});
  edBUYEML = f.Add<TNVEdit>(
      {.name = "edBUYEML", .caption = "买方Email:", .field = "BUYEML", .maxLength = 70, .type = NVTextType::Email});
  memCOMENT = f.Add<TNVMemo>({.name = "memCOMENT", .caption = "备注:", .field = "COMENT", .maxLength = 100});
  f.End();
  // Inside the scroll box but outside both groups, and it has no field, so a collect limited to a
  // group never reaches it.
  lvResult = f.Add<TNVListView>({.name = "lvResult"});
  f.End();
  f.BeginButtons();
  btnSubmit = f.Add<TNVButton>({.name = "btnSubmit", .caption = "提交(&S)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  // Column keys match the record fields that InitForm adds.
  lvResult->SetColumns("TRXNBR; C_STATUS; BUSAMT");
  lvResult->SetColumnCaptions({QString::fromUtf8("流水号"), QString::fromUtf8("状态"), QString::fromUtf8("金额")});
  // Starts the currency edit at a value that already passes its check.
  edREQAMT->SetValue("0.00");
  memCOMENT->setMaximumHeight(60);
  lvResult->setMinimumHeight(90);
  resize(560, 640);
  connect(btnSubmit, &QPushButton::clicked, this, &TSampleFrm::btnSubmitClick);
  connect(btnExit, &QPushButton::clicked, this, &TSampleFrm::btnExitClick);
}

// InitForm runs on every showing, so the list is cleared first; without that each showing would
// add the two rows again.
void TSampleFrm::InitForm() {
  ++initCount;
  NVPropertyVector modes{{{"BUSMOD", "00001"}, {"MODALS", Text("出口保理")}}};
  // The mode key and text are taken from the BUSMOD and MODALS fields of each record.
  cbxBUSMOD->InitEx(modes, "BUSMOD", "MODALS");
  cbxLONFLG->Init(NVProperty{{"Y", Text("需要")}, {"N", Text("不需要")}}, false);
  // Preselects "Y", which a valid submit collects as "Y-" plus its text.
  cbxLONFLG->IndexStr("Y");
  lvResult->Clear();
  lvResult->Add(NVPropertyVector{{{"TRXNBR", "0001"}, {"C_STATUS", Text("等待批准")}, {"BUSAMT", "1,000.00"}},
                                 {{"TRXNBR", "0002"}, {"C_STATUS", Text("已受理")}, {"BUSAMT", "25,300.50"}}},
                "TRXNBR; C_STATUS; BUSAMT");
}

void TSampleFrm::btnSubmitClick() {
  NVProperty record;
  // On failure CollectAndCheck has already shown the message and moved focus, so the handler only
  // returns, and submitted and submitCount stay unchanged.
  if (!CollectAndCheck(record)) return;
  submitted = record;
  ++submitCount;
  ShowMsg("NVIF000");
}

void TSampleFrm::btnExitClick() { CloseWindow(0); }
