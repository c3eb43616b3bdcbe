#pragma once
// TGbBig5Tables: the two code tables between simplified Chinese (GBK, code page 936) and
// traditional Chinese (Big5, code page 950), read from the system data directory.
//
// GBToBig5.dat holds 47880 bytes: two Big5 bytes for every GBK pair, lead 0x81..0xFE times
// trail 0x40..0xFE without 0x7F (190 trails), at ((lead-0x81)*190 + t)*2.
// Big5ToGB.dat holds 27946 bytes: two GBK bytes for every Big5 pair, lead 0xA1..0xF9 times
// trail 0x40..0x7E and 0xA1..0xFE (157 trails), at ((lead-0xA1)*157 + t)*2.
// Both are made by the build (tools/resgen); docs/catalogue.md says from what.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGbBig5Tables {
 public:
  static constexpr size_t kGbToBig5Size = 47880;
  static constexpr size_t kBig5ToGbSize = 27946;

  // Reads both files from `dir` (ending in '/'). A file that is missing or shorter than its
  // size leaves both tables unavailable; bytes beyond the size are ignored.
  bool Load(const std::string& dir);
  bool IsLoaded() const { return loaded_; }

  // Byte-wise conversion; without tables, and for an empty text, the input comes back as is.
  // The result is as long as the input: every pair becomes a pair, every other byte stays.
  std::string GbToBig5(std::string_view text) const;
  std::string Big5ToGb(std::string_view text) const;

  // Index of a GBK pair in GBToBig5.dat, or -1 when the bytes do not form a pair.
  static long GbIndex(unsigned char lead, unsigned char trail);
  // Index of a Big5 pair in Big5ToGB.dat, or -1 when the bytes do not form a pair.
  static long Big5Index(unsigned char lead, unsigned char trail);

  static constexpr const char* kGbToBig5File = "GBToBig5.dat";
  static constexpr const char* kBig5ToGbFile = "Big5ToGB.dat";

 private:
  // Both files spread over every (lead, trail) combination: the two bytes that replace the pair,
  // high byte first, indexed by lead * 256 + trail. A GBK pair that the file does not cover maps
  // to itself; Big5 entries of bytes that form no pair are not used.
  std::vector<std::uint16_t> gbPairs_;
  std::vector<std::uint16_t> big5Pairs_;
  bool loaded_ = false;
};
