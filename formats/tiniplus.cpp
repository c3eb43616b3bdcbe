/*
 * Reads and writes record sets: named sections, each an ordered list of records, with one record
 * per line and fields joined by " ;". LoadStream can first turn line breaks inside values into
 * tokens with ReplaceRetChar. It then splits the text into lines, restores tokens in each line,
 * and feeds the fields through ParseRecordLine into an NVRecordBuilder, taking one record per
 * line. Access by section and index goes through SectionOf, which creates a missing section, so
 * GetField, GetProperty and GetSectionSize add an empty section for an unknown name. Writing
 * relies on the shared RecordSetText helpers.
 */
#include "formats/tiniplus.h"

#include <cstring>
#include <utility>

#include "formats/nvrecordbuilder.h"

using namespace RecordSetText;

namespace {

bool IsHeaderLine(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

bool IsSkippedLine(std::string_view line) { return line.empty() || line.front() == ';' || line.front() == '#'; }

// Splits a record line at the field separator " ;" and passes each field that counts to
// add(name, value), in one pass per field: names are short, so the '=' is found by a plain loop
// that also notices a separator before it; the value's end by memchr.
template <class AddField>
void ParseFieldLine(std::string_view text, AddField&& add) {
  // Each turn handles one field starting at start. The scan stops at the first '=' or at a ';'
  // preceded by a space, and a field without '=' is skipped whole. Example: "A=1 ; ;B=2" gives A
  // and B and drops the empty field between them; "A=1 ;" ends once start reaches the size.
  const std::size_t size = text.size();
  std::size_t start = 0;
  while (start <= size) {
    std::size_t eq = std::string_view::npos;
    std::size_t end = size;
    for (std::size_t i = start; i < size; ++i) {
      if (text[i] == '=') {
        eq = i;
        break;
      }
      // The test i > start keeps the space inside the current field, so a ';' that opens a field
      // is not taken for a separator.
      if (text[i] == ';' && i > start && text[i - 1] == ' ') {
        end = i - 1;
        break;
      }
    }
    if (eq != std::string_view::npos) {
      // The value may hold '=', so its end is found by searching only for the separator.
      const std::size_t hit = FindSeparator(text, kFieldSeparator, eq + 1);
      end = hit == std::string_view::npos ? size : hit;
      const char first = text[start];
      // A field with an empty name, such as "=x", is passed on, while a named field starting with
      // ';' or '#' is dropped as a comment.
      if (eq > start ? (first != ';' && first != '#') : true)
        add(text.substr(start, eq - start), text.substr(eq + 1, end - eq - 1));
    }
    if (end >= size) return;
    // end points at the separator's space, so start lands just after its ';'.
    start = end + kFieldSeparator.size();
  }
}

// The same for any separator (which must not be empty).
template <class AddField>
void ParseRecordLine(std::string_view text, std::string_view separator, AddField&& add) {
  if (separator == kFieldSeparator) {
    ParseFieldLine(text, add);
    return;
  }
  // Names and values are not trimmed. A piece that is empty, starts with ';' or '#', or has no '='
  // is skipped.
  std::size_t start = 0;
  while (true) {
    const std::size_t hit = text.find(separator, start);
    const std::size_t end = hit == std::string_view::npos ? text.size() : hit;
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty() && piece.front() != ';' && piece.front() != '#') {
      const std::size_t eq = piece.find('=');
      if (eq != std::string_view::npos) add(piece.substr(0, eq), piece.substr(eq + 1));
    }
    if (hit == std::string_view::npos) return;
    start = hit + separator.size();
  }
}

}  // namespace

TIniPlus::TIniPlus()
    : recordSeparator_(kRecordSeparator),
      fieldSeparator_(kFieldSeparator),
      crlfToken_(kCrLfToken),
      lfToken_(kLfToken) {}

TIniPlus::~TIniPlus() = default;

// Writes with the RecordSetText constants.
NVString TIniPlus::ToStream() const {
  NVString out;
  AppendSections(out, sections_);
  return out;
}

