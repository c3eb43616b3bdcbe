/*
 * Hands a table file's bytes to the reader for its kind: comma-delimited text, tab-delimited text,
 * xlsx or xls. Every reader feeds the same row sink and reports failure through `error`.
 */
#include "tablereader.h"

#include "textreader.h"
#include "xlsreader.h"
#include "xlsxreader.h"

namespace nvfiles {

bool ReadTable(FileKind kind, std::string_view bytes, const RowSink& sink, std::string& error) {
  switch (kind) {
    case FileKind::Csv:
      return ReadDelimitedText(bytes, ',', sink, error);
    case FileKind::Text:
      return ReadDelimitedText(bytes, '\t', sink, error);
    case FileKind::Xlsx:
      return ReadXlsx(bytes, sink, error);
    case FileKind::Xls:
      return ReadXls(bytes, sink, error);
  }
  // This line is reached only for a value outside the four enumerators, such as one cast from an
  // integer.
  error = "unknown file kind";
  return false;
}

}  // namespace nvfiles
