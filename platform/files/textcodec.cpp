/*
 * Wraps iconv conversions and detects the character set of text files. It also trims blanks from
 * GBK text and turns GBK paths into UTF-8 for the file system. Utf8ToGbk builds its Converters on
 * first use and keeps them for later calls. DecodeFileText chooses UTF-8 or GBK, and that choice
 * tells callers whether fields still need converting.
 */
#include "textcodec.h"

#include <cerrno>
#include <stdexcept>

namespace nvfiles {

Converter::Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert to " + std::string(to));
}

Converter::~Converter() { iconv_close(cd_); }

bool Converter::Convert(std::string_view in, std::string& out) {
  out.clear();
  // Resets the shift state so that each call starts fresh, even after an earlier call failed
  // partway.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buffer[4096];
  while (srcLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    // E2BIG only means the 4 KiB buffer filled up, so the loop drains it and goes on. Any other
    // error, an invalid or unmappable sequence, returns false with the partial output kept in
    // `out`.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  char* dst = buffer;
  std::size_t dstLeft = sizeof buffer;
  // Flushes any final shift sequence that the target encoding needs.
  if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
  out.append(buffer, dst - buffer);
  return true;
}

// ASCII text is the same in GBK, so no converter is built for it. When exact conversion fails, the
// transliterating converter refills `gbk` for display, but the result is still false.
bool Utf8ToGbk::Convert(std::string_view utf8, std::string& gbk) {
  if (IsAscii(utf8)) {
    gbk.assign(utf8);
    return true;
  }
  if (!exact_) exact_ = std::make_unique<Converter>("GBK", "UTF-8");
  if (exact_->Convert(utf8, gbk)) return true;
  if (!lossy_) lossy_ = std::make_unique<Converter>("GBK//TRANSLIT", "UTF-8");
  lossy_->Convert(utf8, gbk);
  return false;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int trail = 0;
    unsigned min = 0;
    // Lead bytes C0 and C1 (always overlong) and F5 or above are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3, min = 0x10000;
    } else {
      return false;
    }
    // All `trail` continuation bytes must lie inside the text. The last of them sits at index i +
    // trail.
    if (i + trail >= text.size()) return false;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For example, E4 B8 AD gives 4,
    // then 0x138, then 0x4E2D.
    unsigned code = lead & (0x3F >> trail);
    for (int k = 1; k <= trail; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    // This rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values beyond U+10FFFF and
    // UTF-16 surrogates.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += trail + 1;
  }
  return true;
}

// Text that is pure ASCII is reported as UTF-8. Bytes without a BOM are kept as they are, and only
// the charset tells callers whether they need converting.
bool DecodeFileText(std::string_view bytes, std::string& text, Charset& charset) {
  charset = Charset::Utf8;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    text.assign(bytes.substr(3));
    return true;
  }
  const bool utf16le = bytes.starts_with("\xFF\xFE");
  if (utf16le || bytes.starts_with("\xFE\xFF")) {
    Converter toUtf8("UTF-8", utf16le ? "UTF-16LE" : "UTF-16BE");
    return toUtf8.Convert(bytes.substr(2), text);
  }
  text.assign(bytes);
  if (!IsValidUtf8(bytes)) charset = Charset::Gbk;
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  // Walks the text character by character: from the end alone, an A1 A1 pair could be the
  // second half of one character and the first half of the next.
  std::size_t begin = std::string_view::npos;
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A byte of 0x80 or above starts a two-byte GBK character, except a lone high byte at the very
    // end. For example, "\xA1\xA1ab\xA1\xA1" trims to "ab".
    const std::size_t length = (c >= 0x80 && i + 1 < text.size()) ? 2 : 1;
    const bool blank = c == ' ' || c == '\t' || (length == 2 && text.compare(i, 2, "\xA1\xA1") == 0);
    if (!blank) {
      if (begin == std::string_view::npos) begin = i;
      end = i + length;
    }
    i += length;
  }
  // Empty or all-blank text gives an empty view.
  return begin == std::string_view::npos ? std::string_view() : text.substr(begin, end - begin);
}

// `gbkPath` must be non-null, because the string_view is built from it directly.
std::string NativePath(const char* gbkPath) {
  std::string_view path(gbkPath);
  if (IsAscii(path)) return std::string(path);
  std::string native;
  Converter toUtf8("UTF-8", "GBK");
  return toUtf8.Convert(path, native) ? native : std::string(path);
}

}  // namespace nvfiles
