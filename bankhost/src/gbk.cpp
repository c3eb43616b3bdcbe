/*
 * Checks that request bytes have the shape of GBK, turns the bank's UTF-8 texts into GBK through
 * iconv, and searches GBK text one whole character at a time.
 */
#include "gbk.h"

#include <iconv.h>

#include <stdexcept>

namespace bankhost {

bool IsGbk(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) continue;
    // A lead byte with nothing after it, as in a text ending in 0x81, makes the whole text
    // invalid.
    if (lead == 0x80 || lead == 0xFF || i + 1 >= text.size()) return false;
    auto trail = static_cast<unsigned char>(text[++i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
  }
  return true;
}

std::string Gbk(std::string_view utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("GBK conversion unavailable");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("text not convertible to GBK");
  out.resize(out.size() - outLeft);
  return out;
}

bool GbkContains(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  for (size_t i = 0; i + part.size() <= text.size();) {
    if (text.compare(i, part.size(), part) == 0) return true;
    // Stepping over a lead byte together with its trail means a match can only start at a
    // character start: in B0 A1 the part A1 is not found.
    i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
  }
  return false;
}

}  // namespace bankhost
