#include "money.h"

#include <limits>

namespace bankhost {

std::optional<Money> ParseMoney(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 24) return std::nullopt;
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
      if (whole > (std::numeric_limits<Money>::max() / 10000 - 9) / 10) return std::nullopt;
      whole = whole * 10 + (c - '0');
    }
  }
  if (!anyDigit) return std::nullopt;
  for (; fractionDigits < 4; ++fractionDigits) fraction *= 10;
  Money value = whole * 10000 + fraction;
  return negative ? -value : value;
}

std::string FormatMoney(Money value, std::string_view currency) {
  bool negative = value < 0;
  Money magnitude = negative ? -value : value;
  int decimals = currency == "JPY" ? 0 : 2;
  Money unit = decimals == 0 ? 10000 : 100;
  Money rounded = (magnitude + unit / 2) / unit;
  std::string text;
  if (decimals == 0) {
    text = std::to_string(rounded);
  } else {
    std::string cents = std::to_string(rounded % 100);
    text = std::to_string(rounded / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
  }
  return negative && rounded != 0 ? "-" + text : text;
}

}  // namespace bankhost
