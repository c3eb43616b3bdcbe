/*
 * Binds four entry points of an already opened print library by name and turns any nonzero return
 * into a TException carrying the text the library wrote into a 256-byte buffer. The constructor
 * resolves all four entries before it calls the init entry, so a missing symbol is reported before
 * the library runs.
 */
#include "shell/nvprintlib.h"

#include <dlfcn.h>

namespace {

constexpr int kErrLen = 256;

template <typename F>
void Resolve(void* lib, F& entry, const char* name) {
  // A null library handle gives a null entry, so it is refused with the same missing-function
  // message as an absent symbol.
  entry = reinterpret_cast<F>(lib == nullptr ? nullptr : dlsym(lib, name));
  if (entry == nullptr) throw TException(std::string("Get function address failed: ") + name);
}

void Check(int rc, const char* err) {
  if (rc != 0) throw TException(err);
}

}  // namespace

TNVPrint::TNVPrint(void* printHandle, void* cryptHandle) {
  Resolve(printHandle, init_, "InitPrint");
  Resolve(printHandle, setConfig_, "SetConfigInfo");
  Resolve(printHandle, setup_, "Setup");
  Resolve(printHandle, preview_, "Preview");
  // Zero-filled, so the message is empty when a failing call writes no text.
  char err[kErrLen] = {};
  Check(init_(cryptHandle, err, kErrLen), err);
}

void TNVPrint::SetConfigInfo(const std::string& name, const std::string& value) const {
  char err[kErrLen] = {};
  Check(setConfig_(name.c_str(), value.c_str(), err, kErrLen), err);
}

void TNVPrint::Setup() const {
  char err[kErrLen] = {};
  Check(setup_(err, kErrLen), err);
}

void TNVPrint::Preview(const std::string& title, const std::string& text) const {
  char err[kErrLen] = {};
  Check(preview_(title.c_str(), text.c_str(), err, kErrLen), err);
}
