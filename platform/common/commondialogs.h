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
// Certificate password; *confirmed is false when cancelled (or nothing was typed). The password
// is not kept.
bool PasswordBox(bool* confirmed);
// Open-file (save == false) or save-file dialog; `filter` in Qt's syntax ("Text (*.txt);;All (*)"),
// texts GBK. *path gets the chosen path (GBK), "" when cancelled.
bool FileDialog(bool save, const std::string& title, const std::string& filter, const std::string& dir,
                const std::string& name, std::string* path);

}  // namespace nvcommon
