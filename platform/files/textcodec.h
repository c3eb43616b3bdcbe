#pragma once
// Character sets of the file tool: files come as GBK, UTF-8 (with or without BOM) or UTF-16
// with BOM; everything handed to the module is GBK.
#include <iconv.h>

#include <memory>
#include <string>
#include <string_view>

namespace nvfiles {

enum class Charset { Gbk, Utf8 };

// One conversion direction over iconv; not shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // False when `in` holds a sequence that is invalid or has no counterpart in the target set.
  bool Convert(std::string_view in, std::string& out);

 private:
  iconv_t cd_;
};

// Turns UTF-8 text into GBK, converters made on first need.
class Utf8ToGbk {
 public:
  // False when `utf8` holds a character GBK cannot hold or an invalid sequence; `gbk` then
  // has '?' in its place, for showing the text beside the error.
  bool Convert(std::string_view utf8, std::string& gbk);

 private:
  std::unique_ptr<Converter> exact_;
  std::unique_ptr<Converter> lossy_;
};

// The file's text without its byte-order mark, and its character set: a UTF-8 BOM or UTF-16
// BOM (converted to UTF-8) decides; otherwise text that is valid UTF-8 is UTF-8 and anything
// else GBK. False when a UTF-16 file holds an invalid sequence.
bool DecodeFileText(std::string_view bytes, std::string& text, Charset& charset);

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

// Removes leading and trailing blanks: space, tab and the GBK ideographic space (A1 A1).
std::string_view TrimBlanks(std::string_view text);

// Paths arrive as GBK; the file system takes UTF-8. A path that is not GBK is used as it is.
std::string NativePath(const char* gbkPath);

}  // namespace nvfiles
