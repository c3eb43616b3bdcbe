// The delimited-text reader and the import on arbitrary bytes (the first byte picks comma or
// tab), then the round trip of the good rows through the exporter.
#include <cstddef>
#include <cstdint>

#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = (data[0] & 1) != 0 ? nvfiles::FileKind::Text : nvfiles::FileKind::Csv;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string result;
  if (fuzzfiles::Import(kind, bytes, result)) fuzzfiles::CheckRoundTrip(kind, result);
  return 0;
}
