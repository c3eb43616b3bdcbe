#include "nviniplus.h"

#include <cstring>

#include "recordsettext.h"

using namespace RecordSetText;

namespace {

// Blank lines (spaces and tabs only) count as empty.
bool IsCommentOrEmpty(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return true;
  return line[first] == '#' || line[first] == ';';
}

void AddField(NVProperty& record, std::string_view field, bool lineHasToken) {
  const std::size_t eq = field.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view name = TrimSpaces(field.substr(0, eq));
  const std::string_view value = TrimSpaces(field.substr(eq + 1));
  if (!lineHasToken || !HasToken(value)) {
    SetField(record, name, value);
    return;
  }
  NVString restored;
  AppendUnescaped(restored, value);
  SetField(record, name, restored);
}

// A field ends at each ';' that directly follows a space.
NVProperty ParseHostRecord(std::string_view line) {
  NVProperty record;
  const bool lineHasToken = HasToken(line);
  std::size_t start = 0;
  while (true) {
    const std::size_t hit = FindSeparator(line, kFieldSeparator, start);
    const std::size_t end = hit == std::string_view::npos ? line.size() : hit;
    AddField(record, line.substr(start, end - start), lineHasToken);
    if (hit == std::string_view::npos) return record;
    start = hit + kFieldSeparator.size();
  }
}

}  // namespace

void NVIniPlus::FromText(std::string_view text) {
  clear();
  NVPropertyVector* section = nullptr;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::string_view line = NextLine(text, pos);
    std::string_view name;
    if (HeaderName(line, name)) {
      section = &insert_or_assign(NVString(name), NVPropertyVector{}).first->second;
      continue;
    }
    if (section == nullptr || IsCommentOrEmpty(line)) continue;
    section->push_back(ParseHostRecord(line));
  }
}

NVString NVIniPlus::ToText() const {
  NVString out;
  AppendSections(out, *this);
  return out;
}
