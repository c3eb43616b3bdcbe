/*
 * Reads the first worksheet of an xlsx workbook held in memory and hands its rows to a sink. The
 * Archive looks up parts of the zip by name. Relationship files lead from the package to the
 * workbook part, and from the workbook to its first worksheet, its shared strings and its styles.
 * Shared strings are turned into GBK once and looked up by index. The styles give a list of flags
 * saying which cell formats show dates. SheetReader then walks <sheetData> with those tables and
 * the workbook's date system, building one Row per <row> element.
 */
#include "xlsxreader.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <vector>

#include "cellvalue.h"
#include "textcodec.h"
#include "workbookcell.h"

namespace nvfiles {

namespace {

// These are a worksheet's row and column limits; ReadReference and SheetReader::Read refuse
// anything beyond them.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// The parts of the workbook, read from the archive in memory.
class Archive {
 public:
  // The archive is discarded and never written back.
  ~Archive() {
    if (zip_ != nullptr) zip_discard(zip_);
  }

  // zip_source_buffer_create with freep 0 does not take over `bytes`, so the caller's data must
  // outlive the Archive. Once zip_open_from_source succeeds, the archive owns the source; it is
  // freed here only on failure.
  bool Open(std::string_view bytes, std::string& error) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    if (source != nullptr) zip_ = zip_open_from_source(source, ZIP_RDONLY, &ze);
    if (zip_ == nullptr) {
      if (source != nullptr) zip_source_free(source);
      error = std::string("not an xlsx workbook (") + zip_error_strerror(&ze) + ")";
    }
    zip_error_fini(&ze);
    return zip_ != nullptr;
  }

  // Names match case-insensitively (ZIP_FL_NOCASE), as they do in Read.
  bool Has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE) >= 0; }

  bool Read(const std::string& name, std::string& content, std::string& error) const {
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(zip_, index, 0, &stat) != 0) {
      error = "the workbook lacks its part " + name;
      return false;
    }
    // The directory size is checked only when it is present. The read loop applies the same limit
    // to the bytes actually inflated, stopping once content passes kMaxXlsxPartBytes, and the part
    // then counts as unreadable.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > kMaxXlsxPartBytes) {
      error = "the part " + name + " is too large";
      return false;
    }
    zip_file_t* file = zip_fopen_index(zip_, index, 0);
    if (file == nullptr) {
      error = "the part " + name + " cannot be opened (" + zip_strerror(zip_) + ")";
      return false;
    }
    content.clear();
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0 && content.size() <= kMaxXlsxPartBytes)
      content.append(buffer, static_cast<std::size_t>(n));
    // Success needs the end of the data (n == 0); a negative n is a read error.
    const bool ok = n == 0 && content.size() <= kMaxXlsxPartBytes;
    if (!ok) error = "the part " + name + " cannot be read (" + zip_file_strerror(file) + ")";
    zip_fclose(file);
    return ok;
  }

 private:
  zip_t* zip_ = nullptr;
};

// Element names compare without their namespace prefix ("x:row" is "row").
bool Is(const pugi::xml_node& node, const char* local) {
  const char* name = node.name();
  const char* colon = std::strchr(name, ':');
  return std::strcmp(colon != nullptr ? colon + 1 : name, local) == 0;
}

// Gives the first element child with this local name, or a null node. A null node passed in yields
// a null node, so calls chain, as in Child(Child(root, "sheets"), "sheet").
pugi::xml_node Child(const pugi::xml_node& node, const char* local) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && Is(child, local)) return child;
  return {};
}

// Matches attributes by local name, so "r:id" is found as "id". A missing attribute gives ""
// rather than null, which ToInt and the string comparisons rely on.
const char* Attribute(const pugi::xml_node& node, const char* local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char* colon = std::strchr(name, ':');
    if (std::strcmp(colon != nullptr ? colon + 1 : name, local) == 0) return a.value();
  }
  return "";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends text with the workbook's escapes of characters XML cannot carry undone: "_x000D_" is
