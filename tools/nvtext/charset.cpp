/*
 * Converts a whole text between two character sets through one iconv descriptor. It grows the
 * output buffer until all input is consumed and reports the offset of the first input byte it
 * cannot convert.
 */
#include "charset.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace {

struct IconvCloser {
  void operator()(iconv_t* cd) const {
    iconv_close(*cd);
    delete cd;
  }
};

}  // namespace

std::optional<std::string> ConvertCharset(const char* from, const char* to, std::string_view text,
                                          std::size_t& badOffset) {
  badOffset = 0;
  iconv_t raw = iconv_open(to, from);
  if (raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::unique_ptr<iconv_t, IconvCloser> cd(new iconv_t(raw));
  std::string out;
  out.resize(text.size() * 2 + 16);
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  std::size_t used = 0;
  while (inLeft > 0) {
    char* dst = out.data() + used;
    std::size_t dstLeft = out.size() - used;
    const std::size_t rc = iconv(*cd, &in, &inLeft, &dst, &dstLeft);
    // This is recomputed before the error check, so bytes already converted survive a resize.
    // Empty text skips the loop and yields an empty string.
    used = out.size() - dstLeft;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // The offset counts the bytes consumed so far: a 10-byte text with 4 bytes left gives 6.
    badOffset = text.size() - inLeft;
    return std::nullopt;
  }
  out.resize(used);
  return out;
}
