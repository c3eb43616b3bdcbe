/*
 * Binds the file tool's init, read, write and free entry points by name and initialises the tool
 * with the application name and the finance handle. Any non-zero return becomes a TException with
 * the tool's error text.
 */
#include "shell/core/spreadsheetservice.h"

#include <dlfcn.h>

namespace {

constexpr int kErrLen = 256;

template <typename F>
void Resolve(void* lib, F& entry, const char* name) {
  entry = reinterpret_cast<F>(lib == nullptr ? nullptr : dlsym(lib, name));
  if (entry == nullptr) throw TException(std::string("Get function address failed: ") + name);
}

}  // namespace

TSpreadsheetService::TSpreadsheetService(void* financeHandle, void* excelHandle, std::string appName)
    : appName_(std::move(appName)), library_(excelHandle) {
  int (*init)(const char*, void*, char*, int) = nullptr;
  // The init entry is needed only once, so it stays a local rather than a member.
  Resolve(excelHandle, init, "NVFilesInit");
  Resolve(excelHandle, read_, "NVFilesReadText");
  Resolve(excelHandle, write_, "NVFilesWriteText");
  Resolve(excelHandle, free_, "NVFilesFree");
  char err[kErrLen] = {};
  // Unlike the print library, any non-zero code fails here, not only negative ones.
  if (init(appName_.c_str(), financeHandle, err, kErrLen) != 0) throw TException(err);
}

std::string TSpreadsheetService::ReadText(const std::string& path) const {
  char err[kErrLen] = {};
  char* text = nullptr;
  if (read_(path.c_str(), &text, err, kErrLen) != 0) throw TException(err);
  // The tool's buffer is copied into a std::string before it is handed back to the tool's free
  // entry.
  std::string content = text;
  free_(text);
  return content;
}

void TSpreadsheetService::WriteText(const std::string& path, const std::string& text) const {
  char err[kErrLen] = {};
  if (write_(path.c_str(), text.c_str(), err, kErrLen) != 0) throw TException(err);
}
