#pragma once
// The print library's state shared by its settings and its rendering.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nvprint {

struct JournalEntry {
  std::map<std::string, std::string> fields;
};

struct PrintState {
  std::mutex mutex;
  bool initialised = false;
  void* crypt = nullptr;
  int previews = 0;
  bool testMode = false;
  std::map<std::string, std::string> settings;  // the settings that live as long as the process
  std::vector<JournalEntry> journal;
  std::string lastSetting;  // backs the pointer nvprint_setting hands out
};

PrintState& State();

// "header" and "footer": the page-setup values kept in the registry file.
bool IsPageSetup(const std::string& name);
// The value of a setting (page-setup values from the registry file); nullopt when not set.
std::optional<std::string> Setting(const std::string& name);
// The value in force: the setting, or the platform's default.
std::string SettingOrDefault(const std::string& name);

// Copies `text` into the caller's buffer; -1 (for failures) or `rc`.
int Answer(char* err, int errLen, const std::string& text, int rc);

}  // namespace nvprint
