/*
 * Implements TPageCharset's choice of character-set name and its three conversions, with
 * ConvertCharset doing the iconv work. Under 936 every text passes as it comes. Under 950 only
 * template files change, through the GBK-to-Big5 function. Under any other code page every text is
 * converted to UTF-8: template and module text from GBK, catalogue text from the code page's own
 * "CP" set.
 */
#include "factoring/common/pages/pagecharset.h"

#include <iconv.h>

#include <cerrno>

TPageCharset::TPageCharset(int codePage, std::function<std::string(const std::string&)> gbToBig5)
    : codePage_(codePage), gbToBig5_(std::move(gbToBig5)) {}

const char* TPageCharset::Name() const {
  if (codePage_ == 936) return "gb2312";
  if (codePage_ == 950) return "big5";
  return "UTF-8";
}

std::string TPageCharset::Declaration() const {
  return std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + Name() + "\" />";
}

std::string TPageCharset::FromTemplateFile(std::string_view gbk) const {
  if (codePage_ == 936) return std::string(gbk);
  // Without a GBK-to-Big5 function the template text passes unchanged.
  if (codePage_ == 950) return gbToBig5_ ? gbToBig5_(std::string(gbk)) : std::string(gbk);
  return ConvertCharset(gbk, "UTF-8", "GBK");
}

std::string TPageCharset::FromModuleText(std::string_view text) const {
  if (codePage_ == 936 || codePage_ == 950) return std::string(text);
  return ConvertCharset(text, "UTF-8", "GBK");
}

std::string TPageCharset::FromCatalogue(std::string_view text) const {
  if (codePage_ == 936 || codePage_ == 950) return std::string(text);
  // The source set is named from the code page, so code page 1252 reads catalogue text as
  // "CP1252".
  return ConvertCharset(text, "UTF-8", ("CP" + std::to_string(codePage_)).c_str());
}

std::string ConvertCharset(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // When iconv cannot open this pair of sets, the text comes back unconverted rather than empty.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 3 / 2 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // iconv moves `in` and `inLeft` past what it consumed and `outPtr` past what it wrote, so the
    // next line keeps the output even when an error follows.
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    // A result other than -1 means all the input was converted.
    if (rc != static_cast<size_t>(-1)) break;
    // A full buffer: loop with a fresh buffer from where conversion stopped.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut short at the end): mark it and go on after the byte.
    out += '?';
    ++in;
    --inLeft;
    // Resets the converter's shift state so the byte after the skipped one starts clean.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  // This flushing call writes any closing shift sequence that a stateful target set needs.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<size_t>(outPtr - buffer));
  iconv_close(cd);
  return out;
}
