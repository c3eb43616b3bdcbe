#pragma once
// The column layout of an import ("IVCNBR|发票号码|N,YURREF|业务参考号|Y,...") and the
// field mapping of an export ("IVCNBR|发票号码,IVCAMT|金额,..."): entries separated by ',',
// parts by '|'. Each entry may end in a value kind: A amount, D date, T text (the default).
#include <string>
#include <string_view>
#include <vector>

namespace nvfiles {

enum class ValueKind { Text, Amount, Date };

struct Column {
  std::string field;      // letters, digits and '_', not beginning with '_'
  std::string heading;    // GBK, blanks trimmed, not empty
  bool optional = false;  // import only: flag Y, the file may lack the column
  ValueKind kind = ValueKind::Text;
};

// "FIELD|Heading|Y/N[|kind]" entries. False with a reason when an entry is malformed, a field
// or heading repeats, or there is no entry.
bool ParseColumns(std::string_view entries, std::vector<Column>& columns, std::string& error);
// "FIELD|Heading[|kind]" entries; a field may repeat under two headings.
bool ParseMappings(std::string_view entries, std::vector<Column>& columns, std::string& error);

// Column letters of a 0-based column: 0 -> "A", 27 -> "AB".
std::string ColumnLetters(int column);

}  // namespace nvfiles
