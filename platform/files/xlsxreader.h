#pragma once
// The reader of xlsx workbooks (libzip and pugixml): the first worksheet, row by row. Shared
// and inline strings and formula results become GBK text; numbers keep their stored decimal
// text; numbers under a date format (built-in or custom), and date cells, become YYYYMMDD in
// the workbook's date system (1900 or 1904); booleans TRUE or FALSE; error values their text.
#include <string>
#include <string_view>

#include "table.h"

namespace nvfiles {

// A part larger than this (after decompression) is refused rather than read.
inline constexpr std::size_t kMaxXlsxPartBytes = 256u << 20;

// Hands every row of the first worksheet to `sink`. False with a reason when the data is not
// an xlsx workbook that can be read.
bool ReadXlsx(std::string_view bytes, const RowSink& sink, std::string& error);

}  // namespace nvfiles
