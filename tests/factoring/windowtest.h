#pragma once
// Helpers of the window tests over the services' test double: open a window and wait for its
// deferred initialisation, press a button, read what a list shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakebank.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/framework/templatefrm.h"

namespace windowtest {

// What line `row` of `list` shows, cell by cell, as the user reads it.
inline std::vector<std::string> Line(TNVListView* list, int row) {
  std::vector<std::string> cells;
  for (int column = 0; column < list->model()->columnCount(); ++column)
    cells.push_back(list->model()->index(row, column).data().toString().toStdString());
  return cells;
}

inline std::vector<std::string> Captions(TNVListView* list) {
  std::vector<std::string> captions;
  for (int column = 0; column < list->model()->columnCount(); ++column)
    captions.push_back(list->model()->headerData(column, Qt::Horizontal).toString().toStdString());
  return captions;
}

// Whether `window` has run its deferred initialisation since it was last shown.
inline bool Loaded(const QWidget& window) {
  return window.isVisible() && window.property(TTemplateFrm::kInitialisedProperty).toBool();
}

// Shows `window` and waits until its deferred initialisation has run.
template <class Window>
void ShowAndWait(Window& window) {
  window.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Loaded(window); }, 5000));
}

template <class Window, class... Args>
std::unique_ptr<Window> Open(TFakeBank& bank, Args&&... args) {
  auto window = std::make_unique<Window>(nullptr, std::forward<Args>(args)..., &bank);
  ShowAndWait(*window);
  return window;
}

inline void Press(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Selects exactly the lines `rows` of `list`, as a user's clicks would.
inline void SelectRows(TNVListView* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int row : rows)
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

inline NVString Gbk(const char* utf8) { return TFakeBank::Gbk(utf8); }

// Presses `button`, which opens a `Dialog` modally, and runs `act` on the dialog once it has
// loaded. A dialog that `act` leaves open is then closed, so that the test goes on.
template <class Dialog>
void WithModal(QWidget* button, const std::function<void(Dialog&)>& act) {
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<Dialog*>(top);
      if (dialog == nullptr || !Loaded(*dialog)) continue;
      poll.stop();
      QPointer<Dialog> guard(dialog);
      act(*dialog);
      if (guard != nullptr && guard->isVisible()) guard->close();
      return;
    }
  });
  poll.start();
  Press(button);
  poll.stop();
}

}  // namespace windowtest
