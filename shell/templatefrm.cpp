/*
 * Defers InitForm until after the form is shown. FormShow starts a timer, and its first tick stops
 * the timer, initialises the form, bumps an init-count property and calls the optional callback.
 */
#include "shell/templatefrm.h"

TTemplateFrm::TTemplateFrm(QWidget* owner, TFormServices* services) : TBaseTemplateFrm(owner, services) {
  initTimer_.setSingleShot(false);
  connect(&initTimer_, &QTimer::timeout, this, &TTemplateFrm::InitTimerTick);
}

void TTemplateFrm::FormShow() {
  TBaseTemplateFrm::FormShow();
  initTimer_.start(kInitDelayMs);
}

void TTemplateFrm::InitTimerTick() {
  initTimer_.stop();
  InitForm();
  setProperty(kInitCountProperty, property(kInitCountProperty).toInt() + 1);
  if (initEvent_) initEvent_(this);
}
