#pragma once
// TQueryProgress: what a window shows while it waits for a paged query. The mouse shows the busy
// cursor, the host's status line counts the pages and records received ("NVFR044"), and between
// pages the window repaints while the user's input is held back, except the way to stop: Esc, or
// a click on the stop control (the window's query button). A stopped query asks the bank for no
// further page and ends in TException(kSdkCancelled).
//
// The count and the repaint follow the first page and then at most every kRefreshMs: a near
// bank answers a page in a few milliseconds, and repainting the window after each would cost
// more than the page itself; a far one answers more slowly than that, so every page shows.
//
// RunStoppable runs a query under one: false when the user stopped it (the status line says so
// with "NVCM010" and the caller leaves its list as it was), true when it ran to its end; every
// other exception passes.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <utility>

#include "comm/channel/sdkcall.h"
#include "formats/texception.h"
#include "shell/framework/basetemplatefrm.h"

class TQueryProgress : public QObject {
  Q_OBJECT
 public:
  explicit TQueryProgress(TBaseTemplateFrm* window, QWidget* stopControl = nullptr);
  ~TQueryProgress() override;
  TQueryProgress(const TQueryProgress&) = delete;
  TQueryProgress& operator=(const TQueryProgress&) = delete;

  bool StopAsked() const { return stopAsked_; }
  // True while a query waits between its pages (the windows' thread then runs its events): work
  // that would send something of its own waits until it is over.
  static bool Running();

  static constexpr qint64 kRefreshMs = 100;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool OnPage(const TSdkProgress& progress);

  TBaseTemplateFrm* window_;
  QPointer<QWidget> stopControl_;
  bool stopAsked_ = false;
  QElapsedTimer sinceRefresh_;  // invalid until the first page
  TSdkPageWatch watch_;
};

// True when the query ran to its end, false when the user stopped it.
template <class Query>
bool RunStoppable(TBaseTemplateFrm* window, QWidget* stopControl, Query&& query) {
  try {
    TQueryProgress progress(window, stopControl);
    std::forward<Query>(query)();
    return true;
  } catch (const TException& e) {
    if (e.Message() != kSdkCancelled) throw;
  }
  window->ShowMainStatus(kSdkCancelled);
  return false;
}
