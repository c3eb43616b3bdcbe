#pragma once
// TPageCharset: the character set a generated page is written in, chosen by the client's code
// page (936: gb2312, 950: big5, any other: UTF-8), and the conversions that bring each kind of
// text into it.
//
// Template and style files of the installation are GBK. Module texts (record values, inline
// templates) are in the client's own set: GBK under 936, Big5 under 950, and GBK (the bank's
// texts) under any other code page. Catalogue texts come in the code page asked for.
#include <functional>
#include <string>
#include <string_view>

class TPageCharset {
 public:
  // `gbToBig5` turns GBK text into Big5 (the catalogue's table); only 950 needs it.
  explicit TPageCharset(int codePage, std::function<std::string(const std::string&)> gbToBig5 = {});

  int CodePage() const { return codePage_; }
  // "gb2312", "big5" or "UTF-8".
  const char* Name() const;
  // The page's character-set declaration, a complete meta element.
  std::string Declaration() const;
  // True when module texts are used as they come (936 and 950).
  bool ModuleTextAsIs() const { return codePage_ == 936 || codePage_ == 950; }

  std::string FromTemplateFile(std::string_view gbk) const;
  std::string FromModuleText(std::string_view text) const;
  std::string FromCatalogue(std::string_view text) const;

 private:
  int codePage_;
  std::function<std::string(const std::string&)> gbToBig5_;
};

// Converts `text` between two iconv character sets. A byte sequence that does not convert becomes
// "?" and the conversion goes on, so a page never loses the rest of a text to one bad byte.
std::string ConvertCharset(std::string_view text, const char* to, const char* from);
