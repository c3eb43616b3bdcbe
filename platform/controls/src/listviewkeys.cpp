// TNVListView's keyboard: whole lines, not cells, are what a user moves through.
#include <QFocusEvent>
#include <QKeyEvent>

#include "nvcomponents/tnvlistview.h"

namespace {

void SelectLine(TNVListView* list, int row) {
  QModelIndex index = list->model()->index(row, 0);
  list->setCurrentIndex(index);
  list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list->scrollTo(index);
}

}  // namespace

void TNVListView::keyPressEvent(QKeyEvent* event) {
  const bool home = event->key() == Qt::Key_Home;
  const bool end = event->key() == Qt::Key_End;
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if ((home || end) && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier) && Count() > 0) {
    SelectLine(this, home ? 0 : Count() - 1);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TNVListView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  if (!byKeyboard || Count() == 0 || selectionModel()->hasSelection()) return;
  // The view has made a line current without selecting it; the user sees the selection.
  SelectLine(this, currentIndex().isValid() ? currentIndex().row() : 0);
}
