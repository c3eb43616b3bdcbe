#pragma once
// The export: records written as a table file by a field mapping. The first row holds the
// headings; each record gives one row of its mapped fields (a field it lacks stays empty).
//
// csv and tab-separated text: GBK, or UTF-8 with BOM on request; CR LF line ends; a field that
// holds the delimiter, a quote, a line break or blanks at either end is quoted. xlsx: one
// worksheet, bold headings; amount fields that read as amounts are number cells with grouping
// and the written decimals, unless they hold more digits than a spreadsheet keeps (then text,
// so nothing is lost); date fields that read as dates are date cells (yyyy-mm-dd); everything
// else is text.
#include <string>
#include <vector>

#include "columnlayout.h"
#include "formats/nvproperty.h"
#include "table.h"

namespace nvfiles {

struct ExportOptions {
  bool utf8 = false;                 // text kinds: UTF-8 with BOM instead of GBK
  std::string sheetName = "Sheet1";  // xlsx: GBK
};

// The file content in `bytes`; false with a reason when a value or the sheet name cannot be
// written.
bool ExportTable(FileKind kind, const std::vector<Column>& mapping, const NVPropertyVector& records,
                 const ExportOptions& options, std::string& bytes, std::string& error);

}  // namespace nvfiles
