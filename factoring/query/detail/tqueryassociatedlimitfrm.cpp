/*
 * Builds the associated-limit query window and runs its single query. The constructor lays out the
 * account combo with a read-only name field beside it, an optional buyer name, and a result list
 * of the eleven kColumns. fields_ is derived from the same columns and is used for every read and
 * write of the list. InitForm loads the export-side factoring accounts and shows the first one's
 * name. btnQryClick collects the conditions, runs QueryFactoringList in a way the user can stop,
 * then fills the list and fits its columns.
 */
#include "factoring/query/detail/tqueryassociatedlimitfrm.h"

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/factoraccounts.h"
#include "factoring/common/windows/listwidthfit.h"
#include "factoring/common/windows/queryprogress.h"
#include "factoring/common/windows/windowguard.h"
#include "shell/framework/formlayout.h"

namespace {

// This is the width passed to NarrowToWidth, the narrowest the name and category columns are
// squeezed to.
constexpr int kNarrowestName = 72;

const factoring::TColumn kColumns[] = {
    {"保理业务编号", "CONNUM"}, {"业务类别", "BUSDSC"},   {"卖方名称", "SELNAM"},   {"买方名称", "BUYNAM"},
    {"保理商名称", "IMPNAM"},   {"额度币种", "CLBCCY"},   {"额度生效日", "STADAT"}, {"额度到期日", "ENDDAT"},
    {"核准额度", "C_CLBAMT"},   {"可用额度", "C_OTCAMT"}, {"额度状态", "C_EXTCOL"},
};

}  // namespace

factoring::TColumns TQueryAssociatedLimitFrm::Columns() { return kColumns; }

TQueryAssociatedLimitFrm::TQueryAssociatedLimitFrm(QWidget* owner, TFactoringFormServices* services)
    : TFactoringFrm(owner, services), fields_(factoring::FieldList(kColumns)) {
  setWindowTitle(QString::fromUtf8("买卖方关联额度查询"));
  TFormLayout f(this);
  f.BeginGroup("gbCondition", "查询条件");
  cbxFCTVAL =
      f.Add<TNVComboBoxEx>({.name = "cbxFCTVAL", .caption = "卖方客户号:", .field = "SELNBR", .required = true});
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

  factoring::SetUpResultList(lvLimit, kColumns);
  // The names and the category give way when the window is narrow (their cells show the whole
  // text as a tool tip): first the seller's, the one chosen above, the buyer's last.
  factoring::NarrowToWidth(lvLimit, {2, 1, 4, 3}, kNarrowestName);

  connect(btnQry, &QPushButton::clicked, this, &TQueryAssociatedLimitFrm::btnQryClick);
  connect(cbxFCTVAL, &QComboBox::currentIndexChanged, this, &TQueryAssociatedLimitFrm::cbxFCTVALChange);
  SetExitButton(btnExit);
}

void TQueryAssociatedLimitFrm::InitForm() {
  Guarded(this, [this] {
    // Passing "E" loads the export-side accounts into both accounts_ and the combo. The direct
    // call then fills the name for the first account without waiting for an index change.
    factoring::LoadFactorAccounts(Factoring(), cbxFCTVAL, accounts_, "E");
    cbxFCTVALChange();
  });
}

void TQueryAssociatedLimitFrm::cbxFCTVALChange() {
  edFCTNAM->SetValue(factoring::FactorName(accounts_, cbxFCTVAL->GetKey()));
}

void TQueryAssociatedLimitFrm::btnQryClick() {
  Guarded(this, [this] {
    // A query the user stops puts the list back as it was.
    NVPropertyVector previous;
    // The current rows are saved before clearing so that a stopped query can restore them. When
    // CollectAndCheck fails or the service gives no answer, the list stays empty.
    lvLimit->Get(previous, fields_, false);
    lvLimit->Clear();
    NVProperty conditions;
    if (!CollectAndCheck(conditions)) return;
    NVPropertyVector rows;
    bool answered = false;
    // RunStoppable returns false when the user stops the query. Separately, answered records
    // whether the service itself returned true.
    if (!RunStoppable(this, btnQry, [&] { answered = Factoring().QueryFactoringList(conditions, rows); })) {
      lvLimit->Add(std::move(previous), fields_);
      return;
    }
    if (!answered) return;
    lvLimit->Clear();
    lvLimit->Add(std::move(rows), fields_);
    // Once filled, the columns are fitted to their content, then to the window's width, and then
    // the number of lines found is shown.
    factoring::FitColumns(lvLimit);
    factoring::FitToWidth(lvLimit);
    factoring::ShowFound(lvLimit);
  });
}
