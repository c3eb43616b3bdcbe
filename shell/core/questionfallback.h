#pragma once
// The platform's own question box, used by AskYesNo when the shared module "Common" cannot be
// called. The window part of the shell installs a Qt box at start-up; without one the question
// is answered "no" (the safe answer to a confirmation).
#include <functional>
#include <string>

using TQuestionBox = std::function<bool(const std::string& title, const std::string& text)>;

void SetQuestionFallback(TQuestionBox box);
bool AskWithPlatformBox(const std::string& title, const std::string& text);