// a CR, "_x005F_" the '_' that begins a literal "_x....".
void AppendUnescaped(std::string& text, std::string_view escaped) {
  // An escape is exactly seven characters, "_xHHHH_"; when fewer remain, the rest is copied as it
  // is.
  for (std::size_t i = 0; i < escaped.size();) {
    const std::size_t at = escaped.find("_x", i);
    if (at == std::string_view::npos || at + 7 > escaped.size()) {
      text.append(escaped.substr(i));
      return;
    }
    text.append(escaped.substr(i, at - i));
    unsigned code = 0;
    // Example: "_x00E9_" gives code 0xE9, which is below 0x800 and becomes the two UTF-8 bytes C3
    // A9; "_x000D_" gives 13, a single byte.
    bool hex = escaped[at + 6] == '_';
    for (std::size_t k = at + 2; hex && k < at + 6; ++k) {
      hex = HexDigit(escaped[k]) >= 0;
      code = code * 16 + (hex ? HexDigit(escaped[k]) : 0);
    }
    // A non-hex escape or a surrogate code is kept literally: "_x" is copied and scanning resumes
    // right after it, so the characters that follow are still checked.
    if (!hex || (code >= 0xD800 && code <= 0xDFFF)) {
      text.append("_x");
      i = at + 2;
      continue;
    }
    if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xE0 | (code >> 12)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    i = at + 7;
  }
}

// The text of a string item (<si> or <is>): its <t> pieces, without phonetic runs (<rPh>).
void AppendItemText(const pugi::xml_node& node, std::string& text) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || Is(child, "rPh")) continue;
    if (Is(child, "t")) {
      AppendUnescaped(text, child.child_value());
    } else {
      // Other elements, such as rich-text runs <r>, are descended into, so their <t> pieces join
      // in document order.
      AppendItemText(child, text);
    }
  }
}

bool LoadXml(const Archive& archive, const std::string& part, std::string& content, pugi::xml_document& doc,
             std::string& error) {
  if (!archive.Read(part, content, error)) return false;
  // load_buffer_inplace parses inside `content`, so that string must outlive `doc`; callers keep
  // each pair side by side for this reason.
  const pugi::xml_parse_result parsed = doc.load_buffer_inplace(content.data(), content.size());
  if (!parsed) error = "the part " + part + " is not well-formed XML (" + parsed.description() + ")";
  return static_cast<bool>(parsed);
}

struct Relationship {
  std::string type;
  std::string target;  // resolved to a part name
};

// "xl/worksheets/../x.xml" -> "xl/x.xml"; a target beginning with '/' is absolute.
std::string ResolvePart(const std::string& baseDir, const std::string& target) {
  // Example: base "xl/" and target "worksheets/../x.xml" join to "xl/worksheets/../x.xml"; the
  // ".." pops "worksheets", giving "xl/x.xml". A ".." with nothing left to pop is dropped.
  const std::string joined = target.starts_with('/') ? target.substr(1) : baseDir + target;
  std::vector<std::string> segments;
  for (std::size_t start = 0; start <= joined.size();) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string segment = joined.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string part;
  for (const std::string& segment : segments) part += (part.empty() ? "" : "/") + segment;
  return part;
}

// Returns the directory with its trailing slash: "xl/workbook.xml" gives "xl/", and a name without
// a slash gives "".
std::string DirectoryOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// The relationships of `part` by id (empty when it has none).
std::vector<std::pair<std::string, Relationship>> ReadRelationships(const Archive& archive, const std::string& part,
                                                                    std::string& error, bool& ok) {
  std::vector<std::pair<std::string, Relationship>> relationships;
  const std::string dir = DirectoryOf(part);
  // For the package itself, part "" gives "_rels/.rels"; for "xl/workbook.xml" it gives
  // "xl/_rels/workbook.xml.rels".
  const std::string relsPart = dir + "_rels/" + part.substr(dir.size()) + ".rels";
  ok = true;
  // A missing relationships part is not an error: ok stays true and the list is empty.
  if (!archive.Has(relsPart)) return relationships;
  std::string content;
  pugi::xml_document doc;
  if (!LoadXml(archive, relsPart, content, doc, error)) {
    ok = false;
    return relationships;
  }
  for (pugi::xml_node rel = doc.document_element().first_child(); rel; rel = rel.next_sibling()) {
    if (rel.type() != pugi::node_element || !Is(rel, "Relationship")) continue;
    // External targets are not parts of the archive, so they are skipped.
    if (std::strcmp(Attribute(rel, "TargetMode"), "External") == 0) continue;
    relationships.push_back(
        {Attribute(rel, "Id"), {Attribute(rel, "Type"), ResolvePart(dir, Attribute(rel, "Target"))}});
  }
  return relationships;
}

