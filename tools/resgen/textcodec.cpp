/*
 * Wraps one iconv descriptor opened by the constructor and closed by the destructor; Convert
 * resets its state, converts the whole text and flushes it, so each call stands alone.
 */
#include "textcodec.h"

#include <stdexcept>

TTextCodec::TTextCodec(const char* to, const char* from) : cd_(iconv_open(to, from)) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
}

TTextCodec::~TTextCodec() { iconv_close(cd_); }

std::optional<std::string> TTextCodec::Convert(const std::string& text) const {
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  // Room for four bytes per input byte plus eight, e.g. 10 bytes give 48.
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  if (iconv(cd_, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
  // Flushes any closing shift sequence into the remaining space.
  if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
    return std::nullopt;
  }
  // Trims to the bytes written.
  out.resize(out.size() - outLeft);
  return out;
}
