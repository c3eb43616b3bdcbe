#include "shell/catalogue/gbbig5.h"

#include <cstring>
#include <fstream>

namespace {

constexpr std::size_t kPairs = 65536;

// Reads up to `size` bytes of `path`; false when the file has fewer.
bool ReadExactly(const std::string& path, size_t size, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(size, '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  return static_cast<size_t>(in.gcount()) == size;
}

// Every (lead, trail) to its replacement from `table` by `index`; a combination that `index`
// does not recognise, or that lies beyond the table, maps to itself.
template <typename IndexFn>
std::vector<std::uint16_t> SpreadTable(const std::string& table, IndexFn index) {
  std::vector<std::uint16_t> pairs(kPairs);
  for (unsigned code = 0; code < kPairs; ++code) {
    const long at = index(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF));
    const bool covered = at >= 0 && static_cast<size_t>(at) + 1 < table.size();
    pairs[code] = covered ? static_cast<std::uint16_t>(static_cast<unsigned char>(table[at]) << 8 |
                                                       static_cast<unsigned char>(table[at + 1]))
                          : static_cast<std::uint16_t>(code);
  }
  return pairs;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// True when all eight bytes of `block` lie in [low, high], both at least 0x80: no byte can carry
// into its neighbour in these sums, so each byte is tested on its own.
constexpr bool AllBytesBetween(std::uint64_t block, unsigned low, unsigned high) {
  const std::uint64_t low7 = block & ~kHighBits;
  return (block & kHighBits) == kHighBits && ((low7 + (0x80 - (low & 0x7F)) * kOnes) & kHighBits) == kHighBits &&
         ((low7 + (0x7F - (high & 0x7F)) * kOnes) & kHighBits) == 0;
}

// The conversion loop shared by both directions. Eight bytes of plain ASCII are copied at once;
// eight bytes that are all lead bytes (and so all trail bytes too) are four whole pairs, looked
// up without a branch; otherwise a byte for which `startsPair(lead, next)` holds is converted
// together with the next byte through `pairs`, and every other byte is copied.
template <unsigned kLeadLow, unsigned kLeadHigh, typename StartsPairFn>
std::string Convert(std::string_view text, const std::vector<std::uint16_t>& pairs, StartsPairFn startsPair) {
  std::string out(text.size(), '\0');
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = s + text.size();
  auto* d = reinterpret_cast<unsigned char*>(out.data());
  const std::uint16_t* table = pairs.data();
  auto putPair = [table](const unsigned char* from, unsigned char* to) {
    const std::uint16_t pair = table[static_cast<unsigned>(from[0]) << 8 | from[1]];
    to[0] = static_cast<unsigned char>(pair >> 8);
    to[1] = static_cast<unsigned char>(pair & 0xFF);
  };
  while (s < end) {
    if (end - s >= 8) {
      std::uint64_t block;
      std::memcpy(&block, s, 8);
      if ((block & kHighBits) == 0) {
        std::memcpy(d, &block, 8);
        s += 8;
        d += 8;
        continue;
      }
      if (AllBytesBetween(block, kLeadLow, kLeadHigh)) {
        putPair(s, d);
        putPair(s + 2, d + 2);
        putPair(s + 4, d + 4);
        putPair(s + 6, d + 6);
        s += 8;
        d += 8;
        continue;
      }
    }
    if (s + 1 == end || !startsPair(s[0], s[1])) {
      *d++ = *s++;
      continue;
    }
    putPair(s, d);
    s += 2;
    d += 2;
  }
  return out;
}

// GBK: a lead byte takes the next byte along whatever it is (a pair the table does not cover maps
// to itself). Big5: only a lead byte followed by a trail byte forms a pair.
bool StartsGbPair(unsigned char lead, unsigned char) { return lead >= 0x81 && lead <= 0xFE; }
bool StartsBig5Pair(unsigned char lead, unsigned char trail) { return TGbBig5Tables::Big5Index(lead, trail) >= 0; }

}  // namespace

bool TGbBig5Tables::Load(const std::string& dir) {
  std::string gb, big5;
  loaded_ =
      ReadExactly(dir + kGbToBig5File, kGbToBig5Size, gb) && ReadExactly(dir + kBig5ToGbFile, kBig5ToGbSize, big5);
  gbPairs_ = loaded_ ? SpreadTable(gb, GbIndex) : std::vector<std::uint16_t>();
  big5Pairs_ = loaded_ ? SpreadTable(big5, Big5Index) : std::vector<std::uint16_t>();
  return loaded_;
}

long TGbBig5Tables::GbIndex(unsigned char lead, unsigned char trail) {
  if (lead < 0x81 || lead > 0xFE) return -1;
  if (trail < 0x40 || trail > 0xFE || trail == 0x7F) return -1;
  long t = trail < 0x80 ? trail - 0x40 : trail - 0x41;
  return ((lead - 0x81) * 190L + t) * 2;
}

long TGbBig5Tables::Big5Index(unsigned char lead, unsigned char trail) {
  if (lead < 0xA1 || lead > 0xF9) return -1;
  bool low = trail >= 0x40 && trail <= 0x7E;
  bool high = trail >= 0xA1 && trail <= 0xFE;
  if (!low && !high) return -1;
  long t = trail < 0xA1 ? trail - 0x40 : trail - 0x62;
  return ((lead - 0xA1) * 157L + t) * 2;
}

std::string TGbBig5Tables::GbToBig5(std::string_view text) const {
  if (!loaded_ || text.empty()) return std::string(text);
  return Convert<0x81, 0xFE>(text, gbPairs_, StartsGbPair);
}

std::string TGbBig5Tables::Big5ToGb(std::string_view text) const {
  if (!loaded_ || text.empty()) return std::string(text);
  return Convert<0xA1, 0xF9>(text, big5Pairs_, StartsBig5Pair);
}
