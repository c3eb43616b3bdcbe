#pragma once
// TTextCodec: one iconv conversion between two encodings, all or nothing.
#include <iconv.h>

#include <optional>
#include <string>

class TTextCodec {
 public:
  TTextCodec(const char* to, const char* from);
  ~TTextCodec();
  TTextCodec(const TTextCodec&) = delete;
  TTextCodec& operator=(const TTextCodec&) = delete;

  // The whole of `text` converted, or nothing when any byte cannot be converted.
  std::optional<std::string> Convert(const std::string& text) const;

 private:
  iconv_t cd_;
};
