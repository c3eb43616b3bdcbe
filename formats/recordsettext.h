#pragma once
// The pieces of the record-set text shared by TIniPlus and the NVIniPlus reader and writer.
//
// Text form (CR LF shown as \r\n):
//   [SECTION]\r\n
//   NAME=value ;NAME2=value ;\r\n      one line per record, fields in byte-wise key order
// A line break inside a value travels as a token: CR LF (or a lone CR) as kCrLfToken, a lone
// LF as kLfToken. A record without fields is written as " ;".
#include <cstring>
#include <string_view>

#include "formats/nvproperty.h"

namespace RecordSetText {

inline constexpr std::string_view kRecordSeparator = "\r\n";
inline constexpr std::string_view kFieldSeparator = " ;";
inline constexpr std::string_view kCrLfToken = "<+Rx7Ytsc/>";
inline constexpr std::string_view kLfToken = "<+Nx7Ytsc/>";

// Appends value with CR LF, lone CR and lone LF replaced by their tokens.
void AppendEscaped(NVString& out, std::string_view value);

// Appends text with every CR LF token replaced by CR LF, then every LF token by LF.
void AppendUnescaped(NVString& out, std::string_view text);

// True when text holds a token that AppendUnescaped would replace.
bool HasToken(std::string_view text);

// True when text holds one of 's', 'c', '/', '>' — the host's cheap test before unescaping.
bool MayHoldToken(std::string_view text);

// Appends one record line without its record separator: NAME=escaped value, each followed by
// separator; the last separator only when trailing. A record without fields gives the
// separator alone when trailing, else nothing.
void AppendRecord(NVString& out, const NVProperty& record, std::string_view separator, bool trailing);

// Appends every section of sections: header line, then one line per record.
void AppendSections(NVString& out, const NVMap<NVPropertyVector>& sections);

// Sets record[name] = value; cheap when names arrive in ascending order.
void SetField(NVProperty& record, std::string_view name, std::string_view value);

// Position of the next separator in text at or after from, or npos. Fast for " ;", which is
// found by its ';' (rarer than the space).
std::size_t FindSeparator(std::string_view text, std::string_view separator, std::size_t from);

// Removes leading and trailing runs of the space character (only the space character).
inline std::string_view TrimSpaces(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.substr(begin, end - begin);
}

// The next line of text from pos: up to the next LF (a CR directly before it dropped) or the
// end. Advances pos past the LF; sets pos beyond the text after the last line.
inline std::string_view NextLine(std::string_view text, std::size_t& pos) {
  const char* begin = text.data() + pos;
  const std::size_t left = text.size() - pos;
  const void* lf = std::memchr(begin, '\n', left);
  if (lf == nullptr) {
    pos = text.size() + 1;
    return {begin, left};
  }
  std::size_t length = static_cast<const char*>(lf) - begin;
  pos += length + 1;
  if (length > 0 && begin[length - 1] == '\r') --length;
  return {begin, length};
}

// The section name when line is a header line: the first character other than space, tab or
// CR is '[', the name runs to the last ']', and only spaces, tabs and CR follow it.
inline bool HeaderName(std::string_view line, std::string_view& name) {
  if (!line.empty() && line[0] != '[' && line[0] != ' ' && line[0] != '\t' && line[0] != '\r') return false;
  const std::size_t open = line.find_first_not_of(" \t\r");
  if (open == std::string_view::npos || line[open] != '[') return false;
  const std::size_t close = line.rfind(']');
  if (close == std::string_view::npos || close < open + 1) return false;
  if (line.find_first_not_of(" \t\r", close + 1) != std::string_view::npos) return false;
  name = line.substr(open + 1, close - open - 1);
  return true;
}

}  // namespace RecordSetText
