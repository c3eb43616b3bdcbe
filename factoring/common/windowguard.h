#pragma once
// The windows' default error handling: a TException that escapes a handler is shown through the
// host's message box and the window stays as it was. Qt must never see an exception leave a
// slot, so every handler that may reach the bank runs through Guarded.
#include <utility>

#include "formats/texception.h"
#include "shell/basetemplatefrm.h"

template <class Handler>
void Guarded(TBaseTemplateFrm* window, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const TException& e) {
    window->ShowMsg(e.Message());
  }
}
