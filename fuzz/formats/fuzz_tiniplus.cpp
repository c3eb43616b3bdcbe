// TIniPlus::LoadStream in both modes, the writer, and the record-line helpers. On arbitrary text
// the records read must equal what the plain reference reader reads, and the writer must write
// them as the reference writer does. A read-write-read round trip is not checked: field and
// section names are written unescaped, so a name that took a line break from a token does not
// read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/tiniplus.h"
#include "referencereaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool escape : {false, true}) {
    TIniPlus set;
    set.LoadStream(text, escape);
    const ReferenceReaders::Sets expected = ReferenceReaders::LoadStream(text, escape);
    if (ReferenceReaders::AsSets(set.Sections()) != expected) std::abort();
    const NVString written = set.ToStream();
    if (written != ReferenceReaders::Write(expected)) std::abort();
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
