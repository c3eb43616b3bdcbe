#include "factoring/common/windows/queryprogress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QWidget>
#include <string>

namespace {

// Queries under way on the windows' thread (one inside another's pages included).
int g_running = 0;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Esc reaches the application as a key, or first as the shortcut that the window's exit button
// holds.
bool IsEscape(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
      return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    case QEvent::Shortcut:
      return static_cast<QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Escape);
    default:
      return false;
  }
}

}  // namespace

TQueryProgress::TQueryProgress(TBaseTemplateFrm* window, QWidget* stopControl)
    : window_(window), stopControl_(stopControl), watch_([this](const TSdkProgress& p) { return OnPage(p); }) {
  ++g_running;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  qApp->installEventFilter(this);
  window_->ShowMainStatus("NVFR044  ;0 ;0");
  // The cursor and the status line show before the first page is asked for.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The progress line speaks of a query still running: it goes with the query, however it ended.
TQueryProgress::~TQueryProgress() {
  --g_running;
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  window_->ShowMainStatus("");
}

bool TQueryProgress::Running() { return g_running > 0; }

bool TQueryProgress::OnPage(const TSdkProgress& progress) {
  if (sinceRefresh_.isValid() && sinceRefresh_.elapsed() < kRefreshMs) return !stopAsked_;
  sinceRefresh_.start();
  window_->ShowMainStatus("NVFR044  ;" + std::to_string(progress.pages) + " ;" + std::to_string(progress.records));
  QCoreApplication::processEvents();
  return !stopAsked_;
}

// Input is held back while the window waits, so that nothing can start a second exchange or
// close the window under the query; Esc and the stop control ask to stop.
bool TQueryProgress::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Close && event->spontaneous()) {
    event->ignore();
    return true;
  }
  if (!IsUserInput(type)) return false;
  if (IsEscape(event)) stopAsked_ = true;
  if (type == QEvent::MouseButtonPress && stopControl_ != nullptr && watched == stopControl_.data()) stopAsked_ = true;
  return true;
}
