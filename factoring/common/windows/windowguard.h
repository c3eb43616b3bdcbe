#pragma once
// The windows' default error handling: an exception that escapes a handler is shown through the
// host's message box and the window stays as it was. Qt must never see an exception leave a
// slot, so every handler that may reach the bank runs through Guarded. A TException carries a
// message request; any other exception shows its own text, or "NVFR043" when it has none.
#include <exception>
#include <utility>

#include "formats/texception.h"
#include "shell/framework/basetemplatefrm.h"

// Runs `handler`; false when it ended in an exception (which has been shown).
template <class Handler>
bool Guarded(TBaseTemplateFrm* window, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
    return true;
  } catch (const TException& e) {
    window->ShowMsg(e.Message());
  } catch (const std::exception& e) {
    window->ShowMsg(e.what());
  } catch (...) {
    window->ShowMsg("NVFR043");
  }
  return false;
}
