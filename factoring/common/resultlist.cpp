/*
 * Sets up the factoring result lists from column descriptions and fits their widths.
 * SetUpResultList gives the list its fields, captions, alignment and sort kind for each column. It
 * stores each column's fixed width as a list property, fits the columns, and attaches a
 * TResultListActions when the list has none. FitColumns reads that property together with the
 * widths the user kept, and stores what it fitted under kFittedWidths.
 */
#include "resultlist.h"

#include <QHeaderView>

#include "displayformat.h"
#include "nvcomponents/tnvlistview.h"
#include "resultlistactions.h"
#include "shell/basetemplatefrm.h"

namespace factoring {

namespace {

// Carries the fixed widths from setup to every later FitColumns call on the same list.
const char* kFixedWidthProperty = "nvFixedWidths";
constexpr int kFitSampleLines = 60;

bool IsAmountDisplay(std::string_view field) {
  // Only a "C_" field counts, judged by the name after the prefix: "C_X" asks about "X".
  return field.rfind("C_", 0) == 0 && displayformat::IsAmountField(field.substr(2));
}

// Amount fields order as numbers; fields named ...DAT hold dates.
TNVRecordModel::ColumnKind ColumnKindOf(std::string_view field) {
  std::string_view plain = field.rfind("C_", 0) == 0 ? field.substr(2) : field;
  if (displayformat::IsAmountField(plain)) return TNVRecordModel::ColumnKind::Amount;
  // A name must be longer than "DAT" itself: "ENDDAT" is a date, "DAT" alone is text.
  if (plain.size() > 3 && plain.substr(plain.size() - 3) == "DAT") return TNVRecordModel::ColumnKind::Date;
  return TNVRecordModel::ColumnKind::Text;
}

}  // namespace

NVString FieldList(TColumns columns) {
  NVString fields;
  for (const TColumn& column : columns) {
    // Fields are joined with "; ", so A and B give "A; B".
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
    // An explicit alignment is kept; a column with none that shows an amount is right-aligned.
    if (alignment == Qt::Alignment{} && IsAmountDisplay(column.field)) alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Every explicit alignment is centred vertically as well.
    if (alignment != Qt::Alignment{}) list->SetColumnAlignment(static_cast<int>(i), alignment | Qt::AlignVCenter);
    list->SetColumnKind(static_cast<int>(i), ColumnKindOf(column.field));
    fixed << column.width;
  }
  list->setProperty(kFixedWidthProperty, fixed);
  FitColumns(list);
  // Actions are attached only once, so setting up the same list again does not add a second set.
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
    int width = column < fixed.size() ? fixed[column].toInt() : 0;
    // A positive fixed width is set as given; a width of zero or none means sizing to the
    // contents.
    if (width > 0)
      list->setColumnWidth(column, width);
    else
      list->resizeColumnToContents(column);
    fitted << list->columnWidth(column);
  }
  list->setProperty(TBaseTemplateFrm::kFittedWidths, fitted);
}

}  // namespace factoring
