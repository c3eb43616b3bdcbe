/*
 * Converts between decimal amount texts and Money values in ten-thousandths, and does checked
 * arithmetic on them. ReadAmount checks the sign, the grouping and the decimals before it builds a
 * value, so no step of the build can overflow; ParseMoney turns its result into an optional.
 * CurrencyDecimals drives CurrencyUnit, which IsWholeUnits, FormatMoney and PercentOf use to hold
 * amounts to whole cents or whole yen. AddMoney and SubtractMoney refuse both int64 overflow and
 * any result beyond ±kMaxMoney.
 */
#include "money.h"

#include <stdexcept>

namespace bankhost {
namespace {

constexpr int kMaxWholeDigits = 15;  // kMaxMoney / kMoneyUnit has 15 digits

bool InRange(Money value) { return value <= kMaxMoney && value >= -kMaxMoney; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The digits of an integer part, plain ("1234") or grouped in threes ("1,234"); empty when it is
// neither.
std::string WholeDigits(std::string_view text) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return AllDigits(text) ? std::string(text) : std::string();
  std::string_view first = text.substr(0, comma);
  if (first.size() > 3 || !AllDigits(first)) return {};
  std::string digits(first);
  // Each pass takes one ",ddd" block of exactly four characters, so "12,345,678" yields
  // "12345678"; a short tail as in "1,5" or "1,,0", or a first group of four digits, gives empty.
  for (std::string_view rest = text.substr(comma); !rest.empty(); rest.remove_prefix(4)) {
    if (rest.size() < 4 || rest[0] != ',' || !AllDigits(rest.substr(1, 3))) return {};
    digits.append(rest.substr(1, 3));
  }
  return digits;
}

}  // namespace

AmountRead ReadAmount(std::string_view text) {
  const AmountRead malformed{AmountText::Malformed, 0};
  // Only a single leading '-' is taken; "-" alone leaves an empty text that WholeDigits rejects,
  // and "-0" reads as 0.
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  size_t point = text.find('.');
  std::string_view wholeText = text.substr(0, point);
  std::string_view fractionText = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // A point needs a digit on one side at least ("0.5", ".5" and "5." read; "." does not).
  const bool hasPoint = point != std::string_view::npos;
  if (hasPoint && !fractionText.empty() && !AllDigits(fractionText)) return malformed;
  if (hasPoint && wholeText.empty() && fractionText.empty()) return malformed;
  std::string whole = hasPoint && wholeText.empty() ? std::string("0") : WholeDigits(wholeText);
  if (whole.empty()) return malformed;

  // Leading zeros don't count, so "0000012" passes; capping the significant digits at 15 keeps the
  // digit loop below int64 overflow.
  size_t significant = whole.find_first_not_of('0');
  if (significant != std::string::npos && whole.size() - significant > kMaxWholeDigits) {
    return {AmountText::OutOfRange, 0};
  }
  Money value = 0;
  for (char c : whole) value = value * 10 + (c - '0');
  // kMaxMoney / kMoneyUnit is 900,000,000,000,000 whole units; the check further down catches
  // exactly that many units with a non-zero fraction.
  if (value > kMaxMoney / kMoneyUnit) return {AmountText::OutOfRange, 0};
  Money fraction = 0;
  // The fraction is padded or cut to four digits: ".5" gives 5000, and ".12345" takes 1234 before
  // the tail check below.
  for (size_t i = 0; i < 4; ++i) fraction = fraction * 10 + (i < fractionText.size() ? fractionText[i] - '0' : 0);
  if (fractionText.size() > 4 && fractionText.substr(4).find_first_not_of('0') != std::string_view::npos) {
    return {AmountText::TooPrecise, 0};
  }
  // Trace of "1,234.50": whole "1234", fraction 5000, value 1234 * 10000 + 5000 = 12345000.
  value = value * kMoneyUnit + fraction;
  if (value > kMaxMoney) return {AmountText::OutOfRange, 0};
  return {AmountText::Ok, negative ? -value : value};
}

std::optional<Money> ParseMoney(std::string_view text) {
  AmountRead read = ReadAmount(text);
  if (read.status != AmountText::Ok) return std::nullopt;
  return read.value;
}

int CurrencyDecimals(std::string_view currency) { return currency == "JPY" || currency == "65" ? 0 : 2; }

Money CurrencyUnit(std::string_view currency) { return CurrencyDecimals(currency) == 0 ? kMoneyUnit : 100; }

bool IsWholeUnits(Money value, std::string_view currency) { return value % CurrencyUnit(currency) == 0; }

std::string FormatMoney(Money value, std::string_view currency) {
  if (!IsWholeUnits(value, currency)) {
    throw std::logic_error("amount " + std::to_string(value) + "/10000 is not a whole number of " +
                           std::string(currency.empty() ? "cents" : currency) + " units");
  }
  bool negative = value < 0;
  Money magnitude = negative ? -value : value;
  std::string text = std::to_string(magnitude / kMoneyUnit);
  if (CurrencyDecimals(currency) == 2) {
    // The remainder in ten-thousandths divided by 100 gives cents: 12345000 leaves 5000, so 50
    // cents and "1234.50"; 7 cents prints ".07".
    Money cents = magnitude % kMoneyUnit / 100;
    text += (cents < 10 ? ".0" : ".") + std::to_string(cents);
  }
  return negative && magnitude != 0 ? "-" + text : text;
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

std::optional<Money> PercentOf(Money amount, Money percent, std::string_view currency) {
  // Example: 12345678 (1234.5678) at 80 per cent (800000) gives 12345678 * 800000 / 1000000 =
  // 9876542; subtracting 9876542 % 100 = 42 leaves 9876500, that is 987.65. Both steps truncate
  // toward zero, negatives included.
  __int128 product = static_cast<__int128>(amount) * percent / (100 * kMoneyUnit);
  product -= product % CurrencyUnit(currency);
  if (product > kMaxMoney || product < -kMaxMoney) return std::nullopt;
  return static_cast<Money>(product);
}

}  // namespace bankhost
