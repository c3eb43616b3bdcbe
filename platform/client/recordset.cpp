/*
 * Thin wrappers over NVIniPlus and RecordSetText: text is parsed into sections and written back,
 * and records are formatted with the field separator through RecordSetText's appender.
 */
#include "recordset.h"

#include "formats/recordsettext.h"

namespace recordset {

NVIniPlus Read(std::string_view text) {
  NVIniPlus sections;
  sections.FromText(text);
  return sections;
}

std::string Write(const NVIniPlus& sections) { return sections.ToText(); }

std::string Line(const NVProperty& record) {
  std::string out;
  RecordSetText::AppendRecord(out, record, RecordSetText::kFieldSeparator, true);
  return out;
}

// Unlike Line, each record is followed by the record separator, so an empty vector gives an empty
// string.
std::string Lines(const NVPropertyVector& records) {
  std::string out;
  for (const NVProperty& record : records) {
    RecordSetText::AppendRecord(out, record, RecordSetText::kFieldSeparator, true);
    out += RecordSetText::kRecordSeparator;
  }
  return out;
}

std::string Request(const std::string& section, const NVProperty& record) {
  NVIniPlus sections;
  sections[section].push_back(record);
  return Write(sections);
}

// A missing section and a present but empty one both give a default NVProperty.
NVProperty First(const NVIniPlus& sections, std::string_view section) {
  auto it = sections.find(section);
  if (it == sections.end() || it->second.empty()) return {};
  return it->second.front();
}

}  // namespace recordset
