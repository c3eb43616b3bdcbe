/*
 * Builds and runs the detail-query window of one side. The constructor lays out the conditions,
 * the result list and the buttons, choosing captions and fields by side. InitForm then fills the
 * account and currency boxes and opens the date range at the bank's date. A query click collects
 * and checks the conditions, runs the description's detail service through its member pointer
 * while the query button can stop it, and fills the list; AfterQuery follows every click. The
 * window keeps only a reference to its description, so the description must outlive the window.
 */
#include "factoring/common/windows/tbaseiffrm.h"

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/factoraccounts.h"
#include "factoring/common/windows/queryprogress.h"
#include "factoring/common/windows/windowguard.h"
#include "formats/nvdate.h"
#include "shell/core/hostservices.h"
#include "shell/framework/formlayout.h"

TBaseIFFrm::TBaseIFFrm(Side side, const TDetailQueryDef& def, QWidget* owner, TFactoringFormServices* services)
    : TFactoringFrm(owner, services), side_(side), def_(def), fields_(factoring::FieldList(def.columns)) {
  // Export lists the seller's accounts (SELNBR) and asks for a buyer's name; import lists the
  // buyer's accounts (BUYNBR) and asks for a seller's name.
  const bool exportSide = side_ == Side::Export;
  setWindowTitle(QString::fromUtf8(def.caption));
  TFormLayout f(this);
  f.BeginGroup("gbCondition", "请输入查询条件");
  cbxFCTVAL = f.Add<TNVComboBoxEx>({.name = "cbxFCTVAL",
                                    .caption = exportSide ? "卖方客户号:" : "买方客户号:",
                                    .field = exportSide ? "SELNBR" : "BUYNBR",
                                    .required = true});
  edFCTNAM = f.Add<TNVEdit>({.name = "edFCTNAM", .field = "FCTNAM", .beside = true, .readOnly = true});
  NVEdit1 = f.Add<TNVEdit>({.name = "NVEdit1",
                            .caption = exportSide ? "买方名称:" : "卖方名称:",
                            .field = exportSide ? "BUYNAM" : "SELNAM",
                            .maxLength = 200});
  dtSTADAT =
      f.Add<TNVDateTimePicker>({.name = "dtSTADAT", .caption = "查询日期:", .field = "STADAT", .display = "起始日期"});
  f.Add<TNVLabel>({.name = "lbTo", .caption = "至", .beside = true});
  dtENDDAT = f.Add<TNVDateTimePicker>({.name = "dtENDDAT", .field = "ENDDAT", .display = "结束日期", .beside = true});
  cbxIVCCCY = f.Add<TNVComboBoxEx>({.name = "cbxIVCCCY", .caption = "币种:", .field = "IVCCCY", .yieldKey = true});
  f.End();
  gbResult = f.BeginGroup("gbResult", def.heading);
  lvResult = f.Add<TNVListView>({.name = "lvResult"});
  f.End();
  f.BeginButtons();
  btnQry = f.Add<TNVButton>({.name = "btnQry", .caption = "查询(&Q)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  factoring::SetUpResultList(lvResult, def.columns);

  connect(btnQry, &QPushButton::clicked, this, &TBaseIFFrm::btnQryClick);
  connect(cbxFCTVAL, &QComboBox::currentIndexChanged, this, &TBaseIFFrm::cbxFCTVALChange);
  SetExitButton(btnExit);
}

QWidget* TBaseIFFrm::ResultArea() const { return gbResult; }

bool TBaseIFFrm::Query(const NVProperty& conditions, NVPropertyVector& rows) {
  // The answer flag comes straight from the description's service; RunQuery fills the list only
  // when it is true.
  return (Factoring().*def_.query)(conditions, rows);
}

void TBaseIFFrm::InitForm() {
  Guarded(this, [this] {
    // Accounts come first, because LoadAccounts also fills the name edit from the account the box
    // then shows.
    LoadAccounts();
    LoadCurrencies();
    NVString today = Factoring().ServerDate();
    dtENDDAT->Set(today);
    // The range opens kDefaultRangeDays (30) back: it starts at the bank's date less 30 days and
    // ends at the bank's date itself.
    dtSTADAT->Set(nvdate::AddDays(today, -kDefaultRangeDays));
  });
}

void TBaseIFFrm::LoadAccounts() {
  // "E" or "I" picks the side's accounts. The name edit is then set directly, so it matches the
  // box even when filling the box emits no index change.
  factoring::LoadFactorAccounts(Factoring(), cbxFCTVAL, accounts_, side_ == Side::Export ? "E" : "I");
  cbxFCTVALChange();
}

void TBaseIFFrm::LoadCurrencies() {
  NVProperty currencies;
  Factoring().CurrencyList(currencies);
  NVPropertyVector items;
  // The currency list maps code to number: the number becomes the key sent as IVCCCY, and the code
  // is the text shown.
  for (const auto& [code, number] : currencies) items.push_back({{"KEY", number}, {"TEXT", code}});
  cbxIVCCCY->InitEx(items, "KEY", "TEXT");
  // An entry with an empty key goes first and is selected, so the window opens with no currency
  // chosen.
  cbxIVCCCY->InsertText(0, "", Services().ComposeText("BCL0004"));
  cbxIVCCCY->IndexFirst();
}

// The name is looked up among the accounts loaded for the box, by the box's current value.
void TBaseIFFrm::cbxFCTVALChange() { edFCTNAM->SetValue(factoring::FactorName(accounts_, cbxFCTVAL->GetAnsiString())); }

void TBaseIFFrm::btnQryClick() {
  Guarded(this, [this] { RunQuery(); });
  // AfterQuery sits outside the guard, so it runs even when the query threw.
  AfterQuery();
}

void TBaseIFFrm::RunQuery() {
  // A query the user stops puts the list back as it was.
  NVPropertyVector previous;
  lvResult->Get(previous, fields_, false);
  // The list is emptied before the checks, so a refused condition or an unanswered query leaves it
  // empty.
  lvResult->Clear();
  NVProperty conditions;
  if (!CollectAndCheck(conditions)) return;
  // The dates are checked from the collected record and may be at most kMaxRangeDays (100) apart.
  if (!CheckDates(FieldOf(conditions, "STADAT"), FieldOf(conditions, "ENDDAT"), kMaxRangeDays)) return;
  NVPropertyVector rows;
  bool answered = false;
  // RunStoppable gives false when the user stopped the query; answered stays false when the
  // service refused.
  if (!RunStoppable(this, btnQry, [&] { answered = Query(conditions, rows); })) {
    lvResult->Add(std::move(previous), fields_);
    return;
  }
  if (!answered) return;
  lvResult->Add(std::move(rows), fields_);
  factoring::FitColumns(lvResult);
  factoring::ShowFound(lvResult);
}
