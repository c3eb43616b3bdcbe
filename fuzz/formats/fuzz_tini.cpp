// Both TIni parsers, the writer, and the pair parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/tini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TIni ini;
  ini.LoadFromStream(text);
  TIni again;
  again.FromString(ini.ToString());
  ini.FromString(text);
  again.LoadFromStream(ini.ToString());
  TIni::ParsePairStr(text);
  return 0;
}
