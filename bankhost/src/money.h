#pragma once
// Amounts as fixed-point values with four decimal places, read from and written as plain decimal
// texts. Every sum and product of amounts goes through the checked helpers here: a result outside
// the amount range is refused, never wrapped. A currency keeps whole units of its own (cents, or
// whole yen); the bank accepts and books only whole units, so that nothing is ever rounded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bankhost {

using Money = std::int64_t;  // ten-thousandths

// The largest amount the bank keeps: about 9e14 whole units (the module's own limit).
inline constexpr Money kMaxMoney = 9'000'000'000'000'000'000LL;
inline constexpr Money kMoneyUnit = 10000;

// How a text reads as an amount.
enum class AmountText {
  Ok,
  Malformed,   // not a plain decimal amount (blanks, signs other than a leading '-', exponents,
               // commas other than thousands grouping, a point without a digit, empty)
  OutOfRange,  // beyond about 9e14
  TooPrecise,  // more than four decimals that are not zero
};

struct AmountRead {
  AmountText status = AmountText::Malformed;
  Money value = 0;
};

// Reads "1234.5", "-1", "0.00", ".5", "5.", "1,234.50" (commas only as thousands grouping: "1,5"
// and "1,,0" are malformed). Trailing zeros after the fourth decimal are allowed.
AmountRead ReadAmount(std::string_view text);
// The value when ReadAmount reads it Ok; nullopt otherwise.
std::optional<Money> ParseMoney(std::string_view text);

// Decimals the bank keeps in `currency` (a code or the bank's number): 0 for yen, else 2.
int CurrencyDecimals(std::string_view currency);
// The currency's smallest unit as a Money value: 100 (0.01), or 10000 (one yen).
Money CurrencyUnit(std::string_view currency);
// True when `value` is a whole number of the currency's smallest units.
bool IsWholeUnits(Money value, std::string_view currency);

// Writes `value` exactly with the currency's decimals ("1234.50"; "1000" for yen). A value that is
// not a whole number of the currency's units would have to be rounded: that is a fault of the
// caller, and throws std::logic_error instead.
std::string FormatMoney(Money value, std::string_view currency = "");

// a + b, a - b; nullopt when the result leaves the amount range.
std::optional<Money> AddMoney(Money a, Money b);
std::optional<Money> SubtractMoney(Money a, Money b);
// `percent` per cent of `amount` (percent itself an amount: 80 is 800000), rounded toward zero to
// the currency's smallest unit, so that a share never exceeds its percentage; nullopt when the
// result leaves the amount range.
std::optional<Money> PercentOf(Money amount, Money percent, std::string_view currency);

}  // namespace bankhost
