#pragma once
// Helpers of the invoice windows' tests: drive a modal window (a picker, an edit dialog) while
// the window under test waits for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "fakebank.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/framework/templatefrm.h"

namespace invoicetest {

inline NVString Gbk(const char* utf8) { return TFakeBank::Gbk(utf8); }
inline void Press(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Shows `window` and waits until its deferred initialisation has run.
inline void ShowAndWait(QWidget& window) {
  window.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.property(TTemplateFrm::kInitialisedProperty).toBool(); }, 5000));
}

// What line `row` of `list` shows, cell by cell.
inline std::vector<std::string> Line(TNVListView* list, int row) {
  std::vector<std::string> cells;
  for (int column = 0; column < list->model()->columnCount(); ++column)
    cells.push_back(list->model()->index(row, column).data().toString().toStdString());
  return cells;
}

// Selects exactly the lines `rows` of `list`, as a user's clicks would.
inline void SelectRows(TNVListView* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int row : rows)
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Runs `step` on the next visible window of class `Window` once it has loaded (the caller then
// opens it modally and waits). Gives up after `timeoutMs`; the test may stop the wait itself by
// deleting the returned timer.
template <class Window>
QPointer<QTimer> WhenShown(std::function<void(Window&)> step, int timeoutMs = 5000) {
  auto* timer = new QTimer;
  auto waited = std::make_shared<int>(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, step, waited, timeoutMs] {
    *waited += 10;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<Window*>(widget);
      if (window == nullptr || !window->isVisible() || !window->property(TTemplateFrm::kInitialisedProperty).toBool())
        continue;
      timer->stop();
      timer->deleteLater();
      step(*window);
      return;
    }
    if (*waited > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
  return timer;
}

}  // namespace invoicetest
