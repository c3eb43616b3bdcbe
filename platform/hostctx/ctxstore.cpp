/*
 * Converts stored context text to and from three shapes: INI sections of key=value pairs, sections
 * of raw lines, and single record lines of name=value fields each followed by " ;". Writing
 * replaces line breaks inside values with fixed tokens and reading restores them, so every value
 * stays on one line. Reading splits on LF, drops a CR before it and trims spaces; writers end INI
 * and section lines with CRLF. ContextStore::Get hands out the one store of the process.
 */
#include "ctxstore.h"

namespace nvctx {

namespace {

// These are the markers written in place of a CR or CRLF and of an LF inside a value.
const std::string kCrLfToken = "<+Rx7Ytsc/>";
const std::string kLfToken = "<+Nx7Ytsc/>";
const std::string kFieldSep = " ;";

// Only spaces are trimmed; tabs stay.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

// The search resumes after the inserted text, so a `to` that contains `from` cannot loop.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

bool IsHeader(const std::string& line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

bool IsComment(const std::string& line) { return line.empty() || line[0] == ';' || line[0] == '#'; }

// Lines of a text, LF-split, one CR before each LF dropped, trimmed of blanks.
std::vector<std::string> TrimmedLines(const std::string& text) {
  // Empty text gives one empty line, and text ending in LF gives an empty last line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(Trim(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// A function-local static, built on the first call and shared by every caller.
ContextStore& ContextStore::Get() {
  static ContextStore store;
  return store;
}

std::string EscapeBreaks(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone CR and a CR followed by LF both become kCrLfToken, so RestoreBreaks turns a lone CR
    // into CRLF.
    if (value[i] == '\r') {
      out += kCrLfToken;
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
    } else if (value[i] == '\n') {
      out += kLfToken;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::string RestoreBreaks(const std::string& value) {
  return ReplaceAll(ReplaceAll(value, kCrLfToken, "\r\n"), kLfToken, "\n");
}

std::map<std::string, std::string> ParseRecordLine(const std::string& line) {
  std::map<std::string, std::string> record;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(kFieldSep, start);
    std::string piece = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t eq = piece.find('=');
    // Pieces without '=' or starting with ';' or '#' are skipped, and a repeated name keeps its
    // last value. Example: "a=1 ;b=x ;" gives a="1", b="x" and an empty final piece.
    if (!piece.empty() && piece[0] != ';' && piece[0] != '#' && eq != std::string::npos)
      record[piece.substr(0, eq)] = RestoreBreaks(piece.substr(eq + 1));
    if (end == std::string::npos) break;
    start = end + kFieldSep.size();
  }
  return record;
}

std::string WriteRecordLine(const std::map<std::string, std::string>& record) {
  // An empty record still writes the separator alone, which parses back as an empty record.
  if (record.empty()) return kFieldSep;
  std::string line;
  for (const auto& [name, value] : record) line += name + "=" + EscapeBreaks(value) + kFieldSep;
  return line;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const auto& line : TrimmedLines(text))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

IniTable ParseIni(const std::string& text) {
  IniTable table;
  std::string section;
  bool inSection = false;
  for (const auto& line : TrimmedLines(text)) {
    if (IsComment(line)) continue;
    if (IsHeader(line)) {
      // Lines before the first header are ignored, a repeated header adds to the same section, and
      // names, keys and values are all trimmed.
      section = Trim(line.substr(1, line.size() - 2));
      inSection = true;
      // Indexing the table creates the section even when no pair follows it.
      table[section];
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    table[section].emplace_back(Trim(line.substr(0, eq)), RestoreBreaks(Trim(line.substr(eq + 1))));
  }
  return table;
}

std::string WriteIni(const IniTable& table) {
  std::string text;
  for (const auto& [name, pairs] : table) {
    text += "[" + name + "]\r\n";
    for (const auto& [key, value] : pairs) text += key + "=" + EscapeBreaks(value) + "\r\n";
  }
  return text;
}

RecordSet ParseRecordSet(const std::string& text) {
  RecordSet set;
  std::string section;
  bool inSection = false;
  for (const auto& line : TrimmedLines(text)) {
    if (IsComment(line)) continue;
    if (IsHeader(line)) {
      // Unlike ParseIni, this does not trim the section name.
      section = line.substr(1, line.size() - 2);
      inSection = true;
      set[section];
      continue;
    }
    if (inSection) set[section].push_back(line);
  }
  return set;
}

std::string WriteRecordSet(const RecordSet& set) {
  std::string text;
  for (const auto& [name, lines] : set) text += "[" + name + "]\r\n" + JoinLines(lines);
  return text;
}

std::map<std::string, std::map<std::string, std::string>> ParseSectionedRecord(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> ini;
  for (const auto& [name, pairs] : ParseIni(text)) {
    auto& record = ini[name];
    // A key repeated within a section keeps its last value.
    for (const auto& [key, value] : pairs) record[key] = value;
  }
  return ini;
}

std::string WriteSectionedRecord(const std::map<std::string, std::map<std::string, std::string>>& ini) {
  IniTable table;
  for (const auto& [name, record] : ini) table[name] = Pairs(record.begin(), record.end());
  return WriteIni(table);
}

}  // namespace nvctx
