#include "recordset.h"

namespace bankhost {
namespace {

constexpr std::string_view kCrLfToken = "<+Rx7Ytsc/>";
constexpr std::string_view kLfToken = "<+Nx7Ytsc/>";

std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// Line-break tokens are restored only in values that can hold them (the reader's rule).
std::string Unescape(std::string value) {
  if (value.find_first_of("sc/>") == std::string::npos) return value;
  ReplaceAll(value, kCrLfToken, "\r\n");
  ReplaceAll(value, kLfToken, "\n");
  return value;
}

std::string Escape(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r') {
      out += kCrLfToken;
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += kLfToken;
    } else {
      out += c;
    }
  }
  return out;
}

bool IsHeader(std::string_view line, std::string& name) {
  size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos || line[first] != '[') return false;
  size_t close = line.rfind(']');
  if (close == std::string_view::npos || close < first) return false;
  if (line.find_first_not_of(" \t\r", close + 1) != std::string_view::npos) return false;
  name = std::string(line.substr(first + 1, close - first - 1));
  return true;
}

bool IsSkipped(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return true;
  return line[first] == '#' || line[first] == ';';
}

}  // namespace

const std::string& Field(const Record& record, const std::string& field) {
  static const std::string empty;
  auto it = record.find(field);
  return it == record.end() ? empty : it->second;
}

Record RecordSet::ParseLine(std::string_view line) {
  Record record;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(" ;", start);
    std::string_view piece = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      std::string name = Trim(piece.substr(0, eq));
      if (!name.empty() && name[0] != ';' && name[0] != '#') record[name] = Unescape(Trim(piece.substr(eq + 1)));
    }
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return record;
}

bool RecordSet::Parse(std::string_view text) {
  sections_.clear();
  bool sawHeader = false;
  Records* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string name;
    if (IsHeader(line, name)) {
      current = &sections_[name];
      sawHeader = true;
    } else if (current != nullptr && !IsSkipped(line)) {
      Record record = ParseLine(line);
      if (!record.empty()) current->push_back(std::move(record));
    }
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return sawHeader;
}

const Records& RecordSet::Section(const std::string& section) const {
  static const Records empty;
  auto it = sections_.find(section);
  return it == sections_.end() ? empty : it->second;
}

std::string RecordSet::LineOf(const Record& record) {
  if (record.empty()) return " ;";
  std::string line;
  for (const auto& [name, value] : record) {
    line += name;
    line += '=';
    line += Escape(value);
    line += " ;";
  }
  return line;
}

std::string RecordSet::ToText() const {
  std::string text;
  for (const auto& [name, records] : sections_) {
    text += '[';
    text += name;
    text += "]\r\n";
    for (const Record& record : records) {
      text += LineOf(record);
      text += "\r\n";
    }
  }
  return text;
}

}  // namespace bankhost
