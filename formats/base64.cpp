/*
 * Base64 with '+', '/' and '=' padding. Encoding turns three bytes into four characters through a
 * pair table and pads the last one or two bytes. Decoding skips characters outside the alphabet
 * and stops at the first '='. On little-endian machines it decodes clean groups of four characters
 * with word tables and falls back to one character at a time otherwise. The C-style entry points
 * return 0 on any failure.
 */
#include "formats/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kPad = 64;    // '='
constexpr std::uint8_t kOther = 65;  // any character outside the alphabet

// Maps each byte to its alphabet index 0..63, to kPad for '=', and to kOther for everything else,
// whitespace included.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kOther;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  table['='] = kPad;
  return table;
}

// Two output characters for every 12-bit value, so a 3-byte group costs two lookups.
constexpr std::array<char, 8192> MakePairTable() {
  std::array<char, 8192> table{};
  // Index i is a 12-bit value whose top six bits pick the first character and whose low six pick
  // the second; for example, 4095 gives "//".
  for (int i = 0; i < 4096; ++i) {
    table[2 * i] = kAlphabet[i >> 6];
    table[2 * i + 1] = kAlphabet[i & 63];
  }
  return table;
}

// Four tables that place a character's six bits straight into the three output bytes of a
// little-endian word, so a group of four characters decodes with four lookups and one OR;
// a character outside the alphabet sets bit 24 and sends the group to the careful path.
constexpr std::uint32_t kBadGroup = 0x01000000;

constexpr std::array<std::array<std::uint32_t, 256>, 4> MakeGroupTables() {
  std::array<std::array<std::uint32_t, 256>, 4> tables{};
  const auto decode = MakeDecodeTable();
  for (int ch = 0; ch < 256; ++ch) {
    const std::uint32_t v = decode[ch];
    // Both kPad and kOther land here. 0x01FFFFFF is at least kBadGroup, so the OR of any group
    // containing one of them fails the check.
    if (v >= 64) {
      for (auto& table : tables) table[ch] = 0x01FFFFFF;
      continue;
    }
    // Byte 0 gets char0's six bits and char1's top two. Byte 1 gets char1's low four and char2's
    // top four. Byte 2 gets char2's low two and char3's six, and the top byte stays zero.
    tables[0][ch] = v << 2;
    tables[1][ch] = (v >> 4) | ((v & 0x0F) << 12);
    tables[2][ch] = ((v >> 2) << 8) | ((v & 0x03) << 22);
    tables[3][ch] = v << 16;
  }
  return tables;
}

constexpr auto kDecode = MakeDecodeTable();
constexpr auto kGroup = MakeGroupTables();
constexpr auto kPairs = MakePairTable();

// Four characters per started group of three bytes: 0 bytes give 0, 1 byte gives 4, and 4 bytes
// give 8.
std::size_t EncodedLength(std::size_t length) { return (length + 2) / 3 * 4; }

void EncodeInto(const unsigned char* in, std::size_t length, char* out) {
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(out, &kPairs[2 * (v >> 12)], 2);
    std::memcpy(out + 2, &kPairs[2 * (v & 0xFFF)], 2);
    out += 4;
  }
  const std::size_t rest = length - i;
  if (rest == 0) return;
  // One leftover byte gives two data characters and "=="; two leftover bytes give three data
  // characters and "=". For example, byte 0xFF gives v = 0xFF0000, indexes 63 and 48, and "/w==".
  const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
  out[0] = kAlphabet[v >> 18];
  out[1] = kAlphabet[(v >> 12) & 63];
  out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
  out[3] = '=';
}

