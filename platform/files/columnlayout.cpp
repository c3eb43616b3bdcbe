/*
 * Parses ',' and '|' separated import layouts and export mappings into Column values, and names
 * spreadsheet columns by letters. ParseColumns and ParseMappings share Parse. Parse splits entries
 * with Split, checks each field with IsFieldName and an optional kind letter with ReadKind, and
 * rejects repeats against the columns taken so far. The output vector is cleared first, so after a
 * failure it holds only the entries before the bad one.
 */
#include "columnlayout.h"

#include <utility>

#include "textcodec.h"

namespace nvfiles {

namespace {

// Keeps empty pieces: "a,,b" gives three pieces and "" gives one empty piece, so an empty layout
// fails as a malformed entry instead of yielding no columns. At the last piece end is npos, and
// substr takes the rest.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

bool IsFieldName(std::string_view field) {
  // A leading '_' is refused, which keeps layout fields apart from names such as the importer's
  // _ROW.
  if (field.empty() || field[0] == '_') return false;
  for (char c : field) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool ReadKind(std::string_view text, ValueKind& kind) {
  static const std::pair<std::string_view, ValueKind> kKinds[] = {
      {"A", ValueKind::Amount}, {"D", ValueKind::Date}, {"T", ValueKind::Text}};
  for (const auto& [letter, value] : kKinds) {
    if (text == letter) {
      kind = value;
      return true;
    }
  }
  return false;
}

// Parses entries of `parts` parts plus an optional kind; `withFlag` reads the Y/N part.
bool Parse(std::string_view entries, bool withFlag, std::vector<Column>& columns, std::string& error) {
  columns.clear();
  const std::size_t parts = withFlag ? 3 : 2;
  for (std::string_view entry : Split(entries, ',')) {
    const auto piece = Split(entry, '|');
    Column column;
    bool ok = piece.size() == parts || piece.size() == parts + 1;
    if (ok) {
      column.field.assign(TrimBlanks(piece[0]));
      column.heading.assign(TrimBlanks(piece[1]));
      ok = IsFieldName(column.field) && !column.heading.empty();
    }
    if (ok && withFlag) {
      const std::string_view flag = TrimBlanks(piece[2]);
      ok = flag == "Y" || flag == "N";
      column.optional = flag == "Y";
    }
    if (ok && piece.size() == parts + 1) ok = ReadKind(TrimBlanks(piece[parts]), column.kind);
    if (!ok) {
      error = "malformed entry \"" + std::string(entry) + "\"";
      return false;
    }
    for (const Column& earlier : columns) {
      // Headings must be unique in both forms. Fields must be unique only in the import layout, so
      // a mapping may write one field under two headings.
      const bool clash = earlier.heading == column.heading || (withFlag && earlier.field == column.field);
      if (clash) {
        error = "entry \"" + std::string(entry) + "\" repeats a field or heading";
        return false;
      }
    }
    columns.push_back(std::move(column));
  }
  return true;
}

}  // namespace

bool ParseColumns(std::string_view entries, std::vector<Column>& columns, std::string& error) {
  return Parse(entries, true, columns, error);
}

bool ParseMappings(std::string_view entries, std::vector<Column>& columns, std::string& error) {
  return Parse(entries, false, columns, error);
}

std::string ColumnLetters(int column) {
  std::string letters;
  // Bijective base 26, built from the last letter. Column 27 gives n = 28, then 'B' from (28 - 1)
  // % 26 = 1; next n = 27 / 26 = 1 gives 'A', so the result is "AB". A negative column gives "".
  for (int n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

}  // namespace nvfiles
