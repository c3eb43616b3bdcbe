/*
 * Reads and writes the sectioned key-value text and answers lookups on it. LoadFromStream works
 * line by line, collecting trimmed lines that AddSection splits at the first '=' without further
 * trimming. FromString instead cuts the text into blocks at header lines and hands each block to
 * ParseVecPair, which trims keys and values and restores line-break tokens. Writers and several
 * readers go through SectionOf, which creates missing sections. Within a section, pairs keep their
 * order and duplicates, and key and value lookups scan them linearly.
 */
#include "formats/tini.h"

#include <cstring>

#include "formats/recordsettext.h"

namespace {

// Only the first '=' splits, so any later ones stay in the value; for example, "a=b=c" gives ("a",
// "b=c").
NVPair SplitUntrimmed(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {NVString(line), NVString()};
  return {NVString(line.substr(0, eq)), NVString(line.substr(eq + 1))};
}

}  // namespace

void TIni::Clear() { sections_.clear(); }

void TIni::LoadFromStream(std::string_view text) {
  Clear();
  bool pending = false;
  NVString pendingName;
  NVStringVector collected;
  // A section is added only after a header was seen and at least one pair line followed it.
  // Because AddSection goes through SectionOf, a repeated header appends to the earlier pairs.
  auto flush = [&] {
    if (pending && !collected.empty()) AddSection(pendingName, collected);
    collected.clear();
  };
  std::size_t pos = 0;
  // After the last line, NextLine moves pos past the text's size, which ends the loop. Text ending
  // in LF yields one final empty line, which is skipped below.
  while (pos <= text.size()) {
    std::string_view line = RecordSetText::TrimSpaces(RecordSetText::NextLine(text, pos));
    // NextLine drops only a CR directly before LF, so a CR left at the end after trimming is
    // removed here, as in "abc\r \n" or a final "abc\r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      flush();
      pending = true;
      pendingName.assign(RecordSetText::TrimSpaces(line.substr(1, line.size() - 2)));
      continue;
    }
    // Pair lines before the first header are dropped because pending is still false.
    if (pending) collected.emplace_back(line);
  }
  flush();
}

void TIni::FromString(std::string_view text) {
  Clear();
  NVPairVector* section = nullptr;
  std::size_t blockStart = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t lineStart = pos;
    const std::string_view line = RecordSetText::NextLine(text, pos);
    std::string_view name;
    if (!RecordSetText::HeaderName(line, name)) continue;
    // The previous header's block runs from just after that header line to the start of this one.
    // It is parsed before the next insertion, so section is used only before sections_ changes
    // again.
    if (section != nullptr) ParseVecPair(text.substr(blockStart, lineStart - blockStart), *section);
    // insert_or_assign gives a repeated name an empty pair list, so only the last block of that
    // name survives.
    section = &sections_.insert_or_assign(NVString(name), NVPairVector{}).first->second;
    // After a header on the last line, pos lies beyond the text. Clamping keeps the later substr
    // in range, since a start past the size would throw.
    blockStart = pos > text.size() ? text.size() : pos;
  }
  // Lines before the first header are ignored because section is still null.
  if (section != nullptr) ParseVecPair(text.substr(blockStart), *section);
}

NVString TIni::ToString() const {
  NVString out;
  for (const auto& [name, pairs] : sections_) {
    out.push_back('[');
    out.append(name);
    out.append("]\r\n");
    // Keys and values are written exactly as stored, without tokens.
    for (const auto& [key, value] : pairs) {
      out.append(key);
      out.push_back('=');
      out.append(value);
      out.append("\r\n");
    }
  }
  return out;
}

NVPair TIni::ParsePairStr(std::string_view line) {
  const std::size_t eq = line.find('=');
  // Empty lines and lines without '=' give an empty pair, and ParseVecPair still appends it.
  if (line.empty() || eq == std::string_view::npos) return {};
  NVPair pair{NVString(RecordSetText::TrimSpaces(line.substr(0, eq))), NVString()};
  const std::string_view value = RecordSetText::TrimSpaces(line.substr(eq + 1));
  // MayHoldToken is the cheap gate: values holding none of its characters are assigned without the
  // token scan.
  if (RecordSetText::MayHoldToken(value)) {
    RecordSetText::AppendUnescaped(pair.second, value);
  } else {
    pair.second.assign(value);
  }
  return pair;
}

