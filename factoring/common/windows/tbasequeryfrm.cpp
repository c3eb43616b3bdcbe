/*
 * Builds the business list of one side and shows the business chosen in it. The constructor places
 * the conditions and the buttons, plus a splitter holding the result list over two browser pages,
 * detail and flow. InitForm fills the transaction-type box from the side's code table and opens
 * the date range at the bank's date. A query, whether from the button or from QueryWith, goes
 * through List. List adds the side's tag and the business code, runs the stoppable
 * pending-business query and keeps the full answer rows in rows_. Selecting exactly one line finds
 * its answer row by REQNBR and fills the pages; each new list or selection blanks them first.
 */
#include "factoring/common/windows/tbasequeryfrm.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <array>
#include <string_view>

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/services/pagequeries.h"
#include "factoring/common/windows/pageview.h"
#include "factoring/common/windows/queryprogress.h"
#include "factoring/common/windows/resultlist.h"
#include "factoring/common/windows/windowguard.h"
#include "formats/nvdate.h"
#include "nvcomponents/tnvbrowser.h"
#include "shell/framework/formlayout.h"

namespace {

using factoring::TColumn;

constexpr Qt::Alignment kCentred = Qt::AlignCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
// The fewest list lines the list's minimum height leaves room for.
constexpr int kMinimumListLines = 4;

// Caption, answer field and width of each business-list column, in list order; only the centred
// and right-aligned columns carry an alignment.
const std::array<TColumn, 12> kExportColumns = {{
    {"业务模式", "C_BUSMOD", 100},
    {"业务参考号", "YURREF", 120},
    {"保理业务编号", "CONNUM", 150},
    {"交易对手名称", "OPPNAM", 200},
    {"保理商名称", "IMPNAM", 200},
    {"业务类别", "BUSDSC", 120},
    {"交易类型", "C_ENTTYP", 100},
    {"卖方客户号", "SELNBR", 80},
    {"币种", "CCYNBR", 70, kCentred},
    {"请求日期", "TRSDAT", 85, kCentred},
    {"请求状态/结果", "C_RTNFLG", 100, kRight},
    {"流程实例号", "REQNBR", 100},
}};
// The import side lists the same columns; its customer is the buyer.
const std::array<TColumn, 12> kImportColumns = [] {
  // The import array is built once from the export columns, so both sides keep the same fields,
  // order and widths; only the customer-number caption changes.
  std::array<TColumn, 12> columns = kExportColumns;
  for (TColumn& column : columns)
    if (std::string_view(column.field) == "SELNBR") column.caption = "买方客户号";
  return columns;
}();

}  // namespace

factoring::TColumns TBaseQueryFrm::Columns(Side side) {
  // Each side gets its own fixed column array, so one side always yields the same columns.
  return side == Side::Export ? factoring::TColumns(kExportColumns) : factoring::TColumns(kImportColumns);
}

