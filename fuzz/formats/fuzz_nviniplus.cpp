// The host reader of NVIniPlus and its writer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nviniplus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NVIniPlus set;
  set.FromText(std::string_view(reinterpret_cast<const char*>(data), size));
  NVIniPlus again;
  again.FromText(set.ToText());
  return 0;
}
