/*
 * Reads record-set text into sections of records and writes it back through the RecordSetText
 * helpers. FromText walks the text line by line: a header opens or replaces a section, and each
 * other non-comment line under a header becomes one record. Every record is built field by field
 * in one NVRecordBuilder, so records taken from it can share its stores.
 */
#include "formats/nviniplus.h"

#include <cstring>

#include "formats/nvrecordbuilder.h"
#include "formats/recordsettext.h"

using namespace RecordSetText;

namespace {

// Blank lines (spaces and tabs only) count as empty.
bool IsCommentOrEmpty(std::string_view line) {
  if (line.empty()) return true;
  // A line that does not start with a blank is decided by its first character alone; only lines
  // that start with a blank need the scan.
  if (line[0] != ' ' && line[0] != '\t') return line[0] == '#' || line[0] == ';';
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return true;
  return line[first] == '#' || line[first] == ';';
}

void AddField(NVRecordBuilder& builder, std::string_view field, bool lineHasToken, NVString& restored) {
  const std::size_t eq = field.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view name = TrimSpaces(field.substr(0, eq));
  const std::string_view value = TrimSpaces(field.substr(eq + 1));
  // The line-level check spares lines without any token the per-value check; `restored` is reused
  // across fields so its buffer is kept.
  if (!lineHasToken || !HasToken(value)) {
    builder.AddField(name, value);
    return;
  }
  restored.clear();
  AppendUnescaped(restored, value);
  builder.AddField(name, restored);
}

// A field ends at each ';' that directly follows a space.
NVProperty ParseHostRecord(NVRecordBuilder& builder, std::string_view line, NVString& restored) {
  const bool lineHasToken = HasToken(line);
  std::size_t start = 0;
  while (true) {
    const std::size_t hit = FindSeparator(line, kFieldSeparator, start);
    const std::size_t end = hit == std::string_view::npos ? line.size() : hit;
    AddField(builder, line.substr(start, end - start), lineHasToken, restored);
    if (hit == std::string_view::npos) return builder.TakeRecord();
    start = hit + kFieldSeparator.size();
  }
}

}  // namespace

void NVIniPlus::FromText(std::string_view text) {
  clear();
  NVRecordBuilder builder(text.size());
  NVString restored;
  NVPropertyVector* section = nullptr;
  std::size_t pos = 0;
  // The loop relies on NextLine moving pos past text.size() after the last line.
  while (pos <= text.size()) {
    const std::string_view line = NextLine(text, pos);
    std::string_view name;
    if (HeaderName(line, name)) {
      // Assigning an empty vector makes a repeated header replace the earlier section. The pointer
      // stays valid because later map inserts do not move existing nodes.
      section = &insert_or_assign(NVString(name), NVPropertyVector{}).first->second;
      continue;
    }
    // Lines before the first header have no section and are dropped.
    if (section == nullptr || IsCommentOrEmpty(line)) continue;
    section->push_back(ParseHostRecord(builder, line, restored));
  }
}

NVString NVIniPlus::ToText() const {
  NVString out;
  AppendSections(out, *this);
  return out;
}
