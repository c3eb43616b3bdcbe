/*
 * Turns workbook values into table cells shared by the xlsx and xls readers. Text goes from UTF-8
 * to GBK, date text becomes YYYYMMDD, and binary doubles become decimal text.
 */
#include "workbookcell.h"

#include <charconv>
#include <cmath>
#include <string>

#include "cellvalue.h"

namespace nvfiles {

void SetWorkbookText(Utf8ToGbk& toGbk, std::string_view utf8, Cell& cell) {
  cell.type = CellType::Text;
  if (!toGbk.Convert(utf8, cell.text)) cell.type = CellType::Unconvertible;
}

void SetWorkbookDate(Utf8ToGbk& toGbk, std::string_view text, Cell& cell) {
  SetWorkbookText(toGbk, text, cell);
  std::string date;
  // Only the first ten characters are examined as a date. Text that is Unconvertible never becomes
  // a date.
  if (cell.type == CellType::Text && ReadDate(std::string_view(cell.text).substr(0, 10), date)) {
    cell.text = date;
    cell.type = CellType::Date;
  }
}

void SetWorkbookNumber(double value, Cell& cell) {
  if (!std::isfinite(value)) {
    cell.type = CellType::Error;
    cell.text = "#NUM!";
    return;
  }
  // Fifteen significant digits straight from the binary value, then the plain decimal form.
  char digits[32];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, kSpreadsheetDigits - 1);
  cell.type = CellType::Number;
  SpreadsheetNumber(std::string_view(digits, written.ptr - digits), cell.text);
}

}  // namespace nvfiles
