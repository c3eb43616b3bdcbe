#pragma once
// The import: the rows of a table file read against a column layout.
//
// The first row with content is the heading row. Each column of the layout is found by
// its heading (blanks trimmed, exact text, any position); a column that is not optional and
// has no heading, and a heading that appears twice, are errors of the file and no row is read.
// Every later row with content in the layout's columns becomes a record of those
// fields, or, when a value cannot be read for its kind, errors with the row and column. Empty
// cells give empty values; columns outside the layout are ignored.
#include <string>
#include <vector>

#include "columnlayout.h"
#include "table.h"

namespace nvfiles {

class Importer {
 public:
  explicit Importer(std::vector<Column> columns);

  void Take(const Row& row);
  // The record-set text: section ERRORS, then section ROWS (see nvfiles.h).
  std::string Result();

 private:
  struct Found {
    const Column* column;
    int fileColumn;
  };

  void ReadHeadings(const Row& row);
  void ReadValues(const Row& row);
  void AddError(const char* code, int row, int column, const Column* asked, std::string_view value);

  std::vector<Column> columns_;
  std::vector<Found> found_;  // the layout's columns present in the file, by field name
  bool headingsRead_ = false;
  bool stopped_ = false;
  std::string errors_;
  std::string rows_;
  std::vector<std::string> values_;
};

}  // namespace nvfiles
