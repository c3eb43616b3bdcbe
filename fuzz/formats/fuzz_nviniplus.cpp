// The host reader of NVIniPlus and its writer. On arbitrary text the records read must equal what
// the plain reference reader reads, and the writer must write them as the reference writer does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/nviniplus.h"
#include "referencereaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  NVIniPlus set;
  set.FromText(text);
  const ReferenceReaders::Sets expected = ReferenceReaders::HostRead(text);
  if (ReferenceReaders::AsSets(set) != expected) std::abort();
  if (set.ToText() != ReferenceReaders::Write(expected)) std::abort();
  NVIniPlus again;
  again.FromText(set.ToText());
  return 0;
}
