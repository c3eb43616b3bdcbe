#pragma once
// TNVPrint: the print service over the client's print library (libnvprint.so, bound by name:
// "InitPrint", "SetConfigInfo", "Setup", "Preview"; C signatures in
// platform/print/include/nvplatform/nvprint.h). Library failures raise TException with the
// library's text; a library lacking an entry point is refused with "Get function address failed: <name>".
#include <string>

#include "formats/texception.h"

class TNVPrint {
 public:
  // Binds the library behind `printHandle` and initialises it with the crypto library's handle.
  TNVPrint(void* printHandle, void* cryptHandle);
  void SetConfigInfo(const std::string& name, const std::string& value) const;
  void Setup() const;
  void Preview(const std::string& title, const std::string& text) const;

 private:
  int (*init_)(void*, char*, int) = nullptr;
  int (*setConfig_)(const char*, const char*, char*, int) = nullptr;
  int (*setup_)(char*, int) = nullptr;
  int (*preview_)(const char*, const char*, char*, int) = nullptr;
};
