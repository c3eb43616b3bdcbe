/*
 * Owns one dlopen handle: Open loads a library and records its path and the dlerror text, Close
 * and the destructor release it, and moves hand the handle over so only one object closes it.
 */
#include "sharedlibrary.h"

#include <dlfcn.h>

#include <utility>

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() { Close(); }

bool SharedLibrary::Open(const std::string& path) {
  Close();
  path_ = path;
  // RTLD_NOW resolves every symbol at load so missing dependencies fail here; RTLD_LOCAL keeps its
  // symbols out of later global lookups.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    // Falls back to a message of its own when dlerror gives nothing.
    error_ = why != nullptr ? why : "cannot load " + path;
    return false;
  }
  error_.clear();
  return true;
}

void SharedLibrary::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

void* SharedLibrary::Symbol(const char* name) const {
  // Without a loaded library every lookup gives null.
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}
