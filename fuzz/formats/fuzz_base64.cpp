// Base64 decoding in both forms; what decodes must encode and decode back to the same bytes,
// and any input must survive encode then decode.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (Base64::Decode(Base64::Encode(text)) != text) __builtin_trap();

  NVString bytes;
  const bool decoded = Base64::TryDecode(text, bytes);
  if (decoded && Base64::Decode(Base64::Encode(bytes)) != bytes) __builtin_trap();

  const int capacity = size == 0 ? 0 : data[0] % 64;
  std::vector<unsigned char> out(static_cast<std::size_t>(capacity));
  const int n = Base64::base64_Decoding(text.data(), static_cast<int>(size), out.data(), capacity);
  if (n < 0 || n > capacity) __builtin_trap();
  // The buffer form stops early when the output fills, so it only agrees on what it wrote.
  if (decoded && std::string_view(reinterpret_cast<const char*>(out.data()), n) != std::string_view(bytes).substr(0, n))
    __builtin_trap();

  std::vector<char> encoded(static_cast<std::size_t>(capacity) * 4);
  const int m = Base64::base64_Encoding(data, static_cast<int>(size), encoded.data(), capacity * 4);
  if (m < 0 || m > capacity * 4) __builtin_trap();
  return 0;
}
