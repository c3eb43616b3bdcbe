#pragma once
// Opens the real communication library of the build (KX_LIB_DIR/libnvcom.so) and points it at
// a bank, logged in as the demo user.
#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "nvcom/nvcom.h"

inline std::string LibDir() {
  const char* dir = std::getenv("KX_LIB_DIR");
  return dir != nullptr ? dir : std::string(KX_BINARY_DIR) + "/lib";
}

class NVComLibrary {
 public:
  NVComLibrary() {
    handle_ = ::dlopen((LibDir() + "/libnvcom.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(::dlerror());
  }
  ~NVComLibrary() { ::dlclose(handle_); }
  void* Handle() const { return handle_; }

  template <class F>
  F Entry(int ordinal) const {
    return reinterpret_cast<F>(::dlsym(handle_, ("nvcom_" + std::to_string(ordinal)).c_str()));
  }

  // Chooses the bank and logs in; throws with the library's text on failure.
  void Connect(const std::string& target, const std::string& user = "demo", const std::string& password = "demo") {
    char err[NVCOM_ERR_LEN] = {};
    if (!Entry<NVComConfigure>(2)(target.c_str(), err)) throw std::runtime_error(err);
    char* answer = nullptr;
    if (!Entry<NVComLogin>(8)(user.c_str(), password.c_str(), &answer, err)) throw std::runtime_error(err);
    Entry<NVComFree>(5)(answer);
  }

 private:
  void* handle_ = nullptr;
};
