#include "shell/gbbig5.h"

#include <fstream>
#include <iterator>

namespace {

// Reads up to `size` bytes of `path`; false when the file has fewer.
bool ReadExactly(const std::string& path, size_t size, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(size, '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  return static_cast<size_t>(in.gcount()) == size;
}

// Replaces every pair that `index` recognises by its two table bytes; everything else is copied.
// `copyLeadWithNextByte` tells whether a lead byte followed by a non-trail byte still takes that
// byte along (the GB rule) or leaves it to be looked at on its own (the Big5 rule).
template <typename IndexFn, typename IsLeadFn>
std::string Convert(std::string_view text, const std::string& table, IndexFn index,
                    IsLeadFn isLead, bool copyLeadWithNextByte) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (!isLead(lead) || i + 1 == text.size()) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    long at = index(lead, static_cast<unsigned char>(text[i + 1]));
    if (at < 0 && !copyLeadWithNextByte) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    if (at >= 0 && static_cast<size_t>(at) + 1 < table.size()) {
      out.push_back(table[at]);
      out.push_back(table[at + 1]);
    } else {
      out.append(text.substr(i, 2));
    }
    i += 2;
  }
  return out;
}

}  // namespace

bool TGbBig5Tables::Load(const std::string& dir) {
  std::string gb, big5;
  loaded_ = ReadExactly(dir + kGbToBig5File, kGbToBig5Size, gb) &&
            ReadExactly(dir + kBig5ToGbFile, kBig5ToGbSize, big5);
  gbToBig5_ = loaded_ ? std::move(gb) : std::string();
  big5ToGb_ = loaded_ ? std::move(big5) : std::string();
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
  return Convert(
      text, gbToBig5_, GbIndex, [](unsigned char b) { return b >= 0x81 && b <= 0xFE; }, true);
}

std::string TGbBig5Tables::Big5ToGb(std::string_view text) const {
  if (!loaded_ || text.empty()) return std::string(text);
  return Convert(
      text, big5ToGb_, Big5Index, [](unsigned char b) { return b >= 0xA1 && b <= 0xF9; }, false);
}