TBaseQueryFrm::TBaseQueryFrm(Side side, const TBusinessListDef& def, QWidget* owner, TFactoringFormServices* services)
    : TFactoringFrm(owner, services), side_(side), code_(def.code), pages_(WindowServices().PageService()) {
  setWindowTitle(QString::fromUtf8(def.caption));
  TFormLayout f(this);
  gbCondition = f.BeginGroup("gbCondition", "请输入查询条件");
  cbxENTTYP = f.Add<TNVComboBoxEx>({.name = "cbxENTTYP", .caption = "交易类型:", .field = "C_ENTTYP"});
  edYURREF = f.Add<TNVEdit>({.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .maxLength = 30});
  edUser = f.Add<TNVEdit>({.name = "edUser", .caption = "经办用户:", .field = "OPRLGN", .maxLength = 30});
  dtBegDate =
      f.Add<TNVDateTimePicker>({.name = "dtBegDate", .caption = "查询日期:", .field = "BEGDAT", .display = "起始日期"});
  f.Add<TNVLabel>({.name = "lbTo", .caption = "至", .beside = true});
  dtEndDate = f.Add<TNVDateTimePicker>({.name = "dtEndDate", .field = "ENDDAT", .display = "结束日期", .beside = true});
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
  // Each browser fills its page: a layout with no margins on the page widget holds it.
  for (TNVBrowser* view : {wbDetail, wbFlow}) {
    auto* pageLayout = new QVBoxLayout(view->parentWidget());
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(view);
  }
  // The splitter goes in at index 1, after the condition group and before the button bar, with
  // stretch 1 so it takes the height the window gains. A window whose layout is not a box layout
  // gets no splitter in it.
  if (auto* column = qobject_cast<QBoxLayout*>(layout())) column->insertWidget(1, splitter, 1);
  // The list is what the window is for: it takes the larger share and shows a few lines at least,
  // however tall the conditions and the window's own panels are.
  splitter->setStretchFactor(0, 3);
  // Together with factor 3 on the list, the pages get about a quarter of the shared height; for
  // example, 100 of 400 pixels.
  splitter->setStretchFactor(1, 1);
  // The height covers the header, four rows, the horizontal scroll bar and both frame edges. For
  // example, a 25-pixel header, 30-pixel rows, a 17-pixel bar and a 1-pixel frame give 25 + 120 +
  // 17 + 2 = 164.
  lvLimit->setMinimumHeight(lvLimit->horizontalHeader()->sizeHint().height() +
                            kMinimumListLines * lvLimit->verticalHeader()->defaultSectionSize() +
                            lvLimit->horizontalScrollBar()->sizeHint().height() + 2 * lvLimit->frameWidth());

  factoring::SetUpResultList(lvLimit, Columns(side_));
  // Several lines may be selected, but the pages show a business only when exactly one is.
  lvLimit->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvLimit->setShowGrid(true);

  connect(btnQry, &QPushButton::clicked, this, &TBaseQueryFrm::btnQryClick);
  connect(lvLimit->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TBaseQueryFrm::lvLimitSelectItem);
  SetExitButton(btnExit);
}

void TBaseQueryFrm::InitForm() {
  Guarded(this, [this] {
    // Export and import read different code tables. Each entry shows as code-text and keeps the
    // bare code as its key.
    NVProperty types = Factoring().CodeTable(side_ == Side::Export ? "NCENTTP1" : "NCENTTP2");
    NVPropertyVector items;
    for (const auto& [code, text] : types) items.push_back({{"KEY", code}, {"TEXT", code + "-" + text}});
    cbxENTTYP->InitEx(items, "KEY", "TEXT");
    // An entry with an empty key goes first and is selected at opening.
    cbxENTTYP->InsertText(0, "", Services().ComposeText("BCL0004"));
    cbxENTTYP->IndexFirst();
    NVString today = Factoring().ServerDate();
    dtEndDate->Set(today);
    // The range ends at the bank's date and starts kDefaultRangeDays before it.
    dtBegDate->Set(nvdate::AddDays(today, -kDefaultRangeDays));
  });
}

void TBaseQueryFrm::btnQryClick() {
  Guarded(this, [this] { RunQuery(); });
}

void TBaseQueryFrm::QueryWith(const NVProperty& conditions) {
  // Lists with conditions the caller built: no date or box checks run, and ENTTYP, AUTSTR and
  // RTNSTR are sent only if the caller set them. List still adds the side's tag and the business
  // code.
  Guarded(this, [&] { List(conditions); });
}

void TBaseQueryFrm::RunQuery() {
  NVProperty conditions;
  // The dates come straight from the pickers and are checked before collection; only controls
  // inside the condition group are collected.
  if (!CheckDates(dtBegDate->Value(), dtEndDate->Value(), kMaxRangeDays)) return;
  if (!CollectAndCheck(conditions, gbCondition)) return;
  // The box shows "code-text"; the bank filters on the code ("all" sends it empty).
  conditions["ENTTYP"] = cbxENTTYP->GetKey();
  // These fixed values go with every list query made from the condition box; QueryWith does not
  // add them.
  conditions["AUTSTR"] = "AUTBNKNTEFIN";
  conditions["RTNSTR"] = "SRFDCQ";
  List(std::move(conditions));
}

