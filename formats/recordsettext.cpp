/*
 * Escapes and restores line breaks in values, writes records and sections in the record-set text
 * form, and supplies the small scanning helpers the readers share. AppendEscaped turns breaks into
 * tokens, and AppendUnescaped turns tokens back into breaks, so a lone CR comes back as CR LF.
 * AppendRecord escapes each value while names pass through unchanged, and AppendSections builds
 * whole sections on it. HasToken and AppendUnescaped both rely on TokenAt to recognise a token at
 * a '<' found by memchr.
 */
#include "formats/recordsettext.h"

#include <cstring>

namespace RecordSetText {

// Each run between breaks is copied with one append, and start marks the first byte not yet
// copied. Example: "a\r\nb\nc" gives a, the CR LF token, b, the LF token, c.
void AppendEscaped(NVString& out, std::string_view value) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c != '\r' && c != '\n') continue;
    out.append(value.data() + start, i - start);
    if (c == '\n') {
      out.append(kLfToken);
    } else {
      out.append(kCrLfToken);
      // A CR directly followed by LF is a single break, and skipping the LF keeps it from
      // producing a second token.
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
    }
    start = i + 1;
  }
  out.append(value.data() + start, value.size() - start);
}

// Both tokens begin "<+" and end "x7Ytsc/>"; they differ only in their third character.
static std::size_t TokenAt(std::string_view text, std::size_t pos, char& replacementKind) {
  // Callers pass pos at a '<'. Both tokens have the same length, so one size test covers both, and
  // the '+' test rejects most other '<' before any full comparison.
  const std::string_view rest = text.substr(pos);
  if (rest.size() < kCrLfToken.size() || rest[1] != '+') return 0;
  if (rest.substr(0, kCrLfToken.size()) == kCrLfToken) {
    replacementKind = 'R';
    return kCrLfToken.size();
  }
  if (rest.substr(0, kLfToken.size()) == kLfToken) {
    replacementKind = 'N';
    return kLfToken.size();
  }
  return 0;
}

void AppendUnescaped(NVString& out, std::string_view text) {
  std::size_t start = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // memchr jumps to the next '<'. A '<' that starts no token is passed by one byte and stays
    // inside the run copied later.
    const void* hit = std::memchr(text.data() + pos, '<', text.size() - pos);
    if (hit == nullptr) break;
    pos = static_cast<const char*>(hit) - text.data();
    char kind = 0;
    const std::size_t length = TokenAt(text, pos, kind);
    if (length == 0) {
      ++pos;
      continue;
    }
    out.append(text.data() + start, pos - start);
    out.append(kind == 'R' ? std::string_view("\r\n") : std::string_view("\n"));
    pos += length;
    start = pos;
  }
  out.append(text.data() + start, text.size() - start);
}

// The scan is the same as in AppendUnescaped, but it stops at the first token and copies nothing,
// so a caller can skip building a buffer for text that holds no token.
bool HasToken(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* hit = std::memchr(text.data() + pos, '<', text.size() - pos);
    if (hit == nullptr) return false;
    pos = static_cast<const char*>(hit) - text.data();
    char kind = 0;
    if (TokenAt(text, pos, kind) != 0) return true;
    ++pos;
  }
  return false;
}

// Both tokens end in "sc/>", so text holding none of these characters cannot hold a token. A hit
// only means the full scan is worth running.
bool MayHoldToken(std::string_view text) { return text.find_first_of("sc/>") != std::string_view::npos; }

void AppendRecord(NVString& out, const NVProperty& record, std::string_view separator, bool trailing) {
  if (record.empty()) {
    if (trailing) out.append(separator);
    return;
  }
  bool first = true;
  record.ForEachField([&](std::string_view name, std::string_view value) {
    if (!first) out.append(separator);
    first = false;
    // Names are appended as they are; only values are escaped.
    out.append(name);
    out.push_back('=');
    AppendEscaped(out, value);
  });
  if (trailing) out.append(separator);
}

void AppendSections(NVString& out, const NVMap<NVPropertyVector>& sections) {
  // A header is written even for a section without records, and a record without fields becomes a
  // line holding only the field separator.
  for (const auto& [name, records] : sections) {
    out.push_back('[');
    out.append(name);
    out.push_back(']');
    out.append(kRecordSeparator);
    for (const NVProperty& record : records) {
      AppendRecord(out, record, kFieldSeparator, true);
      out.append(kRecordSeparator);
    }
  }
}

void SetField(NVProperty& record, std::string_view name, std::string_view value) {
  // Fields usually arrive in key order, so the end is the right hint; a duplicate name keeps
  // its node and takes the later value.
  const std::size_t before = record.size();
  // emplace_hint at the end is cheap when the name sorts after every existing one. When the name
  // is already present, nothing is inserted and the size stays the same, so the existing value is
  // overwritten instead.
  auto it = record.emplace_hint(record.end(), std::piecewise_construct, std::forward_as_tuple(name),
                                std::forward_as_tuple(value));
  if (record.size() == before) it->second.assign(value);
}

// Other separators use a plain find. For " ;" the search for ';' starts at from + 1 so the space
// before it may still lie at from, and a ';' without a space before it is passed over. Example: in
// "A= ;B" from 2, the ';' at 3 has a space at 2, so 2 is returned and the value is empty.
std::size_t FindSeparator(std::string_view text, std::string_view separator, std::size_t from) {
  if (separator != kFieldSeparator) return text.find(separator, from);
  std::size_t pos = from + 1;
  while (pos < text.size()) {
    const void* hit = std::memchr(text.data() + pos, ';', text.size() - pos);
    if (hit == nullptr) return std::string_view::npos;
    pos = static_cast<const char*>(hit) - text.data();
    if (text[pos - 1] == ' ') return pos - 1;
    ++pos;
  }
  return std::string_view::npos;
}

}  // namespace RecordSetText
