#pragma once
// Amounts as fixed-point values with four decimal places, read from and written as plain decimal
// texts (no grouping).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bankhost {

using Money = std::int64_t;  // ten-thousandths

// Reads "1234.5", "-1", "0.00"; grouping commas are dropped. Empty or malformed: nullopt.
std::optional<Money> ParseMoney(std::string_view text);
// Writes with two decimals ("1234.50"), or none for JPY.
std::string FormatMoney(Money value, std::string_view currency = "");

}  // namespace bankhost
