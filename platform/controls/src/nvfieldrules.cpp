/*
 * Checks a field's typed value against its NVFieldRules and formats currency text. NVCheckText
 * tests in a fixed order: record-syntax markers first, then blankness, then byte length, then the
 * per-type test in TypeFailure. It stops at the first failure and returns a request string built
 * by Request; an empty string means the value passed. NVFormatCurrency parses with the same
 * ParseAmount as the Currency check, so any text that check accepts can also be formatted.
 */
#include "nvcomponents/nvfieldrules.h"

#include <QDate>

#include "nvcomponents/nvtext.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are stripped, from both ends; a newline or carriage return stays part of
// the text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  // Empty text is not all digits. The type checks receive the untrimmed value, so "12 " fails the
  // Digits type even though NVCheckText's blank test trims.
  return !s.empty();
}

// True for any byte of 0x80 or above, such as the lead byte of a GBK character; plain ASCII
// passes.
bool HasHighByte(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// Accepts digits mixed with space and the listed punctuation, and requires at least one digit:
// "+86 (10) 1234" passes, "--" fails.
bool IsTelephone(std::string_view s) {
  bool digit = false;
  for (char c : s) {
    if (IsDigit(c)) {
      digit = true;
      continue;
    }
    if (std::string_view(" +-()/,;").find(c) == std::string_view::npos) return false;
  }
  return digit;
}

bool IsAddress(std::string_view s) {
  size_t at = s.find('@');
  if (at == 0 || at == std::string_view::npos || s.find('@', at + 1) != std::string_view::npos) return false;
  std::string_view domain = s.substr(at + 1);
  size_t dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size()) return false;
  if (domain.find("..") != std::string_view::npos) return false;
  for (unsigned char c : s)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

bool IsEmail(std::string_view s) {
  while (true) {
    size_t semi = s.find(';');
    if (!IsAddress(Trim(s.substr(0, semi)))) return false;
    if (semi == std::string_view::npos) return true;
    s.remove_prefix(semi + 1);
    if (Trim(s).empty()) return true;
  }
}

// Splits a currency text into sign, integer digits and decimals; false if it is no amount.
bool ParseAmount(std::string_view s, bool& negative, std::string& integer, std::string& decimals) {
  // After trimming, a single leading '-' marks a negative amount; "- 5" fails because the blank
  // then reaches the digit loop.
  s = Trim(s);
  negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  size_t point = s.find('.');
  std::string_view whole = s.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
  // A point must be followed by one or two digits: "5." and "5.123" fail, "5.1" passes.
  if (point != std::string_view::npos && (frac.empty() || !AllDigits(frac))) return false;
  if (frac.size() > 2 || whole.empty()) return false;
  bool grouped = whole.find(',') != std::string_view::npos;
  // The loop alone would take ",123": at i=0, (4-0)%4 is 0, so a comma is expected there.
  if (grouped && whole.front() == ',') return false;
  integer.clear();
  for (size_t i = 0; i < whole.size(); ++i) {
    char c = whole[i];
    // Grouping, when present, must be complete: a comma exactly before every third digit.
    bool commaHere = grouped && (whole.size() - i) % 4 == 0;
    if ((c == ',') != commaHere) return false;
    if (c == ',') continue;
    if (!IsDigit(c)) return false;
    integer.push_back(c);
  }
  decimals = std::string(frac);
  return !integer.empty();
}

bool IsCurrency(std::string_view s) {
  bool negative = false;
  std::string integer, decimals;
  return ParseAmount(s, negative, integer, decimals);
}

// Exactly eight digits forming a real calendar day in yyyyMMdd order; a 30th of February fails
// QDate's check.
bool IsDate(std::string_view s) {
  if (s.size() != 8 || !AllDigits(s)) return false;
  return QDate::fromString(QString::fromLatin1(s.data(), 8), QStringLiteral("yyyyMMdd")).isValid();
}

// Builds "code message ;name", plus " ;extra" when extra is given. The message is turned from
// UTF-8 into GBK bytes whatever the current charset is; for example, the too-long request ends
// with " ;" followed by the limit.
NVString Request(const char* code, const char* utf8Text, const NVString& name, const NVString& extra = {}) {
  NVString r = NVString(code) + " " + NVText::FromUtf8(utf8Text, NVText::kGbk) + " ;" + name;
  if (!extra.empty()) r += " ;" + extra;
  return r;
}

// Returns an empty string when the value fits the field's type; the Any type never fails.
NVString TypeFailure(std::string_view v, const NVFieldRules& rules) {
  switch (rules.type) {
    case NVTextType::Digits:
      return AllDigits(v) ? NVString() : Request(nvcheck::kDigits, "%1只能输入数字", rules.ctrlName);
    case NVTextType::NoChinese:
      return !HasHighByte(v) ? NVString() : Request(nvcheck::kNoChinese, "%1不能输入中文", rules.ctrlName);
    case NVTextType::Telephone:
      return IsTelephone(v) ? NVString() : Request(nvcheck::kTelephone, "%1不是有效的电话号码", rules.ctrlName);
    case NVTextType::Email:
      return IsEmail(v) ? NVString() : Request(nvcheck::kEmail, "%1不是有效的Email地址", rules.ctrlName);
    case NVTextType::Currency:
      return IsCurrency(v) ? NVString() : Request(nvcheck::kCurrency, "%1不是有效的金额", rules.ctrlName);
    case NVTextType::Date:
      return IsDate(v) ? NVString() : Request(nvcheck::kDate, "%1不是有效的日期", rules.ctrlName);
    case NVTextType::Any:
      break;
  }
  return {};
}

}  // namespace

