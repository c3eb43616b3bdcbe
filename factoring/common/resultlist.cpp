#include "resultlist.h"

#include <QHeaderView>

#include "displayformat.h"
#include "nvcomponents/tnvlistview.h"

namespace factoring {

namespace {

const char* kFixedWidthProperty = "nvFixedWidths";

bool IsAmountDisplay(std::string_view field) {
  return field.rfind("C_", 0) == 0 && displayformat::IsAmountField(field.substr(2));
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
  // Sizing to contents looks at a sample of lines, so a list of 100,000 stays quick.
  list->horizontalHeader()->setResizeContentsPrecision(200);
  QList<QVariant> fixed;
  for (size_t i = 0; i < columns.size(); ++i) {
    const TColumn& column = columns[i];
    Qt::Alignment alignment = column.alignment;
    if (alignment == Qt::Alignment{} && IsAmountDisplay(column.field)) alignment = Qt::AlignRight | Qt::AlignVCenter;
    if (alignment != Qt::Alignment{}) list->SetColumnAlignment(static_cast<int>(i), alignment | Qt::AlignVCenter);
    fixed << column.width;
  }
  list->setProperty(kFixedWidthProperty, fixed);
  FitColumns(list);
}

void FitColumns(TNVListView* list) {
  const QList<QVariant> fixed = list->property(kFixedWidthProperty).toList();
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    int width = column < fixed.size() ? fixed[column].toInt() : 0;
    if (width > 0)
      list->setColumnWidth(column, width);
    else
      list->resizeColumnToContents(column);
  }
}

}  // namespace factoring
