// The print library stand-in: settings and the page setup kept in the registry file. The printing
// itself (dialog, preview, PDF) is nvprintrender.cpp, built with the display.
#include "nvplatform/nvprint.h"

#include <cstdlib>
#include <cstring>

#include "pagesetup.h"
#include "printstate.h"

namespace nvprint {

// Only these two names go to the registry file through ReadPageSetup and WritePageSetup; every
// other name stays in the process's settings map.
bool IsPageSetup(const std::string& name) { return name == "header" || name == "footer"; }

namespace {

// Fallbacks for names that have no value. Expanded by the renderer, the header shows the title
// left and "2/5" right. A name without a default yields an empty text.
const std::map<std::string, std::string>& Defaults() {
  // Title left and page right at the top, page file left and date right at the bottom.
  static const std::map<std::string, std::string> defaults = {{"header", "&w&b&b&p/&P"}, {"footer", "&u&b&b&d"}};
  return defaults;
}

}  // namespace

// One state is kept for the whole process and created on first use. The environment variable is
// read only at that first call, so a later nvprint_set_test_mode overrides it and later changes to
// the environment are not seen.
PrintState& State() {
  static PrintState state;
  static const bool fromEnvironment = [] {
    const char* mode = std::getenv("NVPRINT_TEST_MODE");
    state.testMode = mode != nullptr && std::strcmp(mode, "1") == 0;
    return true;
  }();
  (void)fromEnvironment;
  return state;
}

// Page-setup names are read from the registry file without taking the mutex. Other names are
// looked up under the mutex and copied out, so the caller holds no reference into the map.
std::optional<std::string> Setting(const std::string& name) {
  if (IsPageSetup(name)) return ReadPageSetup(name);
  std::lock_guard lock(State().mutex);
  auto it = State().settings.find(name);
  return it == State().settings.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// A set value wins over the default, so an empty string stored for a name is returned as is and
// not replaced by the default.
std::string SettingOrDefault(const std::string& name) {
  if (auto value = Setting(name)) return *value;
  auto it = Defaults().find(name);
  return it == Defaults().end() ? std::string() : it->second;
}

// Copies at most errLen - 1 bytes and always terminates, so a long text is cut; a null or empty
// buffer receives nothing. Returns rc unchanged, so a failing path can return Answer(...) in one
// statement.
int Answer(char* err, int errLen, const std::string& text, int rc) {
  if (err != nullptr && errLen > 0) {
    std::strncpy(err, text.c_str(), static_cast<std::size_t>(errLen) - 1);
    err[errLen - 1] = '\0';
  }
  return rc;
}

}  // namespace nvprint

using nvprint::Answer;
using nvprint::State;

// Always answers 0: the error buffer is not used, and a repeated call only replaces the stored
// handle.
int InitPrint(void* cryptHandle, char*, int) {
  std::lock_guard lock(State().mutex);
  State().crypt = cryptHandle;
  State().initialised = true;
  return 0;
}

// A failed page-setup write returns the writer's own error text. Other names are stored without
// checks, and setting the same name again replaces the earlier value.
int SetConfigInfo(const char* name, const char* value, char* err, int errLen) {
  if (name == nullptr || value == nullptr) return Answer(err, errLen, "SetConfigInfo: null argument", -1);
  if (nvprint::IsPageSetup(name)) {
    std::string error;
    return nvprint::WritePageSetup(name, std::string(value), error) ? 0 : Answer(err, errLen, error, -1);
  }
  std::lock_guard lock(State().mutex);
  State().settings[name] = value;
  return 0;
}

// Takes the set value, or the default when unset, and refuses a text that cannot fit with its NUL.
// With valueLen 4, "abc" fits but "abcd" fails and leaves value untouched. The answer 1 means
// value holds a default, or an empty text for a name without one.
int GetConfigInfo(const char* name, char* value, int valueLen, char* err, int errLen) {
  if (name == nullptr || value == nullptr || valueLen <= 0)
    return Answer(err, errLen, "GetConfigInfo: null argument", -1);
  const std::optional<std::string> set = nvprint::Setting(name);
  const std::string text = set ? *set : nvprint::SettingOrDefault(name);
  if (text.size() >= static_cast<std::size_t>(valueLen))
    return Answer(err, errLen, std::string("GetConfigInfo: the value of ") + name + " is longer than the buffer", -1);
  std::memcpy(value, text.c_str(), text.size() + 1);
  return set ? 0 : 1;
}

// Writing no value removes the page-setup text from the registry file. Erasing a name that was
// never set is not an error.
int ResetConfigInfo(const char* name, char* err, int errLen) {
  if (name == nullptr) return Answer(err, errLen, "ResetConfigInfo: null argument", -1);
  if (nvprint::IsPageSetup(name)) {
    std::string error;
    return nvprint::WritePageSetup(name, std::nullopt, error) ? 0 : Answer(err, errLen, error, -1);
  }
  std::lock_guard lock(State().mutex);
  State().settings.erase(name);
  return 0;
}

// Shows nothing; it only reports whether InitPrint has run since the last nvprint_reset.
int Setup(char* err, int errLen) {
  std::lock_guard lock(State().mutex);
  if (!State().initialised) return Answer(err, errLen, "Print library not initialised", -1);
  return 0;
}

void nvprint_set_test_mode(int on) {
  std::lock_guard lock(State().mutex);
  State().testMode = on != 0;
}

int nvprint_journal_count() {
  std::lock_guard lock(State().mutex);
  return static_cast<int>(State().journal.size());
}

const char* nvprint_journal_field(int index, const char* field) {
  std::lock_guard lock(State().mutex);
  if (index < 0 || index >= static_cast<int>(State().journal.size()) || field == nullptr) return nullptr;
  const auto& fields = State().journal[static_cast<std::size_t>(index)].fields;
  auto it = fields.find(field);
  return it == fields.end() ? nullptr : it->second.c_str();
}

int nvprint_preview_count() {
  std::lock_guard lock(State().mutex);
  return State().previews;
}

// The returned pointer stays valid only until the next call, which overwrites the kept copy. The
// lookup runs before this lock is taken because Setting takes the same mutex.
const char* nvprint_setting(const char* name) {
  const std::optional<std::string> value = nvprint::Setting(name == nullptr ? "" : name);
  std::lock_guard lock(State().mutex);
  if (!value) return nullptr;
  State().lastSetting = *value;
  return State().lastSetting.c_str();
}

// Test mode, the crypto handle and the registry file are kept. InitPrint must run again before
// Setup or Preview can succeed.
void nvprint_reset() {
  std::lock_guard lock(State().mutex);
  State().initialised = false;
  State().previews = 0;
  State().settings.clear();
  State().journal.clear();
}
