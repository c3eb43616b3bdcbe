/*
 * Implements TAmount's parsing, addition and formatting over a count of ten-thousandths held in a
 * 64-bit integer. Parse refuses whole parts beyond kMaxUnits and Plus refuses such sums, both
 * reporting failure as nullopt. Text rounds to the requested decimals using integers only.
 */
#include "factoring/common/services/tamount.h"

namespace {

constexpr std::int64_t kMaxUnits = 9'000'000'000'000'000'000LL;  // about 9e14 whole units

// Only spaces and tabs are trimmed here.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Grouping is accepted only when every comma is followed by exactly three digits and the first
// group has one to three digits.
bool ValidGrouping(std::string_view whole) {
  std::size_t first = whole.find(',');
  if (first == std::string_view::npos) return true;
  if (first == 0 || first > 3) return false;
  for (std::size_t pos = first; pos < whole.size(); pos += 4) {
    if (whole[pos] != ',' || pos + 4 > whole.size()) return false;
    for (std::size_t i = pos + 1; i < pos + 4; ++i)
      if (whole[i] < '0' || whole[i] > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<TAmount> TAmount::Parse(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // More than four decimal places is refused, not rounded: "0.12345" gives nullopt.
  if (fraction.size() > static_cast<std::size_t>(kScale)) return std::nullopt;
  if (!ValidGrouping(whole)) return std::nullopt;

  std::int64_t units = 0;
  for (char c : whole) {
    if (c == ',') continue;
    if (c < '0' || c > '9') return std::nullopt;
    // Checks that units*10 + digit*kUnit stays within kMaxUnits before computing it, so the
    // multiplication cannot overflow.
    if (units > (kMaxUnits - (c - '0') * kUnit) / 10) return std::nullopt;
    units = units * 10 + (c - '0') * kUnit;
  }
  // Each fraction digit weighs a tenth of the one before: "0.25" gives 2*1000 + 5*100 = 2500
  // units.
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
  if (__builtin_add_overflow(units_, other.units_, &sum)) return std::nullopt;
  // Sums are also held to the bound that Parse uses.
  if (sum > kMaxUnits || sum < -kMaxUnits) return std::nullopt;
  return FromUnits(sum);
}

std::string TAmount::Text(int decimals, bool grouping) const {
  if (decimals < 0) decimals = 0;
  if (decimals > kScale) decimals = kScale;
  std::uint64_t step = 1;
  // step is 10^(4 - decimals), so 100 for two decimals.
  for (int i = decimals; i < kScale; ++i) step *= 10;
  const std::uint64_t magnitude =
      units_ < 0 ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  // Rounds half away from zero on the magnitude: 12345678910 units (1234567.891) with step 100
  // give (12345678910 + 50) / 100 = 123456789, written "1,234,567.89".
  const std::uint64_t rounded = (magnitude + step / 2) / step;  // in units of 10^-decimals
  // Written from the last digit backwards into one buffer: a list of thousands of amounts
  // formats each without building its parts as strings.
  char buffer[40];
  // The buffer leaves room for a 20-digit value with its commas, point and sign.
  char* const end = buffer + sizeof buffer;
  char* at = end;
  std::uint64_t rest = rounded;
  for (int i = 0; i < decimals; ++i, rest /= 10) *--at = static_cast<char>('0' + rest % 10);
  if (decimals > 0) *--at = '.';
  int inGroup = 0;
  do {
    if (grouping && inGroup == 3) {
      *--at = ',';
      inGroup = 0;
    }
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
    ++inGroup;
  } while (rest != 0);
  // No sign is written when the rounded value is zero: -0.004 at two decimals prints "0.00", not
  // "-0.00".
  if (units_ < 0 && rounded != 0) *--at = '-';
  return std::string(at, end);
}
