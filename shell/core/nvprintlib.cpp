/*
 * Binds the print library's ten entry points by name in the constructor and initialises the
 * library with the crypto handle. Each wrapper passes a fresh 256-byte error buffer and turns a
 * negative return code into TException carrying that buffer's text. Any other code counts as
 * success, and GetConfigInfo and PrintPage also read meaning from its value.
 */
#include "shell/core/nvprintlib.h"

#include <dlfcn.h>

#include <vector>

namespace {

constexpr int kErrLen = 256;

template <typename F>
void Resolve(void* lib, F& entry, const char* name) {
  // A null library handle is handled like a missing symbol, so both raise the same "Get function
  // address failed: <name>" exception.
  entry = reinterpret_cast<F>(lib == nullptr ? nullptr : dlsym(lib, name));
  if (entry == nullptr) throw TException(std::string("Get function address failed: ") + name);
}

void Check(int rc, const char* err) {
  // Only negative codes fail; zero and positive codes pass back to the caller, which decides what
  // they mean.
  if (rc < 0) throw TException(err);
}

}  // namespace

TNVPrint::TNVPrint(void* printHandle, void* cryptHandle) {
  // Binding stops at the first missing entry point, so init_ runs only once all ten are bound.
  Resolve(printHandle, init_, "InitPrint");
  Resolve(printHandle, setConfig_, "SetConfigInfo");
  Resolve(printHandle, getConfig_, "GetConfigInfo");
  Resolve(printHandle, resetConfig_, "ResetConfigInfo");
  Resolve(printHandle, setup_, "Setup");
  Resolve(printHandle, preview_, "Preview");
  Resolve(printHandle, printPage_, "PrintPage");
  Resolve(printHandle, previewPage_, "PreviewPage");
  Resolve(printHandle, pageToPdf_, "PrintPageToPdf");
  Resolve(printHandle, htmlToPdf_, "PrintHtmlToPdf");
  char err[kErrLen] = {};
  Check(init_(cryptHandle, err, kErrLen), err);
}

void TNVPrint::SetConfigInfo(const std::string& name, const std::string& value) const {
  char err[kErrLen] = {};
  Check(setConfig_(name.c_str(), value.c_str(), err, kErrLen), err);
}

std::optional<std::string> TNVPrint::GetConfigInfo(const std::string& name) const {
  char err[kErrLen] = {};
  // The value is read into a 4096-byte buffer, and that size is passed to the library as the
  // limit.
  std::vector<char> value(4096);
  const int rc = getConfig_(name.c_str(), value.data(), static_cast<int>(value.size()), err, kErrLen);
  Check(rc, err);
  // Return code 1 means the setting has no value of its own, so nullopt is returned instead of the
  // buffer.
  if (rc == 1) return std::nullopt;
  return std::string(value.data());
}

void TNVPrint::ResetConfigInfo(const std::string& name) const {
  char err[kErrLen] = {};
  Check(resetConfig_(name.c_str(), err, kErrLen), err);
}

void TNVPrint::Setup() const {
  char err[kErrLen] = {};
  Check(setup_(err, kErrLen), err);
}

void TNVPrint::Preview(const std::string& title, const std::string& text) const {
  char err[kErrLen] = {};
  Check(preview_(title.c_str(), text.c_str(), err, kErrLen), err);
}

bool TNVPrint::PrintPage(const std::string& pagePath, bool withDialog) const {
  char err[kErrLen] = {};
  const int rc = printPage_(pagePath.c_str(), withDialog ? 1 : 0, err, kErrLen);
  Check(rc, err);
  // Any non-negative code other than 0, such as 1, is reported as a cancelled print.
  return rc == 0;
}

void TNVPrint::PreviewPage(const std::string& pagePath) const {
  char err[kErrLen] = {};
  Check(previewPage_(pagePath.c_str(), err, kErrLen), err);
}

void TNVPrint::PrintPageToPdf(const std::string& pagePath, const std::string& pdfPath) const {
  char err[kErrLen] = {};
  Check(pageToPdf_(pagePath.c_str(), pdfPath.c_str(), err, kErrLen), err);
}

void TNVPrint::PrintHtmlToPdf(const std::string& title, const std::string& html, const std::string& pdfPath) const {
  char err[kErrLen] = {};
  Check(htmlToPdf_(title.c_str(), html.c_str(), pdfPath.c_str(), err, kErrLen), err);
}