void TIniPlus::LoadStream(std::string_view text, bool escapeBreaks) {
  sections_.clear();
  NVString escaped;
  if (escapeBreaks) {
    // Breaks that do not end a header or record line become tokens, so a value spread over several
    // lines stays on one line. From here on, text views escaped, which must outlive the loop.
    escaped = ReplaceRetChar(text, crlfToken_, lfToken_);
    text = escaped;
  }
  // The builder is sized by the text, so a short text reserves little. Since AddField copies what
  // it is given, the unescaped buffer can be reused for the next line.
  NVRecordBuilder builder(text.size());
  auto addField = [&builder](std::string_view name, std::string_view value) { builder.AddField(name, value); };
  NVString unescaped;
  NVString current;
  NVPropertyVector collected;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::string_view line = TrimSpaces(NextLine(text, pos));
    // Tokens are restored for the whole line before it is split into fields.
    if (HasToken(line)) {
      unescaped.clear();
      AppendUnescaped(unescaped, line);
      line = unescaped;
    }
    if (IsSkippedLine(line)) continue;
    if (IsHeaderLine(line)) {
      if (!current.empty()) {
        // Assigning through operator[] replaces records stored earlier under the same name.
        sections_[current] = std::move(collected);
        collected.clear();
      }
      current.assign(line.substr(1, line.size() - 2));
      continue;
    }
    // Every remaining line yields one record, which is empty when no field was found.
    ParseRecordLine(line, fieldSeparator_, addField);
    collected.push_back(builder.TakeRecord());
  }
  if (!current.empty() && !collected.empty()) sections_[current] = std::move(collected);
}

NVPropertyVector& TIniPlus::SectionOf(std::string_view section) {
  auto it = sections_.find(section);
  if (it != sections_.end()) return it->second;
  return sections_.emplace(NVString(section), NVPropertyVector{}).first->second;
}

// Any index outside the records, negative ones included, appends a new record holding only this
// field.
void TIniPlus::PutField(std::string_view section, std::string_view field, std::string_view value, int index) {
  NVPropertyVector& records = SectionOf(section);
  if (index >= 0 && static_cast<std::size_t>(index) < records.size()) {
    SetField(records[index], field, value);
    return;
  }
  SetField(records.emplace_back(), field, value);
}

void TIniPlus::PutProperty(std::string_view section, const NVProperty& record, int index) {
  NVPropertyVector& records = SectionOf(section);
  if (index >= 0 && static_cast<std::size_t>(index) < records.size()) {
    records[index] = record;
    return;
  }
  // An out-of-range index, negative ones included, appends a copy of the record.
  records.push_back(record);
}

void TIniPlus::SetVecProperty(std::string_view section, const NVPropertyVector& records) {
  SectionOf(section) = records;
}

// Reading goes through SectionOf, so an unknown section is created empty.
NVString TIniPlus::GetField(std::string_view section, std::string_view field, int index) {
  const NVPropertyVector& records = SectionOf(section);
  if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return {};
  return NVString(FieldView(records[index], field));
}

// The indexed record's fields are merged into record: names already present take the stored
// values, and other fields of record stay. Reading a record into itself is skipped, so record is
// never written while ForEachField walks it.
void TIniPlus::GetProperty(NVProperty& record, std::string_view section, int index) {
  const NVPropertyVector& records = SectionOf(section);
  if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return;
  const NVProperty& source = records[index];
  if (&source == &record) return;
  source.ForEachField([&record](std::string_view name, std::string_view value) {
    record.insert_or_assign(NVString(name), NVString(value));
  });
}

int TIniPlus::GetSectionSize(std::string_view section) { return static_cast<int>(SectionOf(section).size()); }

bool TIniPlus::IsSectionExist(std::string_view section) const { return sections_.find(section) != sections_.end(); }

NVStringVector TIniPlus::ListSectionName() const {
  NVStringVector names;
  names.reserve(sections_.size());
  for (const auto& entry : sections_) names.push_back(entry.first);
  return names;
}

