#pragma once
// The bank's host parameter code tables, handed to the client at log-in.
#include <string>

namespace bankhost {

// The whole table set as a TIni text in GBK: "[TABLE]" sections of "code=text" lines, CR LF.
const std::string& HostParamText();
// The text of `code` in `table`, or empty.
std::string HostParamValue(const std::string& table, const std::string& code);
// The three-letter currency code of a bank currency number ("32" -> "USD"), or the text itself
// when it is already a code; empty for an unknown number.
std::string CurrencyCode(const std::string& numberOrCode);

}  // namespace bankhost
