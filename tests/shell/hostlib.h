#pragma once
// Loads the stand-in libraries of the build (KX_LIB_DIR) for the shell's tests.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

inline std::string KxLibDir() {
  const char* dir = std::getenv("KX_LIB_DIR");
  return dir != nullptr ? dir : KX_BINARY_DIR "/lib";
}

// dlopen of lib<name>.so in the build's library folder; null when it cannot be loaded.
inline void* OpenKxLib(const std::string& name) {
  return dlopen((KxLibDir() + "/lib" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename F>
F KxSym(void* lib, const char* name) {
  return reinterpret_cast<F>(dlsym(lib, name));
}
