#pragma once
// The shared module's dialogs on Qt. Each runs modally on the calling thread and needs a running
// Qt application; without one (or without Qt in the build) it returns false.
#include <string>

namespace nvcommon {

// Information box (style 11 or 12); false when it cannot be shown.
bool InfoBox(int style, const std::string& title, const std::string& text, const std::string& data);
// Yes/no question; *yes gets the answer.
bool QuestionBox(const std::string& title, const std::string& text, const std::string& data, bool* yes);
// Date picker starting at `dateTime` (YYYYMMDD[hhmmss]); *chosen is "" when cancelled.
bool DatePicker(const std::string& dateTime, bool dateOnly, std::string* chosen);
// The business-mode description.
bool BusModeBox(const std::string& busCod, const std::string& busMod, const std::string& modals);
// Certificate password; *confirmed is false when cancelled. The password is not kept.
bool PasswordBox(bool* confirmed);

}  // namespace nvcommon
