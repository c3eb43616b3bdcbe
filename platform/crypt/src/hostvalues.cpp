// The logged-in user's data comes from the host context library: the handle bound through
// ordinal 2, else the copy of libnvhostctx.so already loaded in the process.
#include <dlfcn.h>

#include <atomic>

#include "cryptcore.h"

namespace nvcrypt {
namespace {

using TextReader = int (*)(const char* key, char** out, int* len, char* err, int errLen);
using Release = void (*)(char* buffer);

std::atomic<void*> boundHost{nullptr};

// The loaded copy found by name holds a reference of its own, given back when the read ends.
class HostRef {
 public:
  HostRef() : handle_(boundHost.load()) {
    if (!handle_) handle_ = owned_ = dlopen("libnvhostctx.so", RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
  }
  ~HostRef() {
    if (owned_) dlclose(owned_);
  }
  HostRef(const HostRef&) = delete;
  HostRef& operator=(const HostRef&) = delete;
  void* get() const { return handle_; }

 private:
  void* handle_ = nullptr;
  void* owned_ = nullptr;
};

}  // namespace

void BindHost(void* handle) { boundHost.store(handle); }

std::string HostText(const char* key) {
  HostRef ref;
  void* host = ref.get();
  if (!host) return {};
  auto read = reinterpret_cast<TextReader>(dlsym(host, "nvctx_160"));
  auto release = reinterpret_cast<Release>(dlsym(host, "nvctx_3"));
  if (!read || !release) return {};
  char* out = nullptr;
  int len = 0;
  char err[256] = {};
  if (read(key, &out, &len, err, sizeof err) != 0 || !out) return {};
  std::string value(out, len > 0 ? static_cast<size_t>(len) : 0);
  release(out);
  return value;
}

}  // namespace nvcrypt
