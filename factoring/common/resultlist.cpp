#include "resultlist.h"

#include <QHeaderView>

#include "displayformat.h"
#include "nvcomponents/tnvlistview.h"
#include "nvcomponents/tnvrecordmodel.h"

namespace factoring {

void SetUpResultList(TNVListView* list, const NVString& fields, const QStringList& captions) {
  list->SetColumns(fields);
  list->SetColumnCaptions(captions);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Sizing to contents looks at a sample of lines, so a list of 100,000 stays quick.
  list->horizontalHeader()->setResizeContentsPrecision(200);
  const NVStringVector names = TNVRecordModel::ParseColumns(fields);
  for (size_t column = 0; column < names.size(); ++column) {
    const NVString& name = names[column];
    if (name.rfind("C_", 0) == 0 && displayformat::IsAmountField(std::string_view(name).substr(2)))
      list->SetColumnAlignment(static_cast<int>(column), Qt::AlignRight | Qt::AlignVCenter);
  }
  FitColumns(list);
}

void FitColumns(TNVListView* list) { list->resizeColumnsToContents(); }

}  // namespace factoring
