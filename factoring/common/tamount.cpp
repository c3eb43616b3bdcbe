/*
 * Parses decimal amount text into TAmount, adds two amounts and formats one back to text. All
 * three work on a signed integer count of units, with kUnit units per whole and kScale fraction
 * digits, and keep that count within ±kMaxUnits. Parse and Plus return nullopt instead of a value
 * outside that range. Text rounds to the requested decimals and can group the whole part with
 * commas.
 */
#include "tamount.h"


namespace {

constexpr std::int64_t kMaxUnits = 9'000'000'000'000'000'000LL;  // about 9e14 whole units

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Grouping is accepted only when every comma is followed by exactly three digits and the first
// group has one to three digits.
bool ValidGrouping(std::string_view whole) {
  // Without a comma any whole part passes here, and its digits are checked later by Parse. For
  // example, "1,234,567" passes, while "12,34" fails because the last group is short.
  std::size_t first = whole.find(',');
  if (first == std::string_view::npos) return true;
  if (first == 0 || first > 3) return false;
  for (std::size_t pos = first; pos < whole.size(); pos += 4) {
    // A group that would run past the end fails, so a trailing comma or a short final group is
    // rejected.
    if (whole[pos] != ',' || pos + 4 > whole.size()) return false;
    for (std::size_t i = pos + 1; i < pos + 4; ++i)
      if (whole[i] < '0' || whole[i] > '9') return false;
  }
  return true;
}

std::string Group(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  // For example, "1234567" has a lead of 1 and becomes "1,234,567". A length that divides by 3
  // takes a full first group.
  std::size_t lead = digits.size() % 3;
  if (lead == 0) lead = 3;
  out.append(digits, 0, lead);
  for (std::size_t pos = lead; pos < digits.size(); pos += 3) {
    out.push_back(',');
    out.append(digits, pos, 3);
  }
  return out;
}

}  // namespace

std::optional<TAmount> TAmount::Parse(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign, or text that was only blanks, is rejected.
  if (text.empty()) return std::nullopt;
  std::size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // ".5" and "5." parse, but "." alone does not.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (fraction.size() > static_cast<std::size_t>(kScale)) return std::nullopt;
  if (!ValidGrouping(whole)) return std::nullopt;

  std::int64_t units = 0;
  for (char c : whole) {
    if (c == ',') continue;
    if (c < '0' || c > '9') return std::nullopt;
    // The bound is checked before multiplying, so units * 10 + digit * kUnit never exceeds
    // kMaxUnits.
    if (units > (kMaxUnits - (c - '0') * kUnit) / 10) return std::nullopt;
    units = units * 10 + (c - '0') * kUnit;
  }
  // Each fraction digit is worth a tenth of the one before it, so "1,234.5" gives 1234 * kUnit + 5
  // * kUnit / 10.
  std::int64_t scale = kUnit / 10;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    units += (c - '0') * scale;
    scale /= 10;
  }
  return FromUnits(negative ? -units : units);
}

std::optional<TAmount> TAmount::Plus(TAmount other) const {
  std::int64_t sum = 0;
  // Both checks fail to nullopt: the first one on a true int64 overflow, the second on a sum
  // beyond the amount range.
  if (__builtin_add_overflow(units_, other.units_, &sum)) return std::nullopt;
  if (sum > kMaxUnits || sum < -kMaxUnits) return std::nullopt;
  return FromUnits(sum);
}

std::string TAmount::Text(int decimals, bool grouping) const {
  if (decimals < 0) decimals = 0;
  if (decimals > kScale) decimals = kScale;
  std::int64_t step = 1;
  // step is 10^(kScale - decimals), the number of units in the last shown digit. Adding step / 2
  // rounds halves away from zero on the magnitude. For example, with step 100, a magnitude of
  // 12350 rounds to 124.
  for (int i = decimals; i < kScale; ++i) step *= 10;
  std::int64_t magnitude = units_ < 0 ? -units_ : units_;
  std::int64_t rounded = (magnitude + step / 2) / step;  // in units of 10^-decimals
  std::int64_t divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= 10;
  std::string whole = std::to_string(rounded / divisor);
  // A value that rounds to zero gets no minus sign, so a tiny negative amount shows as "0.00" and
  // not "-0.00".
  std::string out = (units_ < 0 && rounded != 0) ? "-" : "";
  out += grouping ? Group(whole) : whole;
  if (decimals > 0) {
    std::string fraction = std::to_string(rounded % divisor);
    out += '.';
    // Leading zeros are padded back in. With decimals 2 and a remainder of 5, the fraction reads
    // "05".
    out.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    out += fraction;
  }
  return out;
}
