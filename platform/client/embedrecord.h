#pragma once
// The 20-byte little-endian record a module sends with message 1230 for each new window.
#include <cstdint>
#include <cstring>

struct EmbedRecord {
  std::uint32_t window = 0;        // the window id (the widget's nvWindowId)
  std::uint32_t nativeHandle = 0;  // winId() truncated to 32 bits
  std::uint8_t reserved = 0;
  std::uint8_t tagged = 0;  // 1 when the window's tag is non-zero
  std::int32_t width = 0;
  std::int32_t height = 0;

  static constexpr int kSize = 20;

  // Reads the record at `bytes` (kSize bytes).
  static EmbedRecord Read(const unsigned char* bytes) {
    EmbedRecord r;
    r.window = U32(bytes);
    r.nativeHandle = U32(bytes + 4);
    r.reserved = bytes[8];
    r.tagged = bytes[9];
    r.width = static_cast<std::int32_t>(U32(bytes + 12));
    r.height = static_cast<std::int32_t>(U32(bytes + 16));
    return r;
  }

 private:
  static std::uint32_t U32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  }
};
