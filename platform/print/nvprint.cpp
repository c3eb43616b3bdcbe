// The print library stand-in: settings, a page-setup step and previews. Previews are counted;
// the preview window itself comes with the printing of notices.
#include "nvplatform/nvprint.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct PrintState {
  std::mutex mutex;
  bool initialised = false;
  void* crypt = nullptr;
  int previews = 0;
  std::map<std::string, std::string> settings;
};

PrintState& State() {
  static PrintState state;
  return state;
}

int Fail(char* err, int errLen, const char* text) {
  if (err != nullptr && errLen > 0) {
    std::strncpy(err, text, errLen - 1);
    err[errLen - 1] = '\0';
  }
  return -1;
}

}  // namespace

int InitPrint(void* cryptHandle, char*, int) {
  std::lock_guard lock(State().mutex);
  State().crypt = cryptHandle;
  State().initialised = true;
  return 0;
}

int SetConfigInfo(const char* name, const char* value, char* err, int errLen) {
  if (name == nullptr || value == nullptr) return Fail(err, errLen, "SetConfigInfo: null argument");
  std::lock_guard lock(State().mutex);
  State().settings[name] = value;
  return 0;
}

int Setup(char* err, int errLen) {
  std::lock_guard lock(State().mutex);
  if (!State().initialised) return Fail(err, errLen, "Print library not initialised");
  return 0;
}

int Preview(const char* title, const char* text, char* err, int errLen) {
  if (title == nullptr || text == nullptr) return Fail(err, errLen, "Preview: null argument");
  std::lock_guard lock(State().mutex);
  if (!State().initialised) return Fail(err, errLen, "Print library not initialised");
  ++State().previews;
  return 0;
}

int nvprint_preview_count() {
  std::lock_guard lock(State().mutex);
  return State().previews;
}

const char* nvprint_setting(const char* name) {
  std::lock_guard lock(State().mutex);
  auto it = State().settings.find(name == nullptr ? "" : name);
  return it == State().settings.end() ? nullptr : it->second.c_str();
}

void nvprint_reset() {
  std::lock_guard lock(State().mutex);
  State().initialised = false;
  State().previews = 0;
  State().settings.clear();
}
