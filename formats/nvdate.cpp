/*
 * Converts between eight-digit YYYYMMDD texts and std::chrono days. Parse is the only validity
 * check, and AddDays and DaysBetween go through it before doing day arithmetic, while Format turns
 * a day back into text.
 */
#include "formats/nvdate.h"

#include <cstdio>

namespace nvdate {

namespace {

// Reads `count` decimal digits starting at `from`; the caller must already have checked that they
// are digits and in range, as Parse does.
int Digits(std::string_view text, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

std::optional<std::chrono::sys_days> Parse(std::string_view text) {
  using namespace std::chrono;
  if (text.size() != 8) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  year_month_day date{year(Digits(text, 0, 4)), month(static_cast<unsigned>(Digits(text, 4, 2))),
                      day(static_cast<unsigned>(Digits(text, 6, 2)))};
  // ok() refuses impossible dates such as 20230230 or month 13, so they are rejected rather than
  // rolled into the next month.
  if (!date.ok()) return std::nullopt;
  return sys_days(date);
}

bool IsDate(std::string_view text) { return Parse(text).has_value(); }

std::string Format(std::chrono::sys_days day) {
  std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

std::string AddDays(std::string_view date, int days) {
  auto day = Parse(date);
  if (!day) return std::string();
  auto moved = *day + std::chrono::days(days);
  int year = static_cast<int>(std::chrono::year_month_day(moved).year());
  // Keeps the result to what Format writes as four year digits: 00000101 moved back one day lands
  // in year -1 and gives an empty text.
  if (year < 0 || year > 9999) return std::string();
  return Format(moved);
}

std::optional<int> DaysBetween(std::string_view from, std::string_view to) {
  auto a = Parse(from);
  auto b = Parse(to);
  if (!a || !b) return std::nullopt;
  // Example: 20240101 to 20240301 gives 60, because 2024 has a 29th of February.
  return static_cast<int>((*b - *a).count());
}

}  // namespace nvdate
