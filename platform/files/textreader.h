#pragma once
// The reader of delimited text files: csv (comma) and tab-separated text, in GBK, UTF-8 with
// or without BOM, or UTF-16 with BOM. Fields follow the csv rules: a field that begins with '"'
// runs to the next lone '"' and may hold delimiters, line breaks and doubled quotes (""); text
// after its closing quote up to the delimiter is kept. Records end at CR LF, LF or CR outside
// quotes; each record is one row, numbered from 1.
#include <string>
#include <string_view>

#include "table.h"

namespace nvfiles {

// Hands every row to `sink`. False with a reason when the text cannot be decoded.
bool ReadDelimitedText(std::string_view bytes, char delimiter, const RowSink& sink, std::string& error);

}  // namespace nvfiles
