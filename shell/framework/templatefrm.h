#pragma once
// TTemplateFrm: a TBaseTemplateFrm with deferred initialisation. Every showing starts a 50 ms
// timer; its tick stops the timer, runs InitForm() and then the initialisation event, so
// InitForm() runs once per showing, after the window is visible. The dynamic property
// "nvInitialised" is false from each showing until its InitForm() has run, so that the host and
// its scripts, which see the window only as a QWidget, can wait until the window has loaded.
#include <QTimer>
#include <functional>

#include "shell/framework/basetemplatefrm.h"

class TTemplateFrm : public TBaseTemplateFrm {
  Q_OBJECT
 public:
  explicit TTemplateFrm(QWidget* owner = nullptr, TFormServices* services = nullptr);

  // Fired with the window after each InitForm().
  void SetInitEvent(std::function<void(TTemplateFrm*)> event) { initEvent_ = std::move(event); }
  // The initialisation timer's interval: 0 while stopped, 50 while waiting.
  int InitTimerInterval() const { return initTimer_.isActive() ? initTimer_.interval() : 0; }

  static constexpr int kInitDelayMs = 50;
  static constexpr const char* kInitialisedProperty = "nvInitialised";

 protected:
  // Deferred initialisation: load what the window needs once it is visible. Empty here.
  virtual void InitForm() {}
  void FormShow() override;

 private:
  void InitTimerTick();

  QTimer initTimer_;
  std::function<void(TTemplateFrm*)> initEvent_;
};
