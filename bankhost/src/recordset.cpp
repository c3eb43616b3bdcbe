#include "recordset.h"

#include "recordsettext.h"

namespace bankhost {

bool RecordSet::Parse(std::string_view text) {
  set_.FromText(text);
  return !set_.empty();
}

const Records& RecordSet::Section(const std::string& section) const {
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
  if (it == one.end() || it->second.empty()) return {};
  return it->second.front();
}

}  // namespace bankhost
