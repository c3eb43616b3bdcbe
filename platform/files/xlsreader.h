#pragma once
// The reader of the old binary workbooks (.xls, FreeXL): the first worksheet, row by row.
// Text becomes GBK; number cells their value to fifteen significant digits and integer cells
// their digits; cells under a date format become YYYYMMDD (FreeXL applies the workbook's date
// system); cells under a time-only format their time text ("12:00:00"). FreeXL gives
// booleans as the integers 1 and 0, and gives no formula results: a formula cell reads empty.
// FreeXL runs in a child process of its own, which hands the cells back over a pipe, so that a
// malformed workbook that makes it read out of bounds costs only the import.
#include <string>
#include <string_view>

#include "table.h"

namespace nvfiles {

// A workbook larger than this is refused rather than read.
inline constexpr std::size_t kMaxXlsBytes = 256u << 20;

// Hands every row of the first worksheet that has a cell with content to `sink`. False with a
// reason when the data is not an xls workbook that can be read (an xlsx workbook, a workbook
// protected by a password, a broken file).
bool ReadXls(std::string_view bytes, const RowSink& sink, std::string& error);

}  // namespace nvfiles
