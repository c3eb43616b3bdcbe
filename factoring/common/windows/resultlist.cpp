#include "factoring/common/windows/resultlist.h"

#include <QHeaderView>
#include <algorithm>
#include <array>
#include <utility>

#include "factoring/common/services/displayformat.h"
#include "factoring/common/windows/resultlistactions.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/framework/basetemplatefrm.h"

namespace factoring {

namespace {

const char* kFixedWidthProperty = "nvFixedWidths";
constexpr int kFitSampleLines = 60;
// Of the sampled lines, how many of the widest-looking are measured.
constexpr int kFitMeasuredLines = 3;

bool IsAmountDisplay(std::string_view field) {
  return field.rfind("C_", 0) == 0 && displayformat::IsAmountField(field.substr(2));
}

// Amount fields order as numbers; fields named ...DAT hold dates.
TNVRecordModel::ColumnKind ColumnKindOf(std::string_view field) {
  std::string_view plain = field.rfind("C_", 0) == 0 ? field.substr(2) : field;
  if (displayformat::IsAmountField(plain)) return TNVRecordModel::ColumnKind::Amount;
  if (plain.size() > 3 && plain.substr(plain.size() - 3) == "DAT") return TNVRecordModel::ColumnKind::Date;
  return TNVRecordModel::ColumnKind::Text;
}

// About how wide a text shows, in half-width characters: ideographs and other wide letters
// count two. Cheap enough to judge every sampled line by.
int EstimatedWidth(const QString& text) {
  int width = 0;
  for (QChar c : text) width += c.unicode() >= 0x2E80 ? 2 : 1;
  return width;
}

// The width column `column` needs for its caption and the widest of its sampled lines. Laying a
// text out is what makes sizing costly, so only the lines that look widest by their characters
// are measured, the way the list itself would measure them.
int ContentWidth(TNVListView* list, int column) {
  QAbstractItemModel* model = list->model();
  const int first = std::max(0, list->rowAt(0));
  const int last = std::min(model->rowCount(), first + kFitSampleLines);
  std::array<std::pair<int, int>, kFitMeasuredLines> widest{};  // (estimated width, row)
  widest.fill({-1, -1});
  for (int row = first; row < last; ++row) {
    const int estimate = EstimatedWidth(model->index(row, column).data(Qt::DisplayRole).toString());
    auto narrowest = std::min_element(widest.begin(), widest.end());
    if (estimate > narrowest->first) *narrowest = {estimate, row};
  }
  int content = 0;
  for (const auto& [estimate, row] : widest)
    if (row >= 0) content = std::max(content, list->sizeHintForIndex(model->index(row, column)).width());
  if (list->showGrid() && content > 0) ++content;
  return std::max(content, list->horizontalHeader()->sectionSizeHint(column));
}

}  // namespace

NVString FieldList(TColumns columns) {
  NVString fields;
  for (const TColumn& column : columns) {
    if (!fields.empty()) fields += "; ";
    fields += column.field;
  }
  return fields;
}

void SetUpResultList(TNVListView* list, TColumns columns) {
  list->SetColumns(FieldList(columns));
  QStringList captions;
  for (const TColumn& column : columns) captions << QString::fromUtf8(column.caption);
  list->SetColumnCaptions(captions);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Sizing to contents looks at the lines in view and a few beyond, so a list of 100,000 stays
  // quick: measuring a cell's text is costly, and the lines of an answer differ little in width.
  list->horizontalHeader()->setResizeContentsPrecision(kFitSampleLines);
  QList<QVariant> fixed;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TColumn& column = columns[i];
    Qt::Alignment alignment = column.alignment;
    if (alignment == Qt::Alignment{} && IsAmountDisplay(column.field)) alignment = Qt::AlignRight | Qt::AlignVCenter;
    if (alignment != Qt::Alignment{}) list->SetColumnAlignment(static_cast<int>(i), alignment | Qt::AlignVCenter);
    list->SetColumnKind(static_cast<int>(i), ColumnKindOf(column.field));
    fixed << column.width;
  }
  list->setProperty(kFixedWidthProperty, fixed);
  FitColumns(list);
  if (TResultListActions::Of(list) == nullptr) new TResultListActions(list);
}

void ShowFound(TNVListView* list) {
  if (TResultListActions* actions = TResultListActions::Of(list)) actions->ShowFound();
}

void FitColumns(TNVListView* list) {
  const QList<QVariant> fixed = list->property(kFixedWidthProperty).toList();
  const QList<QVariant> kept = list->property(TBaseTemplateFrm::kKeptWidths).toList();
  QList<QVariant> fitted;
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    // A width the user gave the column stays.
    if (column < kept.size() && kept[column].toInt() > 0) {
      fitted << -1;
      continue;
    }
    const int width = column < fixed.size() ? fixed[column].toInt() : 0;
    list->setColumnWidth(column, width > 0 ? width : ContentWidth(list, column));
    fitted << list->columnWidth(column);
  }
  list->setProperty(TBaseTemplateFrm::kFittedWidths, fitted);
}

}  // namespace factoring