bool TypeEndsWith(const std::string& type, std::string_view suffix) { return type.ends_with(suffix); }

// Built-in number formats that show a date (time-only formats are not dates).
bool IsBuiltInDateFormat(int id) {
  return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// A custom format shows a date when, outside quoted text, escapes and [...] sections, it holds
// a year or day code ('m' alone could be minutes).
bool IsDateFormatCode(std::string_view code) {
  // Example: "yyyy-mm-dd" counts as a date at its first 'y'. "[h]:mm" does not, because the
  // bracketed section is skipped and 'h' and 'm' never count. "\"day\" 0" does not either, because
  // quoted text is skipped.
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      i = code.find('"', i + 1);
      if (i == std::string_view::npos) return false;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The character after a backslash, '_' or '*' is skipped, so it never counts as a date code.
      ++i;
    } else if (c == '[') {
      i = code.find(']', i + 1);
      if (i == std::string_view::npos) return false;
    } else if (c == 'y' || c == 'Y' || c == 'd' || c == 'D') {
      return true;
    }
  }
  return false;
}

// Accepts only plain decimal digits; empty text, a sign or any other character gives `fallback`.
int ToInt(const char* text, int fallback) {
  if (*text == '\0') return fallback;
  long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // Checking the value against 100000000 before each new digit keeps the result below about
    // 10^9, inside int. Example: "123456789" is accepted, while "1234567890" returns fallback at
    // its last digit.
    if (*p < '0' || *p > '9' || value > 100000000) return fallback;
    value = value * 10 + (*p - '0');
  }
  return static_cast<int>(value);
}

// Which cell formats (<xf> of cellXfs, by index) show dates.
std::vector<bool> ReadDateStyles(const Archive& archive, const std::string& part, std::string& error, bool& ok) {
  std::vector<bool> dateStyles;
  std::string content;
  pugi::xml_document doc;
  ok = LoadXml(archive, part, content, doc, error);
  if (!ok) return dateStyles;
  const pugi::xml_node sheet = doc.document_element();
  std::vector<std::pair<int, bool>> customFormats;
  // Custom formats are kept as (id, shows a date) pairs; an id that is not all digits becomes -1
  // and matches no xf.
  for (pugi::xml_node fmt = Child(Child(sheet, "numFmts"), "numFmt"); fmt; fmt = fmt.next_sibling()) {
    if (fmt.type() == pugi::node_element && Is(fmt, "numFmt"))
      customFormats.push_back({ToInt(Attribute(fmt, "numFmtId"), -1), IsDateFormatCode(Attribute(fmt, "formatCode"))});
  }
  // Each <xf>'s position in cellXfs is the style index a cell's "s" attribute names, so the flags
  // are pushed in that order.
  for (pugi::xml_node xf = Child(Child(sheet, "cellXfs"), "xf"); xf; xf = xf.next_sibling()) {
    if (xf.type() != pugi::node_element || !Is(xf, "xf")) continue;
    // A missing numFmtId gives 0, which is not a date format.
    const int id = ToInt(Attribute(xf, "numFmtId"), 0);
    bool date = IsBuiltInDateFormat(id);
    // A custom format with the same id overrides the built-in meaning, and the last match wins.
    for (const auto& [customId, customDate] : customFormats)
      if (customId == id) date = customDate;
    dateStyles.push_back(date);
  }
  return dateStyles;
}

// convertible is false when the UTF-8 text could not be converted, and cells that use the string
// are then marked Unconvertible.
struct SharedString {
  std::string text;  // GBK
  bool convertible = true;
};

std::vector<SharedString> ReadSharedStrings(const Archive& archive, const std::string& part, std::string& error,
                                            bool& ok) {
  std::vector<SharedString> strings;
  std::string content;
  pugi::xml_document doc;
  ok = LoadXml(archive, part, content, doc, error);
  if (!ok) return strings;
  Utf8ToGbk toGbk;
  std::string utf8;
  // Strings keep their <si> order, because cells refer to them by position.
  for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling()) {
    if (si.type() != pugi::node_element || !Is(si, "si")) continue;
    utf8.clear();
    AppendItemText(si, utf8);
    SharedString& s = strings.emplace_back();
    s.convertible = toGbk.Convert(utf8, s.text);
  }
  return strings;
}

