#pragma once
// TOutcomeWatch: keeps asking the bank, for a while, what became of a request whose answer was
// lost (a time-out, a connection lost after sending), while the window stays usable. A bar at
// the top of the window says what is known so far and offers "立即查询(&L)" to ask at once.
//
// Each look is one short exchange on the window's thread, run by a timer: first after a short
// pause, then less and less often, until the look says it is done or the period is over. After
// the period the bar says what the window's `expired` text says, and the button still asks.
// A look that falls due while a modal dialog is open, or while a query of the window waits
// between its pages, waits until it is over, so that nothing is decided behind the user's
// dialog and no exchange starts inside another.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "formats/nvstring.h"

class TFactoringFrm;
class TNVButton;
class TNVPanel;
class TNVTipLabel;

class TOutcomeWatch : public QObject {
  Q_OBJECT
 public:
  // What one look found: `done` stops the watch; `text` is the bar's message request; `then`,
  // when set, runs last (it may close the window, so the watch does nothing after it).
  struct TStep {
    bool done = false;
    NVString text;
    std::function<void()> then;
  };
  using Look = std::function<TStep(int looks)>;  // `looks`: how many looks so far, this one counted
  using Expired = std::function<NVString(int looks, int minutes)>;

  static const std::vector<int> kDefaultDelaysMs;  // 2 s, 5 s, 10 s, 20 s, then every 30 s
  static constexpr int kDefaultPeriodMs = 10 * 60 * 1000;

  explicit TOutcomeWatch(TFactoringFrm& window);

  // Shows the bar with `text` and starts looking; a watch already running starts afresh.
  void Start(const NVString& text, Look look, Expired expired);
  // Stops looking and hides the bar.
  void Stop();
  // One look now (the bar's button); also after the period.
  void LookNow();
  // True from Start until a look is done or Stop.
  bool Watching() const { return watching_; }
  // True while looks are still due by the timer.
  bool Scheduled() const { return timer_.isActive(); }
  int Looks() const { return looks_; }

  // The pauses before each look (the last repeats) and how long the timer keeps looking.
  void SetSchedule(std::vector<int> delaysMs, int periodMs);

  TNVPanel* pnlOutcome = nullptr;
  TNVTipLabel* lbOutcome = nullptr;
  TNVButton* btnLookupNow = nullptr;

 private:
  void BuildBar();
  void ShowText(const NVString& request);
  void Due();
  void ScheduleNext();
  int ElapsedMs() const;

  TFactoringFrm& window_;
  QTimer timer_;
  Look look_;
  Expired expired_;
  std::vector<int> delaysMs_ = kDefaultDelaysMs;
  int periodMs_ = kDefaultPeriodMs;
  std::chrono::steady_clock::time_point started_;
  int looks_ = 0;
  bool watching_ = false;
  bool looking_ = false;
};
