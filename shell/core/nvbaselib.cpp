/*
 * Wraps the base library's exported functions in a class that holds its own reference to an
 * already loaded copy and resolves all six entries by name when built. Each non-zero result
 * becomes a TException carrying the library's error text. The module keeps one shared instance in
 * a static slot.
 */
#include "shell/core/nvbaselib.h"

#include <dlfcn.h>
#include <link.h>

namespace {

constexpr int kErrLen = 256;
const char kMissing[] = "SDK0002 Get function address of NVBase failed!";

// A reference of our own to the library behind `handle`, so that releasing it never unloads the
// host's copy.
void* OwnReference(void* handle) {
  link_map* map = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  // RTLD_NOLOAD succeeds only for a library already in the process, so this never loads a new
  // copy; any failure gives null.
  return dlopen(map->l_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

std::shared_ptr<TNVBaseLib>& Slot() {
  static std::shared_ptr<TNVBaseLib> lib;
  return lib;
}

}  // namespace

struct TNVBaseLib::Entries {
  int (*init)(void*);
  int (*login)(const char*, const char*, char**, char*, int);
  int (*logout)(char*, int);
  int (*sysInfo)(char**, char*, int);
  int (*setConfig)(const char*, const char*, char*, int);
  void (*freeBuffer)(char*);
};

TNVBaseLib::TNVBaseLib(void* handle) : lib_(OwnReference(handle)), entries_(std::make_unique<Entries>()) {
  if (lib_ == nullptr) throw TException(kMissing);
  auto resolve = [this](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(lib_, name));
    return entry != nullptr;
  };
  // The && chain stops at the first name that does not resolve.
  bool ok = resolve(entries_->init, "InitModule") && resolve(entries_->login, "Login") &&
            resolve(entries_->logout, "Logout") && resolve(entries_->sysInfo, "GetSysInfo") &&
            resolve(entries_->setConfig, "SetConfig") && resolve(entries_->freeBuffer, "FreeBuffer");
  if (!ok) {
    // A throwing constructor runs no destructor, so the reference is closed here.
    dlclose(lib_);
    lib_ = nullptr;
    throw TException(kMissing);
  }
}

TNVBaseLib::~TNVBaseLib() {
  if (lib_ != nullptr) dlclose(lib_);
}

int TNVBaseLib::InitModule(void* hostContext) const { return entries_->init(hostContext); }

std::string TNVBaseLib::Login(const std::string& user, const std::string& password) const {
  // Zero-filled, so the exception text is empty when the library reports failure without writing
  // an error.
  char err[kErrLen] = {};
  char* answer = nullptr;
  if (entries_->login(user.c_str(), password.c_str(), &answer, err, kErrLen) != 0) throw TException(err);
  std::string text = answer != nullptr ? answer : "";
  // The answer is copied before it goes back to the library's FreeBuffer, which is called even
  // when the answer is null.
  entries_->freeBuffer(answer);
  return text;
}

void TNVBaseLib::Logout() const {
  char err[kErrLen] = {};
  if (entries_->logout(err, kErrLen) != 0) throw TException(err);
}

std::string TNVBaseLib::GetSysInfo() const {
  char err[kErrLen] = {};
  char* info = nullptr;
  if (entries_->sysInfo(&info, err, kErrLen) != 0) throw TException(err);
  std::string text = info != nullptr ? info : "";
  entries_->freeBuffer(info);
  return text;
}

void TNVBaseLib::SetConfig(const std::string& name, const std::string& value) const {
  char err[kErrLen] = {};
  if (entries_->setConfig(name.c_str(), value.c_str(), err, kErrLen) != 0) throw TException(err);
}

// Returns a copy of the shared pointer, so a caller keeps the library alive even if the slot is
// reset meanwhile.
std::shared_ptr<TNVBaseLib> ModuleBaseLib() { return Slot(); }

void SetModuleBaseLib(std::shared_ptr<TNVBaseLib> lib) { Slot() = std::move(lib); }