// Column and row of a reference like "AB12"; false when it is not one inside the sheet's limits.
bool ReadReference(const char* ref, int& column, int& row) {
  // Example: in "AB12", A gives 1 and B gives 1*26+2 = 28, so the column is 27 (zero-based) and
  // the row 12. "XFD" reaches 24*676+6*26+4 = 16384, the last allowed column.
  int c = 0;
  const char* p = ref;
  // Only upper-case letters count; a reference that starts with anything else fails at p == ref.
  for (; *p >= 'A' && *p <= 'Z'; ++p) {
    c = c * 26 + (*p - 'A' + 1);
    if (c > kMaxColumns) return false;
  }
  if (p == ref) return false;
  const int r = ToInt(p, -1);
  if (r < 1 || r > kMaxRows) return false;
  column = c - 1;
  row = r;
  return true;
}

// Turns <sheetData> into Rows using the shared strings, the date flags and the date system read
// beforehand; the single converter toGbk_ serves every text cell.
class SheetReader {
 public:
  SheetReader(std::vector<SharedString> strings, std::vector<bool> dateStyles, bool date1904)
      : strings_(std::move(strings)), dateStyles_(std::move(dateStyles)), date1904_(date1904) {}

  bool Read(const pugi::xml_node& sheetData, const RowSink& sink, std::string& error) {
    int lastRow = 0;
    Row row;
    for (pugi::xml_node r = sheetData.first_child(); r; r = r.next_sibling()) {
      if (r.type() != pugi::node_element || !Is(r, "row")) continue;
      // A row without "r" follows the previous one. Rows go to the sink in document order,
      // including rows that end up with no cells.
      row.number = ToInt(Attribute(r, "r"), lastRow + 1);
      if (row.number < 1 || row.number > kMaxRows) {
        error = "a row lies outside the sheet";
        return false;
      }
      lastRow = row.number;
      row.cells.clear();
      int lastColumn = -1;
      for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !Is(c, "c")) continue;
        // A cell without "r" takes the column after the previous cell. With a reference, only its
        // column is used; the row stays that of the <row> element.
        int column = lastColumn + 1;
        int refRow = row.number;
        const char* ref = Attribute(c, "r");
        if (*ref != '\0' && !ReadReference(ref, column, refRow)) {
          error = "a cell reference is malformed or lies outside the sheet";
          return false;
        }
        // This check is needed for cells without a reference, whose counted-on column can reach
        // kMaxColumns.
        if (column >= kMaxColumns) {
          error = "a cell lies outside the sheet";
          return false;
        }
        lastColumn = column;
        Cell cell;
        cell.column = column;
        if (!ReadCell(c, cell, error)) return false;
        // Cells that end with empty text, such as an empty value, are left out of the row.
        if (!cell.text.empty()) row.cells.push_back(std::move(cell));
      }
      // Cell references may come out of order; a stable sort keeps cells in the same column in
      // document order.
      std::stable_sort(row.cells.begin(), row.cells.end(),
                       [](const Cell& a, const Cell& b) { return a.column < b.column; });
      sink(row);
    }
    return true;
  }

 private:
  bool ReadCell(const pugi::xml_node& c, Cell& cell, std::string& error) {
    // A missing "t" gives "" and falls through to ReadNumber, as "n" does.
    const std::string_view type = Attribute(c, "t");
    const char* value = Child(c, "v").child_value();
    if (type == "s") {
      const int index = ToInt(value, -1);
      // An empty <v> leaves the cell empty, so Read drops it.
      if (*value == '\0') return true;
      if (index < 0 || static_cast<std::size_t>(index) >= strings_.size()) {
        error = "a cell names a shared string that does not exist";
        return false;
      }
      cell.text = strings_[index].text;
      if (!strings_[index].convertible) cell.type = CellType::Unconvertible;
      return true;
    }
    if (type == "inlineStr") {
      std::string utf8;
      AppendItemText(Child(c, "is"), utf8);
      SetText(cell, utf8);
    } else if (type == "str") {
      std::string utf8;
      AppendUnescaped(utf8, value);
      SetText(cell, utf8);
    } else if (type == "b") {
      // Any non-empty value other than "0" reads as TRUE; an empty value leaves the text empty and
      // the cell is dropped.
      if (*value != '\0') cell.text = std::strcmp(value, "0") == 0 ? "FALSE" : "TRUE";
      cell.type = CellType::Boolean;
    } else if (type == "e") {
      SetText(cell, value);
      cell.type = CellType::Error;
    } else if (type == "d") {
      SetWorkbookDate(toGbk_, value, cell);
    } else {
      ReadNumber(c, value, cell);
    }
    return true;
  }

  void ReadNumber(const pugi::xml_node& c, const char* value, Cell& cell) {
    cell.text = value;
    cell.type = CellType::Number;
    // A missing "s" means style 0; an index past the flags read, or having no styles part at all,
    // means not a date.
    const int style = ToInt(Attribute(c, "s"), 0);
    const bool dateStyle = style >= 0 && static_cast<std::size_t>(style) < dateStyles_.size() && dateStyles_[style];
    std::string date;
    // When SerialDate refuses the value, the cell keeps its stored text as a Number.
    if (dateStyle && SerialDate(value, date1904_, date)) {
      cell.text = date;
      cell.type = CellType::Date;
    }
  }

  void SetText(Cell& cell, std::string_view utf8) { SetWorkbookText(toGbk_, utf8, cell); }

  std::vector<SharedString> strings_;
  std::vector<bool> dateStyles_;
  bool date1904_;
  Utf8ToGbk toGbk_;
};

