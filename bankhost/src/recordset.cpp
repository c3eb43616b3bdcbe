/*
 * Bridges the bank's records and the NVIniPlus record-set text. Whole texts and single lines go
 * through the same reader: ParseLine wraps a line in a one-record section "[R]". RepeatedField and
 * FieldInLine scan the raw text themselves, splitting fields where a ';' follows a blank, to spot
 * a name given twice or to read one value without building a record.
 */
#include "recordset.h"

#include <unordered_set>

#include "formats/recordsettext.h"

namespace bankhost {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The repeated field of one record line, read as the record-set reader reads it.
std::string RepeatedInLine(std::string_view line) {
  std::unordered_set<std::string_view> names;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = start;
    while (end < line.size() && !(line[end] == ';' && end > start && line[end - 1] == ' ')) ++end;
    std::string_view field = line.substr(start, end - start);
    size_t equals = field.find('=');
    if (equals != std::string_view::npos) {
      std::string_view name = TrimBlanks(field.substr(0, equals));
      if (!names.insert(name).second) return std::string(name);
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

bool RecordSet::Parse(std::string_view text) {
  set_.FromText(text);
  return !set_.empty();
}

const Records& RecordSet::Section(const std::string& section) const {
  // A missing section answers with one shared empty list, so reading never creates a section,
  // unlike Mutable.
  static const Records empty;
  auto it = set_.find(section);
  return it == set_.end() ? empty : it->second;
}

std::string RecordSet::LineOf(const Record& record) {
  std::string line;
  RecordSetText::AppendRecord(line, record, RecordSetText::kFieldSeparator, true);
  return line;
}

Record RecordSet::ParseLine(std::string_view line) {
  NVIniPlus one;
  std::string text = "[R]\r\n";
  text += line;
  one.FromText(text);
  auto it = one.find("R");
  // An empty record when the reader finds none; of several records, only the first is returned.
  if (it == one.end() || it->second.empty()) return {};
  return it->second.front();
}

std::string RecordSet::RepeatedField(std::string_view text) {
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::string_view content = TrimBlanks(line);
    // Blank lines, comment lines and anything before the first section header are skipped; the
    // untrimmed line is then split.
    if (content.empty() || content.front() == '#' || content.front() == ';') continue;
    if (content.front() == '[') {
      inSection = true;
      continue;
    }
    if (!inSection) continue;
    std::string repeated = RepeatedInLine(line);
    if (!repeated.empty()) return repeated;
  }
  return {};
}

std::string_view RecordSet::FieldInLine(std::string_view line, std::string_view name) {
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(" ;", start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view field = line.substr(start, end - start);
    // The '=' right after the name keeps "AB" from matching a field "ABC=...": in "A=1 ;AB=2 ;"
    // the search skips the two separator characters and finds "2" in the second field.
    if (field.size() > name.size() && field.substr(0, name.size()) == name && field[name.size()] == '=') {
      return field.substr(name.size() + 1);
    }
    start = end + 2;
  }
  return {};
}

}  // namespace bankhost