void TIni::ParseVecPair(std::string_view text, NVPairVector& pairs) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::string_view line = RecordSetText::NextLine(text, pos);
    if (line.empty()) continue;
    // A line of only spaces or tabs does not count as a comment. ParsePairStr finds no '=' in it,
    // so an empty pair is appended.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && (line[first] == '#' || line[first] == ';')) continue;
    pairs.push_back(ParsePairStr(line));
  }
}

void TIni::AddVecPair(NVPairVector& pairs, const NVStringVector& lines) {
  for (const NVString& line : lines) pairs.push_back(SplitUntrimmed(line));
}

NVPairVector& TIni::SectionOf(std::string_view section) {
  // Looks up by view first, so an NVString key is built only when the section is created.
  auto it = sections_.find(section);
  if (it != sections_.end()) return it->second;
  return sections_.emplace(NVString(section), NVPairVector{}).first->second;
}

void TIni::AddSection(std::string_view name, const NVStringVector& lines) { AddVecPair(SectionOf(name), lines); }

NVString TIni::GetProperty(std::string_view section, std::string_view key) const {
  // Here and in ContainsKey the first pair with the key wins, while GetSectionAsProperty keeps the
  // last.
  auto it = sections_.find(section);
  if (it == sections_.end()) return {};
  for (const auto& pair : it->second)
    if (pair.first == key) return pair.second;
  return {};
}

bool TIni::ContainsKey(std::string_view section, std::string_view key) const {
  auto it = sections_.find(section);
  if (it == sections_.end()) return false;
  for (const auto& pair : it->second)
    if (pair.first == key) return true;
  return false;
}

// Reverse lookup that returns the key of the first pair holding value. An empty result cannot tell
// a missing value from an empty key.
NVString TIni::GetKey(std::string_view section, std::string_view value) const {
  auto it = sections_.find(section);
  if (it == sections_.end()) return {};
  for (const auto& pair : it->second)
    if (pair.second == value) return pair.first;
  return {};
}

NVStringVector TIni::ListKey(std::string_view section) {
  NVStringVector keys;
  for (const auto& pair : SectionOf(section)) keys.push_back(pair.first);
  return keys;
}

NVPairVector TIni::GetSection(std::string_view section) { return SectionOf(section); }

NVProperty TIni::GetSectionAsProperty(std::string_view section) {
  NVProperty record;
  // Inserting with insert_or_assign in pair order is what makes the last duplicate win.
  for (const auto& [key, value] : SectionOf(section)) record.insert_or_assign(key, value);
  return record;
}

void TIni::AddProperty(std::string_view section, const NVProperty& record) {
  NVPairVector& pairs = SectionOf(section);
  for (const auto& entry : record) pairs.emplace_back(entry.first, entry.second);
}

void TIni::WriteProperty(std::string_view section, std::string_view key, std::string_view value) {
  NVPairVector& pairs = SectionOf(section);
  // Only the first pair of that key changes; later duplicates keep their values.
  for (auto& pair : pairs) {
    if (pair.first != key) continue;
    pair.second.assign(value);
    return;
  }
  pairs.emplace_back(NVString(key), NVString(value));
}

void TIni::WriteProperty(std::string_view section, const NVProperty& record) {
  auto it = sections_.find(section);
  // Erasing first and then calling AddProperty recreates the section, so an empty record leaves an
  // existing, empty section.
  if (it != sections_.end()) sections_.erase(it);
  AddProperty(section, record);
}

bool TIni::HasSection(std::string_view name) const { return sections_.find(name) != sections_.end(); }

NVStringVector TIni::ListSection() const {
  NVStringVector names;
  names.reserve(sections_.size());
  for (const auto& entry : sections_) names.push_back(entry.first);
  return names;
}

int TIni::GetSize() const { return static_cast<int>(sections_.size()); }

NVString TIni::GetSectionName(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= sections_.size()) return {};
  // Walks index steps from the start, so the cost grows with index.
  auto it = sections_.begin();
  std::advance(it, index);
  return it->first;
}

// A text made only of spaces gives an empty string in each of the three trims.
NVString TIni::TrimLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? NVString() : NVString(text.substr(first));
}

NVString TIni::TrimRight(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? NVString() : NVString(text.substr(0, last + 1));
}

NVString TIni::Trim(std::string_view text) { return NVString(RecordSetText::TrimSpaces(text)); }
