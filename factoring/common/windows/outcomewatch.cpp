/*
 * Runs TOutcomeWatch's repeated looks from one single-shot timer. Start arms the first delay. Due
 * defers while a modal dialog is open or a query is running. LookNow runs one guarded look, and
 * ScheduleNext arms the next delay until the period has passed. The bar is built on the first
 * Start, placed at the top of the window and reused afterwards. watching_ and looking_ make a look
 * happen only while watching and never inside another look.
 */
#include "factoring/common/windows/outcomewatch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "factoring/common/windows/queryprogress.h"
#include "factoring/common/windows/tfactoringfrm.h"
#include "factoring/common/windows/windowguard.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvlabel.h"

namespace {

// A look that falls due under a modal dialog, or while a query waits between its pages, is
// tried again after this pause.
constexpr int kModalRetryMs = 500;

}  // namespace

const std::vector<int> TOutcomeWatch::kDefaultDelaysMs = {2000, 5000, 10000, 20000, 30000};

TOutcomeWatch::TOutcomeWatch(TFactoringFrm& window) : QObject(&window), window_(window) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TOutcomeWatch::Due);
}

void TOutcomeWatch::SetSchedule(std::vector<int> delaysMs, int periodMs) {
  // An empty list is ignored, which keeps front() and the last-entry index below valid.
  if (!delaysMs.empty()) delaysMs_ = std::move(delaysMs);
  periodMs_ = periodMs;
}

void TOutcomeWatch::Start(const NVString& text, Look look, Expired expired) {
  look_ = std::move(look);
  expired_ = std::move(expired);
  started_ = std::chrono::steady_clock::now();
  looks_ = 0;
  watching_ = true;
  BuildBar();
  ShowText(text);
  btnLookupNow->show();
  pnlOutcome->show();
  timer_.start(delaysMs_.front());
}

void TOutcomeWatch::Stop() {
  timer_.stop();
  watching_ = false;
  look_ = nullptr;
  expired_ = nullptr;
  if (pnlOutcome != nullptr) pnlOutcome->hide();
}

void TOutcomeWatch::BuildBar() {
  // Later Starts reuse the bar that was already built.
  if (pnlOutcome != nullptr) return;
  pnlOutcome = new TNVPanel(&window_);
  pnlOutcome->setObjectName(QStringLiteral("pnlOutcome"));
  auto* row = new QHBoxLayout(pnlOutcome);
  row->setContentsMargins(4, 2, 4, 2);
  lbOutcome = new TNVTipLabel(pnlOutcome);
  lbOutcome->setObjectName(QStringLiteral("lbOutcome"));
  lbOutcome->setWordWrap(true);
  btnLookupNow = new TNVButton(pnlOutcome);
  btnLookupNow->setObjectName(QStringLiteral("btnLookupNow"));
  // Built after the window's control texts were applied: its caption is an interface string.
  const NVString caption = window_.WindowServices().ComposeText(NVText::FromUtf8("立即查询(&L)", NVText::kGbk));
  btnLookupNow->setText(NVText::ToQt(caption));
  row->addWidget(lbOutcome, 1);
  row->addWidget(btnLookupNow);
  // The bar is placed only when the window's layout is a QVBoxLayout.
  if (auto* column = qobject_cast<QVBoxLayout*>(window_.layout())) column->insertWidget(0, pnlOutcome);
  connect(btnLookupNow, &QAbstractButton::clicked, this, &TOutcomeWatch::LookNow);
}

void TOutcomeWatch::ShowText(const NVString& request) {
  lbOutcome->SetTipMsg(window_.WindowServices().ComposeText(request));
}

int TOutcomeWatch::ElapsedMs() const {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count());
}

void TOutcomeWatch::Due() {
  // A deferred look is retried every kModalRetryMs and is not counted as a look.
  if (QApplication::activeModalWidget() != nullptr || TQueryProgress::Running()) {
    timer_.start(kModalRetryMs);
    return;
  }
  LookNow();
}

void TOutcomeWatch::LookNow() {
  if (!watching_ || looking_ || !look_ || TQueryProgress::Running()) return;
  looking_ = true;
  // Stopping the timer here keeps a button press from leaving an older timed look pending.
  timer_.stop();
  TStep step;
  const int looks = ++looks_;
  // When looked is false, step is not used, and the watch schedules the next look as if the look
  // had found nothing.
  const bool looked = Guarded(&window_, [&] { step = look_(looks); });
  looking_ = false;
  if (looked && step.done) {
    // watching_ is cleared before then() runs, so a LookNow reached from inside it does nothing.
    watching_ = false;
    if (!step.text.empty()) ShowText(step.text);
    btnLookupNow->hide();
    // Last: it may close the window.
    if (step.then) step.then();
    return;
  }
  if (looked && !step.text.empty()) ShowText(step.text);
  ScheduleNext();
}

void TOutcomeWatch::ScheduleNext() {
  const int elapsed = ElapsedMs();
  // Once the period is over the timer is not restarted, but the button still asks. The minutes are
  // rounded up with at least 1; a 90000 ms period gives 2.
  if (elapsed >= periodMs_) {
    if (expired_) ShowText(expired_(looks_, std::max(1, (periodMs_ + 59999) / 60000)));
    return;
  }
  // The count of looks picks the delay, and the last entry repeats. With the default schedule,
  // after 7 looks the delay is 30 s. The delay is capped at the time left, so at 595 s of a 600 s
  // period the next look comes after 5 s.
  const int delay = delaysMs_[std::min<std::size_t>(static_cast<std::size_t>(looks_), delaysMs_.size() - 1)];
  timer_.start(std::min(delay, std::max(0, periodMs_ - elapsed)));
}