// Decodes in[0..length) into out, which has room for outSize bytes. Stops, successfully, before
// writing a group once written has reached stopAt (which leaves room for that group). Returns
// false on a malformed end (see base64.h).
bool DecodeInto(const char* in, std::size_t length, unsigned char* out, std::size_t outSize, std::size_t stopAt,
                std::size_t& written) {
  written = 0;
  std::uint32_t acc = 0;
  int sextets = 0;
  std::size_t i = 0;
  bool endedByPad = false;
  bool doublePad = false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  while (i < length) {
    if constexpr (std::endian::native == std::endian::little) {
      // Each group writes four bytes but counts three, hence written + 4 <= outSize; the zero
      // fourth byte is overwritten by the next group.
      while (sextets == 0 && i + 4 <= length && written + 4 <= outSize && written < stopAt) {
        const std::uint32_t x =
            kGroup[0][bytes[i]] | kGroup[1][bytes[i + 1]] | kGroup[2][bytes[i + 2]] | kGroup[3][bytes[i + 3]];
        if (x >= kBadGroup) break;
        std::memcpy(out + written, &x, 4);
        written += 3;
        i += 4;
      }
      if (i >= length) break;
    }
    const std::uint8_t s = kDecode[bytes[i]];
    if (s == kPad) {
      endedByPad = true;
      // Everything from the first '=' on is ignored; only whether a second '=' follows is kept for
      // the tail check.
      doublePad = i + 1 < length && in[i + 1] == '=';
      break;
    }
    ++i;
    if (s == kOther) continue;
    acc = (acc << 6) | s;
    if (++sextets < 4) continue;
    if (written >= stopAt) return true;
    out[written] = static_cast<unsigned char>(acc >> 16);
    out[written + 1] = static_cast<unsigned char>(acc >> 8);
    out[written + 2] = static_cast<unsigned char>(acc);
    written += 3;
    acc = 0;
    sextets = 0;
  }
  // The leftover sextets decide the end. One is rejected, two need "==", and three are accepted
  // with or without '=' and give two bytes.
  if (sextets == 0) return true;
  if (sextets == 1) return false;
  if (sextets == 2 && !(endedByPad && doublePad)) return false;
  if (written >= stopAt) return true;
  if (sextets == 2) {
    out[written++] = static_cast<unsigned char>(acc >> 4);
    return true;
  }
  out[written] = static_cast<unsigned char>(acc >> 10);
  out[written + 1] = static_cast<unsigned char>(acc >> 2);
  written += 2;
  return true;
}

}  // namespace

namespace Base64 {

NVString Encode(std::string_view bytes) {
  NVString out(EncodedLength(bytes.size()), '\0');
  EncodeInto(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
  return out;
}

bool TryDecode(std::string_view text, NVString& bytes) {
  // At most three bytes per four characters, plus room for the spare fourth byte; for example, 10
  // characters reserve 10/4*3+4 = 10 bytes.
  bytes.assign(text.size() / 4 * 3 + 4, '\0');
  std::size_t written = 0;
  if (!DecodeInto(text.data(), text.size(), reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(),
                  std::numeric_limits<std::size_t>::max(), written)) {
    bytes.clear();
    return false;
  }
  bytes.resize(written);
  return true;
}

NVString Decode(std::string_view text) {
  NVString bytes;
  // The result of TryDecode is ignored, so malformed input gives an empty string, the same as
  // empty input.
  TryDecode(text, bytes);
  return bytes;
}

int base64_Encoding(const unsigned char* input, int inputLength, char* output, int capacity) {
  if (input == nullptr || inputLength <= 0 || output == nullptr || capacity <= 0) return 0;
  const std::size_t needed = EncodedLength(static_cast<std::size_t>(inputLength));
  if (needed > static_cast<std::size_t>(capacity)) return 0;
  EncodeInto(input, static_cast<std::size_t>(inputLength), output);
  // The NUL terminator is written only when there is room after the text; with capacity exactly
  // equal to needed, the output is not terminated.
  if (needed < static_cast<std::size_t>(capacity)) output[needed] = '\0';
  return static_cast<int>(needed);
}

int base64_Decoding(const char* input, int inputLength, unsigned char* output, int capacity) {
  if (input == nullptr || inputLength <= 0 || output == nullptr || capacity <= 2) return 0;
  std::size_t written = 0;
  // stopAt = capacity - 2 lets a group start only while written <= capacity - 3, so its three
  // bytes fit. Once reached, decoding stops early yet still succeeds.
  if (!DecodeInto(input, static_cast<std::size_t>(inputLength), output, static_cast<std::size_t>(capacity),
                  static_cast<std::size_t>(capacity) - 2, written))
    return 0;
  return static_cast<int>(written);
}

int IndexOfTAB(char ch) {
  const std::uint8_t value = kDecode[static_cast<unsigned char>(ch)];
  // Both '=' and characters outside the alphabet give 65.
  return value < 64 ? value : 65;
}

}  // namespace Base64
