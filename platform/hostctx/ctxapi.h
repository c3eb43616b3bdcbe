#pragma once
// Helpers shared by the entry points of the host context library.
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ctxstore.h"

namespace nvctx {

struct CtxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes `text` into the caller's error buffer and answers -1.
inline int Fail(char* err, int errLen, const std::string& text) {
  if (err != nullptr && errLen > 0) {
    size_t n = std::min(text.size(), static_cast<size_t>(errLen - 1));
    std::memcpy(err, text.data(), n);
    err[n] = '\0';
  }
  return -1;
}

// A copy of `text` for the caller, released through ordinal 3.
inline char* Hand(const std::string& text) {
  char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
  if (buffer == nullptr) throw CtxError("Out of memory");
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

// A key or text argument; a null one is refused.
inline std::string Text(const char* text) {
  if (text == nullptr) throw CtxError("Null argument");
  return text;
}

// Runs `body` under the store's lock: 0 when it returns, -1 with the error text when it throws
// or when the library has been told to fail.
template <typename Body>
int Guard(char* err, int errLen, Body body) {
  auto& store = ContextStore::Get();
  std::lock_guard lock(store.Lock());
  if (store.failure) return Fail(err, errLen, *store.failure);
  try {
    body();
    return 0;
  } catch (const std::exception& e) {
    return Fail(err, errLen, e.what());
  }
}

}  // namespace nvctx
