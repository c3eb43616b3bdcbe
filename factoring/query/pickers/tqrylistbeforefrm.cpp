/*
 * A single-list picker. InitForm fills the list from QueryLimitList1 for the request's SELNBR,
 * ENTTYP and FCTTAG. btnSelectClick maps the selected line back by CONNUM to the stored record,
 * makes it Business(), and closes with kChosen.
 */
#include "factoring/query/pickers/tqrylistbeforefrm.h"

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/windowguard.h"
#include "shell/framework/formlayout.h"

namespace {

const factoring::TColumn kColumns[] = {
    {"保理业务编号", "CONNUM"}, {"进口商名称", "BUYNAM"},     {"出口商名称", "SELNAM"}, {"业务类别", "BUSDSC"},
    {"核准额度", "C_CLTAMT"},   {"额度币种", "CONCCY"},       {"生效日", "STRDAT"},     {"到期日", "ENDDAT"},
    {"付款期限", "PTENOR"},     {"账期起始标志", "C_PFDFLG"}, {"付款方式", "C_PAYWAY"},
};

}  // namespace

factoring::TColumns TQryListBeforeFrm::Columns() { return kColumns; }

TQryListBeforeFrm::TQryListBeforeFrm(QWidget* owner, const NVProperty& request, TFactoringFormServices* services)
    : TFactoringFrm(owner, services), request_(request) {
  setWindowTitle(QString::fromUtf8("查询关联列表"));
  TFormLayout f(this);
  f.BeginGroup("gbBusiness", "以下是查询到的关联列表");
  lvBusiness = f.Add<TNVListView>({.name = "lvBusiness"});
  f.End();
  f.BeginButtons();
  btnSelect = f.Add<TNVButton>({.name = "btnSelect", .caption = "选择(&S)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  factoring::SetUpResultList(lvBusiness, kColumns);
  lvBusiness->setSelectionMode(QAbstractItemView::SingleSelection);
  resize(760, 360);

  connect(btnSelect, &QPushButton::clicked, this, &TQryListBeforeFrm::btnSelectClick);
  // A double click runs the same handler, so it follows the same one-row rule and shows the same
  // messages.
  connect(lvBusiness, &QAbstractItemView::doubleClicked, this, &TQryListBeforeFrm::btnSelectClick);
  SetExitButton(btnExit);
}

void TQryListBeforeFrm::InitForm() {
  Guarded(this, [this] {
    NVProperty conditions{{"CUSCOD", FieldOf(request_, "SELNBR")},
                          {"ENTTYP", FieldOf(request_, "ENTTYP")},
                          {"FCTTAG", FieldOf(request_, "FCTTAG")}};
    // A failed query leaves the list untouched. rows_ is what btnSelectClick searches, so it must
    // stay in step with what the list shows.
    if (!Factoring().QueryLimitList1(conditions, rows_)) return;
    lvBusiness->Clear();
    lvBusiness->Add(rows_, factoring::FieldList(kColumns));
    factoring::FitColumns(lvBusiness);
  });
}

void TQryListBeforeFrm::btnSelectClick() {
  // Cleared first, so a failed pick never leaves an earlier choice behind.
  business_.clear();
  QModelIndexList selected = lvBusiness->selectionModel()->selectedRows();
  NVProperty line;
  if (selected.size() != 1 || !lvBusiness->Get(line, factoring::FieldList(kColumns), selected.front().row())) {
    ShowMsg("NVIF014");
    return;
  }
  NVString connum = FieldOf(line, "CONNUM");
  // The first record with the line's CONNUM wins. If none matches, NVIF014 is shown, just as when
  // nothing is selected.
  for (const auto& record : rows_) {
    if (FieldOf(record, "CONNUM") != connum) continue;
    business_ = record;
    CloseWindow(kChosen);
    return;
  }
  ShowMsg("NVIF014");
}