// " ;" is the separator Request itself puts between fields, so a value holding it, or either
// marker tag, is refused before any other check.
bool NVHoldsRecordSyntax(std::string_view text) {
  return text.find(" ;") != std::string_view::npos || text.find("<+Rx7Ytsc/>") != std::string_view::npos ||
         text.find("<+Nx7Ytsc/>") != std::string_view::npos;
}

NVString NVCheckText(std::string_view value, const NVFieldRules& rules) {
  if (NVHoldsRecordSyntax(value)) {
    return Request(nvcheck::kRecordSyntax, "%1不能包含空格加分号或换行标记", rules.ctrlName);
  }
  // A value of only spaces or tabs counts as empty. With allowEmpty it returns before the type
  // test, so a blank Date field passes.
  if (Trim(value).empty()) {
    if (rules.allowEmpty) return {};
    return Request(nvcheck::kEmpty, "%1不能为空", rules.ctrlName);
  }
  // Counts bytes of the untrimmed value, so a GBK character takes two; a maxLength of zero or less
  // means no limit.
  if (rules.maxLength > 0 && value.size() > static_cast<size_t>(rules.maxLength))
    return Request(nvcheck::kTooLong, "%1的长度不能超过%2个字节", rules.ctrlName, std::to_string(rules.maxLength));
  return TypeFailure(value, rules);
}

// Example: "-0012345.5" parses to negative, "0012345" and "5". Leading zeros are dropped, giving
// "12345"; decimals are padded to "50"; groups of three are inserted, giving "12,345". The result
// is "-12,345.50". "-0" gives "0.00" with no sign.
bool NVFormatCurrency(std::string_view text, NVString& out) {
  bool negative = false;
  std::string integer, decimals;
  if (!ParseAmount(text, negative, integer, decimals)) return false;
  size_t lead = integer.find_first_not_of('0');
  // An all-zero integer part such as "000" becomes the single digit "0".
  integer = lead == std::string::npos ? "0" : integer.substr(lead);
  decimals.resize(2, '0');
  std::string grouped;
  for (size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(integer[i]);
  }
  bool zero = grouped == "0" && decimals == "00";
  out = (negative && !zero ? "-" : "") + grouped + "." + decimals;
  return true;
}
