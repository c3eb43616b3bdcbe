#pragma once
// Helpers of the invoice windows' tests: drive a modal window (a picker, an edit dialog) while
// the window under test waits for it.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "shell/templatefrm.h"

namespace invoicetest {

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
