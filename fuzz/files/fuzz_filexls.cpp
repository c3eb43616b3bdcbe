// The xls reader (FreeXL, fed through an anonymous memory file) and the import; the good rows
// then go round through the exporter as xlsx, the kind a user saves them as.
#include <cstddef>
#include <cstdint>

#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string result;
  if (fuzzfiles::Import(nvfiles::FileKind::Xls, bytes, result))
    fuzzfiles::CheckRoundTrip(nvfiles::FileKind::Xls, result);
  return 0;
}
