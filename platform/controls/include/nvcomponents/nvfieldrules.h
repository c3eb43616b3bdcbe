#pragma once
// The rules a data-bound control enforces on its text, and the check that applies them.
#include <string>
#include <string_view>

#include "formats/nvstring.h"
#include "nvcomponents/nvcomponentsexport.h"

enum class NVTextType {
  Any,
  Digits,     // 0-9 only
  NoChinese,  // no byte of a double-byte character
  Telephone,  // digits, blanks and + - ( ) / , ; with at least one digit
  Email,      // local@domain.tld, plain ASCII, no blanks; several addresses separated by ';'
  Currency,   // -1,234,567.89: optional sign, digits grouped by three or not, at most 2 decimals
  Date,       // YYYYMMDD, a real calendar date
};

struct NVFieldRules {
  NVString field;     // the record field the control stands for; empty: not collected
  NVString ctrlName;  // display name used in messages (bytes in the design character set)
  bool allowEmpty = true;
  int maxLength = 0;  // in bytes of the text as sent; 0: no limit
  NVTextType type = NVTextType::Any;
};

// Message codes of the control library's check failures. Each request carries its simplified-
// Chinese text inline, so a catalogue without the code still shows a sentence.
namespace nvcheck {
inline constexpr const char* kEmpty = "NVCC001";
inline constexpr const char* kTooLong = "NVCC002";
inline constexpr const char* kDigits = "NVCC003";
inline constexpr const char* kNoChinese = "NVCC004";
inline constexpr const char* kTelephone = "NVCC005";
inline constexpr const char* kEmail = "NVCC006";
inline constexpr const char* kCurrency = "NVCC007";
inline constexpr const char* kDate = "NVCC008";
inline constexpr const char* kRecordSyntax = "NVCC009";
}  // namespace nvcheck

// Checks `value` (bytes of the current character set) against `rules`. Returns an empty text
// when it passes, else the message request naming the control, e.g.
// "NVCC001 %1不能为空 ;业务参考号" (GBK), whose first argument is the display name.
NVCOMPONENTS_EXPORT NVString NVCheckText(std::string_view value, const NVFieldRules& rules);

// True when `text` holds what a record-set value cannot carry: the field separator " ;" or a
// line-break token. Controls do not let the user type these.
NVCOMPONENTS_EXPORT bool NVHoldsRecordSyntax(std::string_view text);

// The message code (first seven characters) of a request from NVCheckText.
inline std::string_view NVCheckCode(std::string_view request) { return request.substr(0, 7); }

// Formats a plain or grouped decimal as the currency edits show it ("1,234.50"); returns
// false and leaves `out` alone when `text` is not a number with at most two decimals.
NVCOMPONENTS_EXPORT bool NVFormatCurrency(std::string_view text, NVString& out);
