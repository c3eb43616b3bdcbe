/*
 * A query window. InitForm loads the factoring accounts into cbxFCTVAL, and each change of the
 * combo refreshes the read-only name beside it. The query button collects the required seller
 * number and the optional buyer name, runs QueryFactoringList and fills the list.
 */
#include "tqueryassociatedlimitfrm.h"

#include "factoraccounts.h"
#include "factoringservices.h"
#include "resultlist.h"
#include "shell/formlayout.h"
#include "windowguard.h"

TQueryAssociatedLimitFrm::TQueryAssociatedLimitFrm(QWidget* owner) : TTemplateFrm(owner) {
  setWindowTitle(QString::fromUtf8("买卖方关联额度查询"));
  TFormLayout f(this);
  f.BeginGroup("gbCondition", "查询条件");
  cbxFCTVAL = f.Add<TNVComboBoxEx>({.name = "cbxFCTVAL", .caption = "卖方客户号:", .field = "SELNBR",
                                    .required = true});
  edFCTNAM = f.Add<TNVEdit>({.name = "edFCTNAM", .field = "FCTNAM", .beside = true, .readOnly = true});
  edBuyer = f.Add<TNVEdit>({.name = "edBuyer", .caption = "买方名称:", .field = "BUYNAM", .maxLength = 200});
  f.End();
  f.BeginGroup("gbResult", "关联额度信息");
  lvLimit = f.Add<TNVListView>({.name = "lvLimit"});
  f.End();
  f.BeginButtons();
  btnQry = f.Add<TNVButton>({.name = "btnQry", .caption = "查询(&Q)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  // The eleven headings line up, in order, with the eleven fields of kFields.
  factoring::SetUpResultList(lvLimit, kFields, {"保理业务编号", "业务类别", "卖方名称", "买方名称", "保理商名称", "额度币种",
                              "额度生效日", "额度到期日", "核准额度", "可用额度", "额度状态"});

  connect(btnQry, &QPushButton::clicked, this, &TQueryAssociatedLimitFrm::btnQryClick);
  connect(cbxFCTVAL, &QComboBox::currentIndexChanged, this, &TQueryAssociatedLimitFrm::cbxFCTVALChange);
  SetExitButton(btnExit);
}

void TQueryAssociatedLimitFrm::InitForm() {
  Guarded(this, [this] {
    factoring::LoadFactorAccounts(cbxFCTVAL, accounts_);
    // Called directly so that the name shows for the account selected after loading, not only
    // after the user changes it.
    cbxFCTVALChange();
  });
}

void TQueryAssociatedLimitFrm::cbxFCTVALChange() {
  edFCTNAM->SetValue(factoring::FactorName(accounts_, cbxFCTVAL->GetKey()));
}

void TQueryAssociatedLimitFrm::btnQryClick() {
  Guarded(this, [this] {
    // Cleared before the checks, so a failed check or query shows an empty list rather than old
    // results.
    lvLimit->Clear();
    NVProperty conditions;
    if (!CollectAndCheck(conditions)) return;
    NVPropertyVector rows;
    if (!factoring::QueryFactoringList(conditions, rows)) return;
    lvLimit->Clear();
    lvLimit->Add(rows, kFields);
    factoring::FitColumns(lvLimit);
  });
}
