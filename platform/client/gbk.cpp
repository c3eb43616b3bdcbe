#include "gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace gbk {
namespace {

// Length of the UTF-8 sequence whose lead byte is `lead` (1 for a stray byte).
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Converts with iconv. An invalid or unconvertible sequence becomes `replacement` (already in
// the target encoding) and is skipped whole, so the rest of the text is never lost.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    bool utf8Input) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  std::vector<char> buffer(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer.data(), static_cast<size_t>(dst - buffer.data()));
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    out.append(replacement);
    size_t step = utf8Input ? Utf8Length(static_cast<unsigned char>(*src)) : 1;
    step = std::min(step, srcLeft);
    src += step;
    srcLeft -= step;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

QString ToQString(std::string_view bytes) {
  std::string utf8 = Convert("UTF-8", "GBK", bytes, "\xEF\xBF\xBD", false);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString Big5ToQString(std::string_view bytes) {
  std::string utf8 = Convert("UTF-8", "CP950", bytes, "\xEF\xBF\xBD", false);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return Convert("GBK", "UTF-8", std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), "?", true);
}

}  // namespace gbk
