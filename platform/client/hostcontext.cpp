/*
 * Wraps the host context library's C entry points. The constructor binds each one by its exported
 * name. Every write passes a zeroed 256-byte error buffer that the library may fill, and Check
 * turns a non-zero result into an exception carrying that text. Texts, key lists and call answers
 * come back as strings the library allocated; they are copied, then handed to the library's own
 * free function. Of the registration calls, only RegisterModule reports failure.
 */
#include "hostcontext.h"

#include <stdexcept>

namespace {
constexpr int kErrLen = 256;
}

template <class F>
F HostContext::Bind(const SharedLibrary& library, const char* name) {
  // Looks up `name` as a function of type F; a missing symbol throws, so a constructed HostContext
  // never holds a null entry point.
  auto f = library.Function<F>(name);
  if (f == nullptr) throw std::runtime_error(std::string("host context library lacks ") + name);
  return f;
}

HostContext::HostContext(const SharedLibrary& library) {
  free_ = Bind<decltype(free_)>(library, "nvctx_3");
  list_ = Bind<decltype(list_)>(library, "nvctx_4");
  call_ = Bind<decltype(call_)>(library, "nvctx_5");
  remove_ = Bind<decltype(remove_)>(library, "nvctx_7");
  getInt_ = Bind<decltype(getInt_)>(library, "nvctx_110");
  setInt_ = Bind<decltype(setInt_)>(library, "nvctx_111");
  setFloat_ = Bind<decltype(setFloat_)>(library, "nvctx_141");
  getText_ = Bind<decltype(getText_)>(library, "nvctx_160");
  setText_ = Bind<decltype(setText_)>(library, "nvctx_161");
  has_ = Bind<decltype(has_)>(library, "nvctx_162");
  setHandle_ = Bind<decltype(setHandle_)>(library, "nvctx_171");
  setRecord_ = Bind<decltype(setRecord_)>(library, "nvctx_201");
  setList_ = Bind<decltype(setList_)>(library, "nvctx_221");
  setTable_ = Bind<decltype(setTable_)>(library, "nvctx_301");
  setSetTable_ = Bind<decltype(setSetTable_)>(library, "nvctx_351");
  register_ = Bind<decltype(register_)>(library, "nvctx_register_module");
  registerHandler_ = Bind<decltype(registerHandler_)>(library, "nvctx_register_handler");
  unregister_ = Bind<decltype(unregister_)>(library, "nvctx_unregister_module");
}

// Zero means success; any other code throws "what: text", where `what` is the key, table or
// module, so the failing write is named.
void HostContext::Check(int rc, const char* err, const std::string& what) {
  if (rc == 0) return;
  throw std::runtime_error(what + ": " + err);
}

void HostContext::SetInt(const std::string& key, int value) {
  char err[kErrLen] = {};
  Check(setInt_(key.c_str(), value, err, kErrLen), err, key);
}

void HostContext::SetFloat(const std::string& key, double value) {
  char err[kErrLen] = {};
  Check(setFloat_(key.c_str(), value, err, kErrLen), err, key);
}

void HostContext::SetText(const std::string& key, const std::string& value) {
  char err[kErrLen] = {};
  Check(setText_(key.c_str(), value.c_str(), err, kErrLen), err, key);
}

void HostContext::SetHandle(const std::string& key, std::intptr_t handle) {
  char err[kErrLen] = {};
  Check(setHandle_(key.c_str(), reinterpret_cast<void*>(handle), err, kErrLen), err, key);
}

void HostContext::SetRecord(const std::string& key, const std::string& recordLine) {
  char err[kErrLen] = {};
  Check(setRecord_(key.c_str(), recordLine.c_str(), err, kErrLen), err, key);
}

void HostContext::SetRecordList(const std::string& key, const std::string& recordLines) {
  char err[kErrLen] = {};
  Check(setList_(key.c_str(), recordLines.c_str(), err, kErrLen), err, key);
}

void HostContext::SetTable(const std::string& table, const std::string& tiniText) {
  char err[kErrLen] = {};
  Check(setTable_(table.c_str(), tiniText.c_str(), err, kErrLen), err, table);
}

void HostContext::SetRecordSetTable(const std::string& table, const std::string& text) {
  char err[kErrLen] = {};
  Check(setSetTable_(table.c_str(), text.c_str(), err, kErrLen), err, table);
}

void HostContext::Remove(const std::string& key) {
  char err[kErrLen] = {};
  Check(remove_(key.c_str(), err, kErrLen), err, key);
}

void HostContext::RemovePrefix(const std::string& prefix) {
  char err[kErrLen] = {};
  char* out = nullptr;
  // Asks the library for the matching keys as one CRLF-separated string and copies it before
  // freeing the library's buffer.
  Check(list_(prefix.c_str(), &out, err, kErrLen), err, prefix);
  std::string keys = out != nullptr ? out : "";
  free_(out);
  size_t start = 0;
  while (start < keys.size()) {
    size_t end = keys.find("\r\n", start);
    if (end == std::string::npos) end = keys.size();
    // Empty segments, such as the one a trailing CRLF leaves, are skipped; a refused Remove throws
    // midway and leaves the later keys in place.
    if (end > start) Remove(keys.substr(start, end - start));
    // Steps past the two-byte separator; after the last key, start passes the size and the loop
    // ends.
    start = end + 2;
  }
}

std::string HostContext::Text(const std::string& key) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  int len = 0;
  Check(getText_(key.c_str(), &out, &len, err, kErrLen), err, key);
  // Copies exactly `len` bytes, so a value that holds zero bytes is kept whole; a null answer
  // gives "".
  std::string value = out != nullptr ? std::string(out, static_cast<size_t>(len)) : "";
  free_(out);
  return value;
}

// Only a result of exactly 1 counts as present.
bool HostContext::Has(const std::string& key) const { return has_(key.c_str()) == 1; }

void HostContext::RegisterModule(const std::string& name, void* handle) {
  if (register_(name.c_str(), handle) != 0) {
    throw std::runtime_error(name + ": the module exports neither CallFuncEx nor CallFunc");
  }
}

void HostContext::RegisterHandler(const std::string& name, NVCtxModuleHandler handler, void* context) {
  // The library's result is not looked at, so registering a handler never throws.
  registerHandler_(name.c_str(), handler, context);
}

void HostContext::Unregister(const std::string& name) { unregister_(name.c_str()); }

std::string HostContext::Call(const std::string& module, const std::string& command, const std::string& params) const {
  char err[kErrLen] = {};
  char* answer = nullptr;
  // A failed call throws with the module name as its prefix; a null answer becomes an empty
  // string.
  Check(call_(module.c_str(), command.c_str(), params.c_str(), &answer, err, kErrLen), err, module);
  std::string text = answer != nullptr ? answer : "";
  free_(answer);
  return text;
}

int HostContext::Int(const std::string& key) const {
  char err[256] = {};
  int value = 0;
  // Unlike the setters, nothing is thrown here: any non-zero result yields 0, so a stored 0 and an
  // absent key look alike.
  return getInt_(key.c_str(), &value, err, sizeof err) == 0 ? value : 0;
}
