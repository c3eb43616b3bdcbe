/*
 * Compiles an HTML page template once into segments and fills them per record. Parse walks the
 * bytes, skips double-byte characters and head, title and style elements, and turns $NAME$ into
 * field segments, {NAME} into message text and <%VP%>…<%VP:END%> into nested blocks. Literal text
 * goes through fromTemplate, and adjacent text segments merge. Fill copies text as is, escapes
 * field values and repeats each block once per sub-record.
 */
#include "factoring/common/pages/htmltemplate.h"

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// ASCII-only and locale-free; bytes of 0x80 and above pass through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view lowerPrefix) {
  // Callers pass a position inside the text, so the subtraction cannot wrap.
  if (text.size() - at < lowerPrefix.size()) return false;
  for (std::size_t k = 0; k < lowerPrefix.size(); ++k)
    if (Lower(text[at + k]) != lowerPrefix[k]) return false;
  return true;
}

// When a head, title or style element opens at `at`, the position just after its end tag (or
// the end of the text when it is never closed); npos otherwise.
std::size_t RawElementEnd(std::string_view text, std::size_t at) {
  static constexpr std::pair<std::string_view, std::string_view> kRaw[] = {
      {"<head", "</head>"}, {"<title", "</title>"}, {"<style", "</style>"}};
  for (const auto& [open, close] : kRaw) {
    if (!StartsWithNoCase(text, at, open)) continue;
    std::size_t next = at + open.size();
    // "<header" or "<headline" are other elements.
    if (next < text.size() && text[next] != '>' && text[next] != '/' && text[next] != ' ' && text[next] != '\t' &&
        text[next] != '\r' && text[next] != '\n')
      continue;
    std::size_t end = FindTagNoCase(text, close, next);
    // An unclosed element swallows the rest of the text, e.g. "<style>x" with no end tag skips to
    // the end.
    return end == std::string_view::npos ? text.size() : end + close.size();
  }
  return std::string_view::npos;
}

// Lead-byte range shared by GBK and Big5.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

constexpr std::string_view kBlockOpen = "<%VP%>";
constexpr std::string_view kBlockClose = "<%VP:END%>";

}  // namespace

// Markers and tags start with '<', which is never a trail byte of GBK or Big5, so a plain
// search cannot land inside a double-byte character.
std::size_t FindTagNoCase(std::string_view text, std::string_view lowerNeedle, std::size_t from) {
  for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1))
    if (StartsWithNoCase(text, at, lowerNeedle)) return at;
  return std::string_view::npos;
}

void AppendPageValue(std::string& out, std::string_view value) {
  // kBlank is copied without escaping.
  if (value == THtmlTemplate::kBlank) {
    out += value;
    return;
  }
  // Unchanged runs are appended in one piece, e.g. "a<b\nc" becomes "a&lt;b<br>c".
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    std::string_view replacement;
    switch (value[i]) {
      case '&':
        replacement = "&amp;";
        break;
      case '<':
        replacement = "&lt;";
        break;
      case '>':
        replacement = "&gt;";
        break;
      case '"':
        replacement = "&quot;";
        break;
      case '\n':
        replacement = "<br>";
        break;
      default:
        continue;
    }
    out.append(value, start, i - start);
    out += replacement;
    start = i + 1;
  }
  out.append(value, start);
}

THtmlTemplate::THtmlTemplate(std::string_view text, const std::function<std::string(const std::string&)>& message,
                             const std::function<std::string(std::string_view)>& fromTemplate) {
  Parse(text, message, fromTemplate, segments_);
}

void THtmlTemplate::Parse(std::string_view text, const std::function<std::string(const std::string&)>& message,
                          const std::function<std::string(std::string_view)>& fromTemplate, std::vector<Segment>& out) {
  auto appendText = [&out](std::string converted) {
    if (converted.empty()) return;
    if (!out.empty() && out.back().kind == Segment::Text) {
      out.back().text += converted;
    } else {
      out.push_back({Segment::Text, std::move(converted), {}});
    }
  };
  // Raw elements and unmatched markers stay inside this pending range, so they reach the output
  // unchanged through fromTemplate.
  std::size_t pendingStart = 0;  // literal template text not yet taken over
  auto flush = [&](std::size_t upTo) {
    if (upTo > pendingStart) appendText(fromTemplate(text.substr(pendingStart, upTo - pendingStart)));
  };

  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (IsLeadByte(static_cast<unsigned char>(c))) {
      // Skips the trail byte as well, so a trail byte in the ASCII range is never read as a
      // marker.
      i += 2;
      continue;
    }
    if (c == '<') {
      if (text.compare(i, kBlockOpen.size(), kBlockOpen) == 0) {
        std::size_t close = text.find(kBlockClose, i + kBlockOpen.size());
        // Without a closing marker the opener stays ordinary text.
        if (close != std::string_view::npos) {
          flush(i);
          Segment block{Segment::Block, {}, {}};
          std::size_t contentStart = i + kBlockOpen.size();
          // The block's inner text is parsed recursively with the same callbacks, so its literal
          // text is converted too.
          Parse(text.substr(contentStart, close - contentStart), message, fromTemplate, block.block);
          out.push_back(std::move(block));
          i = pendingStart = close + kBlockClose.size();
          continue;
        }
      } else if (std::size_t end = RawElementEnd(text, i); end != std::string_view::npos) {
        // Skipped without flushing: markers inside head, title or style are never replaced.
        i = end;
        continue;
      }
      ++i;
      continue;
    }
    if (c == '$' || c == '{') {
      const char closing = c == '$' ? '$' : '}';
      std::size_t j = i + 1;
      while (j < n && IsNameChar(text[j])) ++j;
      // Needs at least one name character and the matching closer, e.g. "$AMT$" becomes field AMT,
      // while "$$" or "$ 5" stays text.
      if (j > i + 1 && j < n && text[j] == closing) {
        flush(i);
        std::string name(text.substr(i + 1, j - i - 1));
        if (c == '$') {
          out.push_back({Segment::Field, std::move(name), {}});
        } else {
          // Message text is added as-is, neither escaped nor passed through fromTemplate.
          appendText(message(name));
        }
        i = pendingStart = j + 1;
        continue;
      }
    }
    ++i;
  }
  // Takes over the literal text after the last marker.
  flush(n);
}

void THtmlTemplate::Fill(const NVProperty& record, const NVPropertyVector& subRecords, const TPageCharset& charset,
                         std::string& out) const {
  FillSegments(segments_, record, subRecords, charset, out);
}

void THtmlTemplate::FillSegments(const std::vector<Segment>& segments, const NVProperty& record,
                                 const NVPropertyVector& subRecords, const TPageCharset& charset, std::string& out) {
  // Sub-records get no sub-records of their own, so a block nested inside a block writes nothing.
  static const NVPropertyVector kNoSubRecords;
  for (const Segment& segment : segments) {
    switch (segment.kind) {
      case Segment::Text:
        out += segment.text;
        break;
      case Segment::Field:
        // Field values are converted only when the page charset differs from the module text.
        if (charset.ModuleTextAsIs()) {
          AppendPageValue(out, FieldOf(record, segment.text));
        } else {
          AppendPageValue(out, charset.FromModuleText(FieldOf(record, segment.text)));
        }
        break;
      case Segment::Block:
        // An empty subRecords omits the block entirely.
        for (const NVProperty& sub : subRecords) FillSegments(segment.block, sub, kNoSubRecords, charset, out);
        break;
    }
  }
}
