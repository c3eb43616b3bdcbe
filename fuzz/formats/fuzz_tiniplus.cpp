// TIniPlus::LoadStream in both modes, the writer, and the record-line helpers. Only safety is
// checked on arbitrary text: field and section names are written unescaped, so a name that took
// a line break from a token does not read back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tiniplus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool escape : {false, true}) {
    TIniPlus set;
    set.LoadStream(text, escape);
    const NVString written = set.ToStream();
    TIniPlus again;
    again.LoadStream(written);
  }
  NVStringVector pieces;
  TIniPlus::ParseString(text, " ;", pieces);
  NVProperty record;
  TIniPlus::ParseString(text, record, " ;");
  TIniPlus::ReplaceRetChar(text, "<+Rx7Ytsc/>", "<+Nx7Ytsc/>");
  return 0;
}
