#pragma once
// TSpreadsheetService: the finance/spreadsheet file service of the client periphery, over the
// file tool library (the SYS:BASEDLL:EXCEL handle, libnvfiles.so, bound by name; C signatures in
// platform/files/include/nvplatform/nvfiles.h). The finance handle is passed on to the tool.
// Failures raise TException with the library's text; a library lacking an entry point is refused with
// "Get function address failed: <name>".
#include <string>

#include "formats/texception.h"

class TSpreadsheetService {
 public:
  TSpreadsheetService(void* financeHandle, void* excelHandle, std::string appName);
  const std::string& AppName() const { return appName_; }
  // The file tool's dlopen handle, for bindings of its other entry points (TFileTool).
  void* Library() const { return library_; }
  std::string ReadText(const std::string& path) const;
  void WriteText(const std::string& path, const std::string& text) const;

 private:
  std::string appName_;
  void* library_ = nullptr;
  int (*read_)(const char*, char**, char*, int) = nullptr;
  int (*write_)(const char*, const char*, char*, int) = nullptr;
  void (*free_)(char*) = nullptr;
};