// Returns the first relationship whose type ends with the suffix, or null.
const Relationship* FindByType(const std::vector<std::pair<std::string, Relationship>>& rels, std::string_view suffix) {
  for (const auto& [id, rel] : rels)
    if (TypeEndsWith(rel.type, suffix)) return &rel;
  return nullptr;
}

}  // namespace

bool ReadXlsx(std::string_view bytes, const RowSink& sink, std::string& error) {
  Archive archive;
  if (!archive.Open(bytes, error)) return false;
  bool ok = true;
  const auto packageRels = ReadRelationships(archive, "", error, ok);
  if (!ok) return false;
  const Relationship* office = FindByType(packageRels, "/officeDocument");
  const std::string workbookPart = office != nullptr ? office->target : "xl/workbook.xml";

  std::string workbookXml;
  pugi::xml_document workbook;
  if (!LoadXml(archive, workbookPart, workbookXml, workbook, error)) return false;
  const pugi::xml_node root = workbook.document_element();
  const std::string_view date1904Flag = Attribute(Child(root, "workbookPr"), "date1904");
  // Either "1" or "true" selects the 1904 date system; anything else, including no attribute,
  // means 1900.
  const bool date1904 = date1904Flag == "1" || date1904Flag == "true";

  const auto rels = ReadRelationships(archive, workbookPart, error, ok);
  if (!ok) return false;
  std::string sheetPart;
  // The loop stops at the first <sheet> whose id names a worksheet relationship; Attribute finds
  // "r:id" as "id".
  for (pugi::xml_node sheet = Child(Child(root, "sheets"), "sheet"); sheet && sheetPart.empty();
       sheet = sheet.next_sibling()) {
    if (sheet.type() != pugi::node_element || !Is(sheet, "sheet")) continue;
    for (const auto& [id, rel] : rels)
      if (id == Attribute(sheet, "id") && TypeEndsWith(rel.type, "/worksheet")) sheetPart = rel.target;
  }
  if (sheetPart.empty()) {
    error = "the workbook has no worksheet";
    return false;
  }

  std::vector<SharedString> strings;
  // Shared strings and styles are optional. Without shared strings, any "s" cell fails its index
  // check; without styles, no number reads as a date.
  if (const Relationship* shared = FindByType(rels, "/sharedStrings")) {
    strings = ReadSharedStrings(archive, shared->target, error, ok);
    if (!ok) return false;
  }
  std::vector<bool> dateStyles;
  if (const Relationship* styles = FindByType(rels, "/styles")) {
    dateStyles = ReadDateStyles(archive, styles->target, error, ok);
    if (!ok) return false;
  }

  std::string sheetXml;
  pugi::xml_document sheet;
  // sheetXml holds the text parsed in place and must live until reader.Read returns.
  if (!LoadXml(archive, sheetPart, sheetXml, sheet, error)) return false;
  SheetReader reader(std::move(strings), std::move(dateStyles), date1904);
  return reader.Read(Child(sheet.document_element(), "sheetData"), sink, error);
}

}  // namespace nvfiles