void TIniPlus::Add(const TIniPlus& other) {
  // std::vector does not allow inserting its own range into itself, so adding an object to itself
  // copies in place. count is fixed first so each section doubles once, and reserve keeps the
  // vector from reallocating while its own elements are copied.
  if (&other == this) {
    for (auto& [name, records] : sections_) {
      const std::size_t count = records.size();
      records.reserve(count * 2);
      for (std::size_t i = 0; i < count; ++i) records.push_back(records[i]);
    }
    return;
  }
  // Sections missing here are created, and the other object's records are appended after the
  // existing ones.
  for (const auto& [name, records] : other.sections_) {
    NVPropertyVector& mine = SectionOf(name);
    mine.insert(mine.end(), records.begin(), records.end());
  }
}

void TIniPlus::Clear() { sections_.clear(); }

NVString TIniPlus::ToString(const NVProperty& record, std::string_view separator, bool trailing) const {
  NVString out;
  AppendRecord(out, record, separator, trailing);
  return out;
}

NVString TIniPlus::ToString(const NVPropertyVector& records, std::string_view fieldSeparator,
                            std::string_view recordSeparator) const {
  NVString out;
  for (const NVProperty& record : records) {
    AppendRecord(out, record, fieldSeparator, true);
    out.append(recordSeparator);
  }
  return out;
}

// Always yields at least one piece: empty text gives one empty piece, and a trailing separator
// gives an empty last piece. Example: "a;b;" split at ";" gives "a", "b", "".
void TIniPlus::ParseString(std::string_view text, std::string_view separator, NVStringVector& pieces) {
  pieces.clear();
  if (separator.empty()) {
    pieces.emplace_back(text);
    return;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t hit = text.find(separator, start);
    if (hit == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, hit - start));
    start = hit + separator.size();
  }
  pieces.emplace_back(text.substr(start));
}

void TIniPlus::ParseString(std::string_view text, NVProperty& record, std::string_view separator) {
  // The result replaces the whole content of record. With an empty separator the text is one
  // field, kept only when it holds '=' and does not start with ';' or '#'.
  NVRecordBuilder builder(text.size());
  auto addField = [&builder](std::string_view name, std::string_view value) { builder.AddField(name, value); };
  if (separator.empty()) {
    const std::size_t eq = text.find('=');
    if (!text.empty() && text.front() != ';' && text.front() != '#' && eq != std::string_view::npos)
      addField(text.substr(0, eq), text.substr(eq + 1));
  } else {
    ParseRecordLine(text, separator, addField);
  }
  record = builder.TakeRecord();
}

NVString TIniPlus::ReplaceRetChar(std::string_view text, std::string_view crlfToken, std::string_view lfToken) {
  NVString out;
  // Reserves room for about one token per 16 bytes beyond the text itself.
  out.reserve(text.size() + text.size() / 16);
  const std::size_t n = text.size();
  // at returns NUL past the end, so a final break is never kept by the '[' test.
  auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
  auto endsRecord = [&](std::size_t i) { return i >= 2 && text[i - 2] == ' ' && text[i - 1] == ';'; };
  // remembered holds the last byte that is not a break and is not reset at breaks, so each break
  // of blank lines after a header still sees ']' and stays.
  char remembered = '\0';
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      remembered = c;
      out.push_back(c);
      continue;
    }
    const bool pairedCr = c == '\r' && at(i + 1) == '\n';
    const std::size_t width = pairedCr ? 2 : 1;
    // A break stays when it ends a header line, ends a record line (" ;" directly before it), or
    // leads to a header. Example: in "A=x\ny ;\r\n[S]" the LF after x becomes the LF token, while
    // the CR LF after the ';' stays.
    const bool keep = remembered == ']' || endsRecord(i) || at(i + width) == '[';
    if (keep) {
      out.append(text.substr(i, width));
    } else {
      // CR LF and a lone CR both become the CR LF token, and a lone LF becomes the LF token.
      out.append(c == '\r' ? crlfToken : lfToken);
    }
    // Skips the LF of a CR LF pair.
    i += width - 1;
  }
  return out;
}
