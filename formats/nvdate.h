#pragma once
// Dates as the module carries them: eight digits YYYYMMDD. A text is a date only when it has
// exactly eight digits that form a real calendar date; every helper here follows that one rule
// and answers "no date" (never an exception, never a normalised neighbour) for anything else.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace nvdate {

// The day of a YYYYMMDD text; nullopt when the text is not a date.
std::optional<std::chrono::sys_days> Parse(std::string_view text);
bool IsDate(std::string_view text);
// YYYYMMDD of a day (years 0 to 9999).
std::string Format(std::chrono::sys_days day);
// `date` moved by `days` (negative: back); empty when `date` is not a date.
std::string AddDays(std::string_view date, int days);
// Whole days from `from` to `to` (negative when `to` is earlier); nullopt when either is not a date.
std::optional<int> DaysBetween(std::string_view from, std::string_view to);

}  // namespace nvdate
