#pragma once
// A module of the client (libkestrine.so and its siblings): the six exports it must have.
#include <cstdint>
#include <string>

#include "sharedlibrary.h"

class ModuleLibrary {
 public:
  using InitModuleFn = int (*)(void* hostContextLibrary);
  using GetConfigFn = int (*)(char** buffer);
  using CallFuncFn = int (*)(const char* command, const char* parameters, int, int);
  using ShowFn = void (*)(std::uint32_t window);
  using CloseQueryFn = int (*)(std::uint32_t window);
  using FreeBufferFn = void (*)(char* buffer);

  // Loads the library and resolves the six exports; false with Error() when any is missing.
  bool Load(const std::string& path);
  const std::string& Error() const { return error_; }
  void* Handle() const { return library_.Handle(); }
  const std::string& Path() const { return library_.Path(); }
  // Leaves the module loaded until the process ends (see SharedLibrary::KeepLoaded).
  void KeepLoaded() { library_.KeepLoaded(); }

  int InitModule(void* hostContextLibrary) const { return init_(hostContextLibrary); }
  // GetConfig into a buffer the module allocates, copied out and released with FreeBuffer.
  std::string MenuText() const;
  int CallFunc(const std::string& command, const std::string& parameters) const;
  void Show(std::uint32_t window) const { show_(window); }
  bool CloseQuery(std::uint32_t window) const { return closeQuery_(window) != 0; }

 private:
  SharedLibrary library_;
  std::string error_;
  InitModuleFn init_ = nullptr;
  GetConfigFn getConfig_ = nullptr;
  CallFuncFn callFunc_ = nullptr;
  ShowFn show_ = nullptr;
  CloseQueryFn closeQuery_ = nullptr;
  FreeBufferFn freeBuffer_ = nullptr;
};
