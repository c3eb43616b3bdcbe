/*
 * Reads and writes the flat key=value text through a map kept in byte-wise key order. Load reads a
 * whole file into a string and hands it to LoadFromStream, which splits it at LF, drops one CR
 * before each LF, skips empty and '#' lines and passes each remaining line to ParseLine. ParseLine
 * inserts only keys not yet present, so of duplicates the first wins, and a bad line empties the
 * map and stops the load. Save writes an optional comment line and then ToString. The positional
 * accessors walk the map in key order, so they take time linear in the position.
 */
#include "formats/tproperties.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Lets unique_ptr close the file on each early return in Load.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool TProperties::Save(const NVString& path, std::string_view comment) const {
  NVString text;
  if (!comment.empty()) {
    text.push_back('#');
    text.append(comment);
    text.append("\r\n");
  }
  text.append(ToString());
  std::FILE* raw = std::fopen(path.c_str(), "wb");
  if (raw == nullptr) return false;
  // fclose runs even when fwrite fell short, so the file is never left open; a failing close also
  // gives false, since buffered bytes may only reach the file then.
  const bool written = std::fwrite(text.data(), 1, text.size(), raw) == text.size();
  return std::fclose(raw) == 0 && written;
}

bool TProperties::Load(const NVString& path, bool create) {
  // "a+b" creates a missing file without truncating it; append mode only pins writes to the end,
  // so the reads below still start where fseek puts them.
  FilePtr file(std::fopen(path.c_str(), create ? "a+b" : "rb"));
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long length = std::ftell(file.get());
  if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  // An empty file gives an empty text, which LoadFromStream accepts: true with an empty map.
  NVString text(static_cast<std::size_t>(length), '\0');
  if (std::fread(text.data(), 1, text.size(), file.get()) != text.size()) return false;
  return LoadFromStream(std::string_view(text));
}

bool TProperties::LoadFromStream(const char* text, std::ptrdiff_t length) {
  // A null text reads as empty text, so the map is cleared and the result is true.
  if (text == nullptr) return LoadFromStream(std::string_view());
  if (length < 0) return LoadFromStream(std::string_view(text));
  return LoadFromStream(std::string_view(text, static_cast<std::size_t>(length)));
}

bool TProperties::LoadFromStream(std::string_view text) {
  map_.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const std::size_t end = lf ? static_cast<const char*>(lf) - text.data() : text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Example: "A=1\r\n\r\nB=2" gives the lines "A=1", "" and "B=2"; on the last line end equals
    // size, so pos passes size and the loop stops, and a final LF adds no empty line.
    pos = end + 1;
    // Only one CR before the LF is removed; a CR anywhere else stays in the line and makes
    // ParseLine fail.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (!ParseLine(line)) return false;
  }
  return true;
}

bool TProperties::ParseLine(std::string_view line) {
  const std::size_t eq = line.find('=');
  // The CR/LF test catches a lone CR left inside a line, as in "A=1\rB=2", and breaks passed by
  // callers of ParseLine directly.
  if (eq == std::string_view::npos || line.find_first_of("\r\n") != std::string_view::npos) {
    map_.clear();
    return false;
  }
  const std::string_view key = line.substr(0, eq);
  // The key may be empty: "=x" stores key "" with value "x".
  if (map_.find(key) == map_.end()) map_.emplace(NVString(key), NVString(line.substr(eq + 1)));
  return true;
}

NVString TProperties::ToString() const {
  NVString out;
  for (const auto& [key, value] : map_) {
    out.append(key);
    out.push_back('=');
    out.append(value);
    out.append("\r\n");
  }
  return out;
}

NVString TProperties::GetProperty(std::string_view key, std::string_view defaultValue) const {
  auto it = map_.find(key);
  return it == map_.end() ? NVString(defaultValue) : it->second;
}

NVString TProperties::operator[](std::string_view key) const { return GetProperty(key, {}); }

bool TProperties::AddProperty(std::string_view key, std::string_view value) {
  if (map_.find(key) != map_.end()) return false;
  map_.emplace(NVString(key), NVString(value));
  return true;
}

bool TProperties::RemoveProperty(std::string_view key) {
  auto it = map_.find(key);
  if (it == map_.end()) return false;
  map_.erase(it);
  return true;
}

bool TProperties::ModifyProperty(std::string_view key, std::string_view value) {
  auto it = map_.find(key);
  if (it == map_.end()) return false;
  it->second.assign(value);
  return true;
}

NVString TProperties::GetKey(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= map_.size()) return {};
  // std::next steps through the map, so the cost grows with index.
  return std::next(map_.begin(), index)->first;
}

NVString TProperties::GetProperty(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= map_.size()) return {};
  return std::next(map_.begin(), index)->second;
}

// A linear scan; since the map is in key order, the first match is the smallest key holding that
// value.
NVString TProperties::GetKey(std::string_view value) const {
  for (const auto& [key, entry] : map_)
    if (entry == value) return key;
  return {};
}

int TProperties::IndexOf(std::string_view key) const {
  auto it = map_.find(key);
  // The absent answer equals one past the last valid position, so it is never a valid index.
  if (it == map_.end()) return GetSize();
  return static_cast<int>(std::distance(map_.begin(), it));
}
