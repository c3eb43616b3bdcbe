/*
 * Builds the advanced query dialog and turns its choices into one condition record. The
 * constructor lays out the eight state boxes, all checked at first, the base condition group and
 * the two buttons. InitForm then fills the transaction-type box from the side's code table and
 * sets a date range that ends on the server date. On "确定(&Q)", btnOKClick checks the dates and
 * fields, adds ENTTYP and the two state strings built by StateStrings, stores the record and
 * closes with kAccepted. Conditions() therefore holds a record only after an accepted close.
 */
#include "factoring/query/comprehensive/tadvinfoqryfrm.h"

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/windowguard.h"
#include "formats/nvdate.h"
#include "shell/framework/formlayout.h"

namespace factoring {

// Both outputs are cleared first, so passing references into an existing record overwrites its
// values instead of appending. Example: with only success and reject checked, autstr is "FIN" and
// rtnstr is "SR"; with only toAut checked, autstr is "AUT" and rtnstr is empty.
void StateStrings(const TStateChoice& c, NVString& autstr, NVString& rtnstr) {
  autstr.clear();
  rtnstr.clear();
  if (c.toAut) autstr += "AUT";
  if (c.bankAccept) autstr += "BNK";
  if (c.autFinish) autstr += "NTE";
  // The array order fixes the letter order of RTNSTR as S, R, F, D, C, whatever order the boxes
  // were checked in.
  const std::pair<bool, const char*> finished[] = {
      {c.success, "S"}, {c.reject, "R"}, {c.fail, "F"}, {c.exceed, "D"}, {c.cancel, "C"}};
  for (const auto& [checked, flag] : finished)
    if (checked) rtnstr += flag;
  // FIN is appended once, after the request states, and only when at least one finished box is
  // checked. All eight checked give "AUTBNKNTEFIN" and "SRFDC"; none checked leaves both empty.
  if (!rtnstr.empty()) autstr += "FIN";
}

}  // namespace factoring

TAdvInfoQryFrm::TAdvInfoQryFrm(QWidget* owner, const NVString& side, TFactoringFormServices* services)
    : TFactoringFrm(owner, services), side_(side) {
  setWindowTitle(QString::fromUtf8("高级综合查询"));
  TFormLayout f(this);
  f.BeginGroup("gbState", "请选择业务状态");
  // Every box starts checked, so an untouched dialog asks for business in every state.
  chkToAut = f.Add<TNVCheckBox>({.name = "chkToAut", .caption = "等待审批", .checked = true});
  chkBankAccept = f.Add<TNVCheckBox>({.name = "chkBankAccept", .caption = "银行受理", .beside = true, .checked = true});
  chkAutFinish = f.Add<TNVCheckBox>({.name = "chkAutFinish", .caption = "终审完毕", .beside = true, .checked = true});
  chkSuccess = f.Add<TNVCheckBox>({.name = "chkSuccess", .caption = "执行成功", .beside = true, .checked = true});
  chkReject = f.Add<TNVCheckBox>({.name = "chkReject", .caption = "审批人否决", .checked = true});
  chkFail = f.Add<TNVCheckBox>({.name = "chkFail", .caption = "执行失败", .beside = true, .checked = true});
  chkExceed = f.Add<TNVCheckBox>({.name = "chkExceed", .caption = "过期", .beside = true, .checked = true});
  chkCancel = f.Add<TNVCheckBox>({.name = "chkCancel", .caption = "撤消", .beside = true, .checked = true});
  f.End();
  // The group is kept because btnOKClick passes it to CollectAndCheck when gathering and checking
  // the base fields.
  gbCondition = f.BeginGroup("gbCondition", "请输入基本查询条件");
  edCONNUM = f.Add<TNVEdit>({.name = "edCONNUM", .caption = "保理业务编号号:", .field = "CONNUM", .maxLength = 16});
  edYURREF = f.Add<TNVEdit>({.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .maxLength = 30});
  cbxENTTYP = f.Add<TNVComboBoxEx>({.name = "cbxENTTYP", .caption = "交易类型:", .field = "C_ENTTYP"});
  edUser = f.Add<TNVEdit>({.name = "edUser", .caption = "经办用户:", .field = "OPRLGN", .maxLength = 30});
  dtBegDate =
      f.Add<TNVDateTimePicker>({.name = "dtBegDate", .caption = "查询日期:", .field = "BEGDAT", .display = "起始日期"});
  f.Add<TNVLabel>({.name = "lbTo", .caption = "至", .beside = true});
  dtEndDate = f.Add<TNVDateTimePicker>({.name = "dtEndDate", .field = "ENDDAT", .display = "结束日期", .beside = true});
  f.End();
  f.BeginButtons();
  btnOK = f.Add<TNVButton>({.name = "btnOK", .caption = "确定(&Q)"});
  btnCancel = f.Add<TNVButton>({.name = "btnCancel", .caption = "取消(&X)"});
  f.End();

  connect(btnOK, &QPushButton::clicked, this, &TAdvInfoQryFrm::btnOKClick);
  SetExitButton(btnCancel);
}

void TAdvInfoQryFrm::InitForm() {
  Guarded(this, [this] {
    // Only "E" picks NCENTTP1; any other side value, "I" included, picks NCENTTP2.
    NVProperty types = Factoring().CodeTable(side_ == "E" ? "NCENTTP1" : "NCENTTP2");
    NVPropertyVector items;
    // The first item has an empty key and the text of BCL0004. IndexFirst selects it, so by
    // default ENTTYP goes out empty.
    items.push_back({{"KEY", ""}, {"TEXT", Services().ComposeText("BCL0004")}});
    for (const auto& [code, text] : types) items.push_back({{"KEY", code}, {"TEXT", code + "-" + text}});
    cbxENTTYP->InitEx(items, "KEY", "TEXT");
    cbxENTTYP->IndexFirst();
    NVString today = Factoring().ServerDate();
    dtEndDate->Set(today);
    // The start lies 99 days before the server date, one day short of the kMaxRangeDays that
    // btnOKClick checks.
    dtBegDate->Set(nvdate::AddDays(today, -kDefaultRangeDays));
  });
}

void TAdvInfoQryFrm::btnOKClick() {
  // Clearing first means a failed check leaves no earlier record behind.
  conditions_.clear();
  NVProperty conditions;
  // The dates are checked before the fields; either failure returns and leaves the dialog open.
  if (!CheckDates(dtBegDate->Value(), dtEndDate->Value(), kMaxRangeDays)) return;
  if (!CollectAndCheck(conditions, gbCondition)) return;
  // The box shows "code-text"; the bank filters on the code ("all" sends it empty).
  conditions["ENTTYP"] = cbxENTTYP->GetKey();
  factoring::StateStrings(
      {chkToAut->isChecked(), chkBankAccept->isChecked(), chkAutFinish->isChecked(), chkSuccess->isChecked(),
       chkReject->isChecked(), chkFail->isChecked(), chkExceed->isChecked(), chkCancel->isChecked()},
      conditions["AUTSTR"], conditions["RTNSTR"]);
  // The record is stored only once every check has passed, just before the accepted close.
  conditions_ = std::move(conditions);
  CloseWindow(kAccepted);
}
