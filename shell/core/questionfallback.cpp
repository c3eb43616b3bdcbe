/*
 * Holds one process-wide question box in a function-local static. Asking without an installed box
 * logs an error and answers false.
 */
#include "shell/core/questionfallback.h"

#include "shell/core/shelllog.h"

namespace {

TQuestionBox& Box() {
  static TQuestionBox box;
  return box;
}

}  // namespace

void SetQuestionFallback(TQuestionBox box) { Box() = std::move(box); }

bool AskWithPlatformBox(const std::string& title, const std::string& text) {
  if (!Box()) {
    ShellLogError("Common::AskYesNo no question box available");
    return false;
  }
  return Box()(title, text);
}
