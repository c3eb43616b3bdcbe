/*
 * Reads and rewrites single values in the kPageSetupKey section of the INI registry file. IniValue
 * looks a value up in text and IniWithValue returns edited text; both split with Lines and match
 * headers and names through SectionOf, NameOf and Normal. WritePageSetup reads the whole file,
 * edits it in memory, writes a temporary file beside it and renames that over the original.
 */
#include "pagesetup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace nvprint {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// '/' becomes '\' and ASCII capitals become lower case, so "Software/ZVK" and "software\zvk"
// compare equal; other bytes stay as they are.
std::string Normal(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Splits on '\n' only, so a '\r' stays on its line. "a\n\nb" gives "a", "", "b"; a final newline
// adds no empty line, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The section a line opens (normalised), or nullopt when the line opens none.
std::optional<std::string> SectionOf(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return Normal(Trim(trimmed.substr(1, trimmed.size() - 2)));
}

// The value name of a "name=value" line (normalised), or nullopt.
std::optional<std::string> NameOf(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return Normal(Trim(line.substr(0, equals)));
}

}  // namespace

std::string RegistryPath() {
  std::string file = Env("NELVAR_REGISTRY_FILE");
  if (!file.empty()) return file;
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = Env("HOME") + "/.config";
  return config + "/ZVK/registry.ini";
}

std::optional<std::string> IniValue(const std::string& text, const std::string& key, const std::string& name) {
  const std::string section = Normal(key);
  const std::string wanted = Normal(name);
  bool inSection = false;
  for (const std::string& line : Lines(text)) {
    if (auto opened = SectionOf(line)) {
      // A later header with the same normalised name opens the section again, so duplicate
      // sections are all searched and the first matching name wins.
      inSection = *opened == section;
      continue;
    }
    if (inSection && NameOf(line) == wanted) return Trim(line.substr(line.find('=') + 1));
  }
  return std::nullopt;
}

std::string IniWithValue(const std::string& text, const std::string& key, const std::string& name,
                         const std::optional<std::string>& value) {
  const std::string section = Normal(key);
  const std::string wanted = Normal(name);
  std::vector<std::string> lines = Lines(text);
  const std::string entry = name + "=" + value.value_or("");
  // Only the first header naming the section is edited, and a later duplicate is left as it is.
  // `open` equals lines.size() when no header names the section.
  std::size_t open = 0;
  while (open < lines.size() && SectionOf(lines[open]) != section) ++open;
  if (open == lines.size()) {
    // Removing a value from a missing section returns the text unchanged.
    if (!value) return text;
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + key + "]");
    lines.push_back(entry);
  } else {
    std::size_t last = open;  // the section's last line that is not blank
    std::size_t i = open + 1;
    // Stops at the next header or at the first matching name. `last` passes over blank lines, so
    // "[S]", "a=1", "", "[T]" with b=2 inserts "b=2" at index 2, before the blank line.
    for (; i < lines.size() && !SectionOf(lines[i]); ++i) {
      if (NameOf(lines[i]) == wanted) break;
      if (!Trim(lines[i]).empty()) last = i;
    }
    const bool found = i < lines.size() && !SectionOf(lines[i]);
    if (found && value) lines[i] = entry;
    if (found && !value) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    if (!found && value) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), entry);
  }
  std::string out;
  // Every line, the last included, gets a '\n', so the result always ends in a newline.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::optional<std::string> ReadPageSetup(const std::string& name) {
  std::ifstream file(RegistryPath(), std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return IniValue(text, kPageSetupKey, name);
}

bool WritePageSetup(const std::string& name, const std::optional<std::string>& value, std::string& error) {
  // A CR or LF would put part of the value on a line of its own.
  if (value && value->find_first_of("\r\n") != std::string::npos) {
    error = "A page-setup value is one line of text";
    return false;
  }
  const std::filesystem::path path = RegistryPath();
  std::string text;
  // A missing file counts as empty text, so a first write creates the file.
  if (std::ifstream file(path, std::ios::binary); file)
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  // The process id in the name keeps two processes writing at once from using the same temporary
  // file.
  const std::filesystem::path temporary = path.string() + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << IniWithValue(text, kPageSetupKey, name, value);
    // Closing before the check makes a failed final flush count as a write failure.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ignored);
      error = "Cannot write the registry file " + path.string();
      return false;
    }
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, path, renamed);
  if (renamed) {
    std::filesystem::remove(temporary, ignored);
    error = "Cannot write the registry file " + path.string();
    return false;
  }
  return true;
}

}  // namespace nvprint
