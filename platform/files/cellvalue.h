#pragma once
// Reading amounts, spreadsheet numbers and dates as decimal texts. Nothing here goes through
// binary floating point: a value is its digits.
#include <string>
#include <string_view>

namespace nvfiles {

// The client's fixed-point amounts hold four decimal places; a spreadsheet holds fifteen
// significant digits.
inline constexpr int kAmountDecimals = 4;
inline constexpr int kAmountIntegerDigits = 15;
inline constexpr int kSpreadsheetDigits = 15;

enum class AmountRead { Ok, NotAmount, TooPrecise };

// An amount as written in a file: an optional sign, digits (grouped by commas in threes, or
// not at all), optionally a point and at least one digit: "-1,234.50", "+7", ".5". The plain
// form keeps the written decimals and drops sign '+', grouping and leading zeros:
// "-1,234.50" -> "-1234.50", ".5" -> "0.5". "19.234,56", "1.234.567", "1 234" and "1e3" are
// not amounts. More than kAmountDecimals decimals or kAmountIntegerDigits integer digits is
// TooPrecise. `text` is taken as it stands (trim first).
AmountRead ReadAmount(std::string_view text, std::string& plain);

// A number as a spreadsheet stores it ("1234.5", "100.09999999999999", "1.5E-3", "-2E+20"),
// rounded half away from zero to kSpreadsheetDigits significant digits and written without
// exponent and without trailing fraction zeros: "100.1", "0.0015", "-200000000000000000000".
// False when `stored` is not such a number.
bool SpreadsheetNumber(std::string_view stored, std::string& plain);

// A date written as YYYYMMDD, or as year, month and day separated by '-', '/' or '.' (month
// and day of one or two digits), that is a real calendar date; gives YYYYMMDD.
bool ReadDate(std::string_view text, std::string& yyyymmdd);

// The day of a spreadsheet date serial (its whole part; the time of day is dropped) in the
// 1900 or 1904 date system, as YYYYMMDD. False for serials that name no real day (below 1,
// the 1900 system's 29 February 1900, after 9999-12-31) and for text that is not a number.
bool SerialDate(std::string_view stored, bool date1904, std::string& yyyymmdd);

bool IsCalendarDate(int year, int month, int day);

}  // namespace nvfiles
