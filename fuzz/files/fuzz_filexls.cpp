// The xls reader (FreeXL, fed through an anonymous memory file in a reader process of its own)
// and the import; the good rows then go round through the exporter as xlsx, the kind a user
// saves them as.
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdint>

#include "roundtrip.h"

// A FreeXL fault ends the reader process, which the reader refuses as a broken workbook; the
// sanitizer still prints its report there, but the fuzzer's crash handling, inherited through
// fork, must not write a crash file of the input as if the fuzzed code had failed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pthread_atfork(nullptr, nullptr, [] { __sanitizer_set_death_callback(nullptr); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string result;
  if (fuzzfiles::Import(nvfiles::FileKind::Xls, bytes, result))
    fuzzfiles::CheckRoundTrip(nvfiles::FileKind::Xls, result);
  return 0;
}
