#pragma once
// What the readers hand the importer: the rows of the file's first table, one at a time, each
// holding only the cells that have content.
#include <functional>
#include <string>
#include <vector>

namespace nvfiles {

// The table files of the tool: "csv", "txt" (tab-separated), "xlsx" and "xls" (read only).
enum class FileKind { Csv, Text, Xlsx, Xls };

enum class CellType {
  Text,           // text: GBK
  Number,         // a spreadsheet number: its stored decimal text
  Date,           // a spreadsheet date: YYYYMMDD
  Boolean,        // "TRUE" or "FALSE"
  Error,          // a spreadsheet error value ("#N/A")
  Unconvertible,  // text the file holds that GBK cannot: the original text
  OpenQuote,      // a quoted text field that never ends: what follows its quote
};

struct Cell {
  int column = 0;  // 0-based
  CellType type = CellType::Text;
  std::string text;
};

struct Row {
  int number = 0;           // 1-based, as a spreadsheet shows it
  std::vector<Cell> cells;  // by ascending column
};

using RowSink = std::function<void(const Row&)>;

}  // namespace nvfiles
