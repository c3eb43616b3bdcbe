/*
 * Shows a decision's answer records in a modal list. The constructor lays out the list and exit
 * button and sets up the columns; InitForm fills the list from the copied results.
 */
#include "factoring/approval/tautresultform.h"

#include "shell/framework/formlayout.h"

namespace {

const factoring::TColumn kColumns[] = {
    {"流程实例号", "REQNBR", 110}, {"处理结果", "C_RTNFLG", 150}, {"错误信息", "ERRTXT", 320}};

}  // namespace

factoring::TColumns TAutResultForm::Columns() { return kColumns; }

TAutResultForm::TAutResultForm(QWidget* owner, const NVPropertyVector& results, TFormServices* services)
    : TTemplateFrm(owner, services), results_(results) {
  setWindowTitle(QString::fromUtf8("审批/撤销结果"));
  TFormLayout f(this);
  f.BeginGroup("gbResult", "以下是审批/撤销结果");
  lvAuthInfo = f.Add<TNVListView>({.name = "lvAuthInfo"});
  f.End();
  f.BeginButtons();
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();
  factoring::SetUpResultList(lvAuthInfo, kColumns);
  resize(640, 320);
  SetExitButton(btnExit);
}

void TAutResultForm::InitForm() {
  // Cleared first, so a second InitForm does not duplicate lines.
  lvAuthInfo->Clear();
  lvAuthInfo->Add(results_, factoring::FieldList(kColumns));
}
