#include "money.h"

namespace bankhost {
namespace {

bool InRange(Money value) { return value <= kMaxMoney && value >= -kMaxMoney; }

}  // namespace

std::optional<Money> ParseMoney(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 32) return std::nullopt;
  Money whole = 0;
  Money fraction = 0;
  int fractionDigits = 0;
  bool inFraction = false;
  bool anyDigit = false;
  for (char c : text) {
    if (c == ',' && !inFraction) continue;
    if (c == '.' && !inFraction) {
      inFraction = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    anyDigit = true;
    if (inFraction) {
      if (fractionDigits == 4) {
        if (c != '0') return std::nullopt;
        continue;
      }
      fraction = fraction * 10 + (c - '0');
      ++fractionDigits;
    } else {
      if (whole > kMaxMoney / kMoneyUnit / 10) return std::nullopt;
      whole = whole * 10 + (c - '0');
    }
  }
  if (!anyDigit) return std::nullopt;
  for (; fractionDigits < 4; ++fractionDigits) fraction *= 10;
  if (whole > (kMaxMoney - fraction) / kMoneyUnit) return std::nullopt;
  Money value = whole * kMoneyUnit + fraction;
  return negative ? -value : value;
}

std::string FormatMoney(Money value, std::string_view currency) {
  bool negative = value < 0;
  Money magnitude = negative ? -value : value;
  int decimals = WholeUnitsOnly(currency) ? 0 : 2;
  Money unit = decimals == 0 ? kMoneyUnit : 100;
  Money rounded = magnitude / unit + (magnitude % unit >= unit / 2 ? 1 : 0);
  std::string text;
  if (decimals == 0) {
    text = std::to_string(rounded);
  } else {
    std::string cents = std::to_string(rounded % 100);
    text = std::to_string(rounded / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
  }
  return negative && rounded != 0 ? "-" + text : text;
}

std::optional<Money> AddMoney(Money a, Money b) {
  Money sum = 0;
  if (__builtin_add_overflow(a, b, &sum) || !InRange(sum)) return std::nullopt;
  return sum;
}

std::optional<Money> SubtractMoney(Money a, Money b) {
  Money difference = 0;
  if (__builtin_sub_overflow(a, b, &difference) || !InRange(difference)) return std::nullopt;
  return difference;
}

std::optional<Money> PercentOf(Money amount, Money percent) {
  __int128 product = static_cast<__int128>(amount) * percent / (100 * kMoneyUnit);
  if (product > kMaxMoney || product < -kMaxMoney) return std::nullopt;
  return static_cast<Money>(product);
}

bool WholeUnitsOnly(std::string_view currency) { return currency == "JPY"; }

}  // namespace bankhost
