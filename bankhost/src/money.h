#pragma once
// Amounts as fixed-point values with four decimal places, read from and written as plain decimal
// texts (no grouping). Every sum and product of amounts goes through the checked helpers here:
// a result outside the amount range is refused, never wrapped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bankhost {

using Money = std::int64_t;  // ten-thousandths

// The largest amount the bank keeps: about 9e14 whole units (the module's own limit).
inline constexpr Money kMaxMoney = 9'000'000'000'000'000'000LL;
inline constexpr Money kMoneyUnit = 10000;

// Reads "1234.5", "-1", "0.00"; grouping commas are dropped. Empty, malformed or beyond the
// amount range: nullopt.
std::optional<Money> ParseMoney(std::string_view text);
// Writes with two decimals ("1234.50"), or none for JPY.
std::string FormatMoney(Money value, std::string_view currency = "");

// a + b, a - b; nullopt when the result leaves the amount range.
std::optional<Money> AddMoney(Money a, Money b);
std::optional<Money> SubtractMoney(Money a, Money b);
// `percent` per cent of `amount` (percent itself an amount: 80 is 800000), rounded toward zero;
// nullopt when the result leaves the amount range.
std::optional<Money> PercentOf(Money amount, Money percent);
// True for currencies kept without decimals.
bool WholeUnitsOnly(std::string_view currency);

}  // namespace bankhost
