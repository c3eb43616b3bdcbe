#include "shell/framework/templatefrm.h"

TTemplateFrm::TTemplateFrm(QWidget* owner, TFormServices* services) : TBaseTemplateFrm(owner, services) {
  initTimer_.setSingleShot(false);
  connect(&initTimer_, &QTimer::timeout, this, &TTemplateFrm::InitTimerTick);
}

void TTemplateFrm::FormShow() {
  TBaseTemplateFrm::FormShow();
  setProperty(kInitialisedProperty, false);
  initTimer_.start(kInitDelayMs);
}

void TTemplateFrm::InitTimerTick() {
  initTimer_.stop();
  InitForm();
  setProperty(kInitialisedProperty, true);
  if (initEvent_) initEvent_(this);
}
