#pragma once
// TNVBaseLib: the base library context. It resolves by name the six entry points of the client's
// base library (libnvbase.so: "InitModule", "Login", "Logout", "GetSysInfo", "SetConfig",
// "FreeBuffer"; C signatures in platform/base/include/nvplatform/nvbase.h) from the handle the
// host publishes as SYS:BASEDLL:NVBASE. It keeps its own reference to the library, released when
// the context goes; a library lacking an entry point is released at once and refused with
// "SDK0002 Get function address of NVBase failed!".
#include <memory>
#include <string>

#include "formats/texception.h"

class TNVBaseLib {
 public:
  explicit TNVBaseLib(void* handle);
  ~TNVBaseLib();
  TNVBaseLib(const TNVBaseLib&) = delete;
  TNVBaseLib& operator=(const TNVBaseLib&) = delete;

  int InitModule(void* hostContext) const;
  // The log-in answer text; raises TException with the library's error text.
  std::string Login(const std::string& user, const std::string& password) const;
  void Logout() const;
  std::string GetSysInfo() const;
  void SetConfig(const std::string& name, const std::string& value) const;

 private:
  struct Entries;
  void* lib_ = nullptr;
  std::unique_ptr<Entries> entries_;
};

// The module's base library context: shared, kept across start-ups until the process ends.
std::shared_ptr<TNVBaseLib> ModuleBaseLib();
void SetModuleBaseLib(std::shared_ptr<TNVBaseLib> lib);