void TBaseQueryFrm::List(NVProperty conditions) {
  // Setting them here means both entry points send them, and any value the caller passed for these
  // keys is overwritten.
  conditions["FCTTAG"] = side_ == Side::Export ? "E" : "I";
  conditions["BUSCOD"] = factoring::kBusinessCode;
  // A query the user stops changes nothing.
  NVPropertyVector rows;
  bool answered = false;
  if (!RunStoppable(this, btnQry, [&] { answered = Factoring().QueryPendingBusiness(code_, conditions, rows); }))
    return;
  // Only an answered or refused query reaches this point. The list, the pages and rows_ are all
  // replaced, so a refused query leaves an empty list and no stale rows.
  lvLimit->Clear();
  BlankPages();
  rows_ = std::move(rows);
  if (!answered) return;
  // Post-processing runs on the kept rows before they are shown, so the list and AnswerRecord see
  // the same values.
  factoring::PostProcess(rows_, Factoring().Props());
  lvLimit->Add(rows_, kFields);
  factoring::FitColumns(lvLimit);
  factoring::ShowFound(lvLimit);
}

void TBaseQueryFrm::lvLimitSelectItem() {
  // The pages are blanked first, so a deselection, a multiple selection or a line with no answer
  // row leaves no earlier business showing.
  BlankPages();
  NVPropertyVector lines = SelectedLines();
  NVProperty record;
  if (lines.size() != 1 || !AnswerRecord(lines.front(), record)) return;
  Guarded(this, [&] { ShowBusiness(record); });
}

// The selected lines carry only the list's fields, not the full answer row; AnswerRecord recovers
// that row.
NVPropertyVector TBaseQueryFrm::SelectedLines() const {
  NVPropertyVector lines;
  lvLimit->Get(lines, kFields, true);
  return lines;
}

bool TBaseQueryFrm::AnswerRecord(const NVProperty& line, NVProperty& record) const {
  // The first answer row with the line's REQNBR is taken; the result is false when no row matches.
  const NVString& reqnbr = FieldOf(line, "REQNBR");
  for (const auto& answer : rows_) {
    if (FieldOf(answer, "REQNBR") != reqnbr) continue;
    record = answer;
    return true;
  }
  return false;
}

// Places the new button just before the exit button, in whichever direct child bar of the window's
// layout holds it, and puts it before exit in the tab order. When no such bar holds the exit
// button, the button is returned parented to the window but outside any layout.
TNVButton* TBaseQueryFrm::AddButton(const char* name, const char* caption) {
  auto* button = new TNVButton(this);
  button->setObjectName(QString::fromUtf8(name));
  button->setText(QString::fromUtf8(caption));
  for (int i = 0; i < layout()->count(); ++i) {
    auto* bar = qobject_cast<QBoxLayout*>(layout()->itemAt(i)->layout());
    int exitAt = bar != nullptr ? bar->indexOf(btnExit) : -1;
    if (exitAt < 0) continue;
    bar->insertWidget(exitAt, button);
    setTabOrder(button, btnExit);
    return button;
  }
  return button;
}

void TBaseQueryFrm::AddBelowPages(QWidget* panel) {
  // A window whose layout is not a box layout leaves the panel where it is.
  auto* column = qobject_cast<QBoxLayout*>(layout());
  if (column == nullptr) return;
  // The panel is removed first, so one already in the column is neither listed twice nor counted
  // below. For example, with the condition group, the splitter and the button bar, the count is 3
  // and the panel goes to index 2.
  column->removeWidget(panel);
  // The condition group, the list and pages, then the window's panels, then the buttons.
  column->insertWidget(column->count() - 1, panel);
}

void TBaseQueryFrm::BlankPages() {
  // The kept detail is cleared along with the pages, so detail_ and detailRows_ only hold the
  // business the pages show.
  detail_.clear();
  detailRows_.clear();
  ClearView(wbDetail);
  ClearView(wbFlow);
}

void TBaseQueryFrm::ShowBusiness(const NVProperty& record) {
  // REQNBR keys both look-ups, while ENTTYP and the side choose the detail service.
  const NVString& reqnbr = FieldOf(record, "REQNBR");
  NVProperty detail;
  NVPropertyVector rows;
  // A type the side does not show leaves its detail page blank; the flow is every business's.
  if (factoring::QueryBusinessDetail(Factoring(), FieldOf(record, "ENTTYP"), side_ == Side::Export, reqnbr, detail,
                                     rows)) {
    ShowPage(*pages_, wbDetail, detail, rows);
    // Kept for handling the business again (the comprehensive queries).
    detail_ = std::move(detail);
    detailRows_ = std::move(rows);
  }
  NVProperty flow;
  NVPropertyVector steps;
  factoring::QueryBusinessFlow(Factoring(), reqnbr, steps, flow);
  ShowPage(*pages_, wbFlow, flow, steps);
}
