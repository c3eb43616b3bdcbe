#pragma once
// Cell values the two workbook readers (xlsx and xls) have in common: their text comes as
// UTF-8 and is handed on as GBK, their dates come as year-month-day text, and binary numbers
// count to fifteen significant digits.
#include <string_view>

#include "table.h"
#include "textcodec.h"

namespace nvfiles {

// The workbook's UTF-8 text as a text cell; a character GBK cannot hold makes the cell
// Unconvertible.
void SetWorkbookText(Utf8ToGbk& toGbk, std::string_view utf8, Cell& cell);

// A date the workbook writes as year-month-day text, with or without the time of day
// ("2024-01-05", "2024-01-05T13:30:00", "2024-01-05 13:30:00"), as a date cell YYYYMMDD; text
// that names no real day stays text.
void SetWorkbookDate(Utf8ToGbk& toGbk, std::string_view text, Cell& cell);

// A binary number as a number cell, rounded to fifteen significant digits; a value that is
// not a number (infinite, NaN) is the error cell "#NUM!".
void SetWorkbookNumber(double value, Cell& cell);

}  // namespace nvfiles
