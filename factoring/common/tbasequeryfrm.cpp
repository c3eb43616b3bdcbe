/*
 * Business list window for one side: a conditions group, query and exit buttons, and a splitter
 * that holds the result list above two browser pages. InitForm fills the transaction type box and
 * the date range. The query button checks the conditions, adds the fixed fields and asks for
 * pending business. It keeps the full records in rows_ and shows only kFields in the list.
 * Selecting exactly one row finds its record in rows_ by REQNBR and passes it to ShowBusiness; any
 * other selection leaves the pages blank.
 */
#include "tbasequeryfrm.h"

#include <QSplitter>
#include <QUrl>

#include "factoringservices.h"
#include "resultlist.h"
#include "servertime.h"
#include "shell/formlayout.h"
#include "shell/hostservices.h"
#include "nvcomponents/tnvbrowser.h"
#include "params/tsysproperty.h"
#include "windowguard.h"

TBaseQueryFrm::TBaseQueryFrm(Side side, std::string transactionCode, QWidget* owner)
    : TTemplateFrm(owner), side_(side), code_(std::move(transactionCode)) {
  TFormLayout f(this);
  f.BeginGroup("gbCondition", "请输入查询条件");
  cbxENTTYP = f.Add<TNVComboBoxEx>({.name = "cbxENTTYP", .caption = "交易类型:", .field = "C_ENTTYP"});
  edYURREF = f.Add<TNVEdit>({.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .maxLength = 30});
  edUser = f.Add<TNVEdit>({.name = "edUser", .caption = "经办用户:", .field = "OPRLGN", .maxLength = 30});
  dtBegDate = f.Add<TNVDateTimePicker>({.name = "dtBegDate", .caption = "查询日期:", .field = "BEGDAT",
                                        .display = "起始日期"});
  f.Add<TNVLabel>({.name = "lbTo", .caption = "至", .beside = true});
  dtEndDate = f.Add<TNVDateTimePicker>({.name = "dtEndDate", .field = "ENDDAT", .display = "结束日期",
                                        .beside = true});
  edCONNUM = f.Add<TNVEdit>({.name = "edCONNUM", .caption = "保理业务编号号:", .field = "CONNUM", .maxLength = 16});
  f.End();
  f.BeginButtons();
  btnQry = f.Add<TNVButton>({.name = "btnQry", .caption = "查询(&Q)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  // The list and the detail pages share the space in between, divided by a splitter.
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter1");
  auto* listBox = new TNVGroupBox(splitter);
  listBox->setObjectName("gbResult");
  listBox->setTitle(QString::fromUtf8("以下是查询到的信息"));
  auto* listLayout = new QVBoxLayout(listBox);
  lvLimit = new TNVListView(listBox);
  lvLimit->setObjectName("lvLimit");
  listLayout->addWidget(lvLimit);
  pcDetail = new TNVPageControl(splitter);
  pcDetail->setObjectName("pcDetail");
  wbDetail = new TNVBrowser(pcDetail->AddPage("tsDetail", QString::fromUtf8("交易明细")));
  wbDetail->setObjectName("wbDetail");
  wbFlow = new TNVBrowser(pcDetail->AddPage("tsFlow", QString::fromUtf8("业务流程")));
  wbFlow->setObjectName("wbFlow");
  for (TNVBrowser* view : {wbDetail, wbFlow}) {
    auto* pageLayout = new QVBoxLayout(view->parentWidget());
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(view);
  }
  // The splitter goes in at position 1 of the window's column with stretch 1, so it takes the
  // spare height. If the layout is not a QBoxLayout, the splitter is added to no layout.
  if (auto* column = qobject_cast<QBoxLayout*>(layout())) column->insertWidget(1, splitter, 1);

  // Column 7 names the seller's or the buyer's customer number depending on the side.
  const bool exportSide = side_ == Side::Export;
  factoring::SetUpResultList(lvLimit, kFields, {"业务模式", "业务参考号", "保理业务编号", "交易对手名称", "保理商名称", "业务类别",
                              "交易类型", exportSide ? "卖方客户号" : "买方客户号", "币种", "请求日期",
                              "请求状态/结果", "流程实例号"});
  // Twelve widths, one for each caption above, in the same order; the alignments below also
  // address columns by that index.
  const int widths[] = {100, 120, 150, 200, 200, 120, 100, 80, 70, 85, 100, 100};
  for (int column = 0; column < 12; ++column) lvLimit->setColumnWidth(column, widths[column]);
  lvLimit->SetColumnAlignment(8, Qt::AlignCenter);
  lvLimit->SetColumnAlignment(9, Qt::AlignCenter);
  lvLimit->SetColumnAlignment(10, Qt::AlignRight | Qt::AlignVCenter);
  lvLimit->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvLimit->setShowGrid(true);

  connect(btnQry, &QPushButton::clicked, this, &TBaseQueryFrm::btnQryClick);
  connect(lvLimit->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TBaseQueryFrm::lvLimitSelectItem);
  SetExitButton(btnExit);
}

void TBaseQueryFrm::InitForm() {
  // A TException raised while loading is shown through the window's message box, and the window
  // stays as it was.
  Guarded(this, [this] {
    NVProperty types;
    factoring::Props().GetNewHostParam(side_ == Side::Export ? "NCENTTP1" : "NCENTTP2", types);
    NVPropertyVector items;
    // The first entry has an empty key and stands for all types. IndexFirst below selects it, so a
    // fresh window filters on no type.
    items.push_back({{"KEY", ""}, {"TEXT", ComposeMessage("BCL0004", true)}});
    for (const auto& [code, text] : types) items.push_back({{"KEY", code}, {"TEXT", code + "-" + text}});
    cbxENTTYP->InitEx(items, "KEY", "TEXT");
    cbxENTTYP->IndexFirst();
    NVString today = factoring::ServerDate();
    dtEndDate->Set(today);
    // The range opens as kDefaultRangeDays days ending on the server's date, not the local clock.
    dtBegDate->Set(factoring::AddDays(today, -kDefaultRangeDays));
  });
}

void TBaseQueryFrm::btnQryClick() {
  Guarded(this, [this] { RunQuery(); });
}

void TBaseQueryFrm::RunQuery() {
  NVProperty conditions;
  // The dates are checked before the other conditions are collected. Either failure returns before
  // anything is cleared, so the previous results stay.
  if (!CheckDates(dtBegDate->Value(), dtEndDate->Value(), kMaxRangeDays)) return;
  if (!CollectAndCheck(conditions)) return;
  // The box shows "code-text"; the bank filters on the code ("all" sends it empty).
  conditions["ENTTYP"] = cbxENTTYP->GetKey();
  conditions["AUTSTR"] = "AUTBNKNTEFIN";
  conditions["RTNSTR"] = "SRFDCQ";
  conditions["FCTTAG"] = side_ == Side::Export ? "E" : "I";
  conditions["BUSCOD"] = factoring::kBusinessCode;
  // The list, the pages and rows_ are all emptied before asking, so a failed query leaves nothing
  // stale for a later selection to find.
  lvLimit->Clear();
  BlankPages();
  rows_.clear();
  if (!factoring::QueryPendingBusiness(code_, conditions, rows_)) return;
  factoring::PostProcess(rows_, factoring::Props());
  lvLimit->Add(rows_, kFields);
}

void TBaseQueryFrm::lvLimitSelectItem() {
  BlankPages();
  QModelIndexList selected = lvLimit->selectionModel()->selectedRows();
  // No selection, or several rows, leaves the pages blank.
  if (selected.size() != 1) return;
  NVProperty line;
  if (!lvLimit->Get(line, kFields, selected.front().row())) return;
  NVString reqnbr = FieldOf(line, "REQNBR");
  // The list holds only kFields, so the full record is looked up in rows_. With a repeated REQNBR
  // the first match is shown, and with no match the pages stay blank.
  for (const auto& record : rows_) {
    if (FieldOf(record, "REQNBR") != reqnbr) continue;
    Guarded(this, [&] { ShowBusiness(record); });
    return;
  }
}

// Each page is sent to about:blank and then cleared.
void TBaseQueryFrm::BlankPages() {
  wbDetail->setSource(QUrl("about:blank"));
  wbDetail->clear();
  wbFlow->setSource(QUrl("about:blank"));
  wbFlow->clear();
}

// Shows nothing here, so a selection leaves both pages blank.
void TBaseQueryFrm::ShowBusiness(const NVProperty&) {}
