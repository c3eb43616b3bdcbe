#pragma once
// TNVCheckReporter: where a data-bound control reports a failed check. The window that holds
// the control implements it (the module's window framework shows the message through the host
// services); a control finds it among its ancestors. Without one, the check still fails but
// shows nothing.
#include "formats/nvstring.h"
#include "nvcomponents/nvcomponentsexport.h"

class QWidget;

class NVCOMPONENTS_EXPORT TNVCheckReporter {
 public:
  virtual ~TNVCheckReporter();
  // `request` is a message request (code, inline text, arguments after " ;") naming `control`.
  virtual void ReportCheckFailure(QWidget* control, const NVString& request) = 0;

  // The nearest ancestor of `control` that is a reporter, or null.
  static TNVCheckReporter* For(QWidget* control);
};
