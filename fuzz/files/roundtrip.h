#pragma once
// Shared by the file tool's fuzz targets: the import of arbitrary bytes, and the property that
// the good rows, written by the exporter and read again, come back as they were.
#include <cstdlib>
#include <string>
#include <string_view>

#include "columnlayout.h"
#include "exporter.h"
#include "formats/tiniplus.h"
#include "importer.h"
#include "tablereader.h"

namespace fuzzfiles {

// 发票号码 (text), 金额 (amount), 到期日 (date, optional), Note (text, optional).
inline constexpr std::string_view kColumns =
    "IVCNBR|\xB7\xA2\xC6\xB1\xBA\xC5\xC2\xEB|N,C_IVCAMT|\xBD\xF0\xB6\xEE|N|A,DUEDAT|\xB5\xBD\xC6\xDA\xC8\xD5|"
    "Y|D,"
    "NOTE|Note|Y";

inline std::vector<nvfiles::Column> Columns() {
  std::vector<nvfiles::Column> columns;
  std::string error;
  if (!nvfiles::ParseColumns(kColumns, columns, error)) std::abort();
  return columns;
}

// The import result text, or nothing when the reader refused the bytes.
inline bool Import(nvfiles::FileKind kind, std::string_view bytes, std::string& result) {
  nvfiles::Importer importer(Columns());
  auto sink = [&importer](const nvfiles::Row& row) { importer.Take(row); };
  std::string error;
  const bool read = nvfiles::ReadTable(kind, bytes, sink, error);
  if (read) result = importer.Result();
  return read;
}

inline NVPropertyVector GoodRows(const std::string& result) {
  TIniPlus set;
  set.LoadStream(result);
  NVPropertyVector rows = set.Sections()["ROWS"];
  for (NVProperty& row : rows) row.erase("_ROW");
  return rows;
}

// An amount by its value: "1234.50" and "1234.5" (a number cell keeps no trailing zeros) agree.
inline std::string AmountValue(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text == "-0" ? "0" : text;
}

// An xls file's rows are written as xlsx, the kind that takes its place when saving.
inline void CheckRoundTrip(nvfiles::FileKind readKind, const std::string& result) {
  const nvfiles::FileKind kind = readKind == nvfiles::FileKind::Xls ? nvfiles::FileKind::Xlsx : readKind;
  const NVPropertyVector rows = GoodRows(result);
  if (rows.empty()) return;
  std::vector<nvfiles::Column> mapping;
  for (const nvfiles::Column& column : Columns())
    if (rows[0].contains(column.field)) mapping.push_back(column);
  nvfiles::ExportOptions options;
  options.utf8 = true;
  std::string bytes, error;
  // Text that is not GBK cannot be written; the reader passes it on from a GBK file as it is.
  if (!nvfiles::ExportTable(kind, mapping, rows, options, bytes, error)) return;
  std::string again;
  if (!Import(kind, bytes, again)) std::abort();
  const NVPropertyVector back = GoodRows(again);
  if (back.size() != rows.size()) std::abort();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const nvfiles::Column& column : mapping) {
      std::string before = FieldOf(rows[i], column.field), after = FieldOf(back[i], column.field);
      if (kind == nvfiles::FileKind::Xlsx && column.kind == nvfiles::ValueKind::Amount) {
        before = AmountValue(before);
        after = AmountValue(after);
      }
      if (before != after) std::abort();
    }
  }
}

}  // namespace fuzzfiles
