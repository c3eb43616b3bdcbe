#include "bankbackend.h"

#include <charconv>
#include <cstdlib>

namespace nvbank {

std::unique_ptr<BankBackend> MakeHttpBackend(std::string_view target, std::string& error);
std::unique_ptr<BankBackend> MakeEmbeddedBackend(std::string_view dbPath, std::string& error);

std::unique_ptr<BankBackend> MakeBackend(std::string_view target, std::string& error) {
  if (target == "embedded") return MakeEmbeddedBackend({}, error);
  if (target.starts_with("embedded:")) return MakeEmbeddedBackend(target.substr(9), error);
  if (target.starts_with("http://") || target.starts_with("https://")) return MakeHttpBackend(target, error);
  error = "NVBL001 unknown bank target: " + std::string(target);
  return nullptr;
}

std::string FindField(std::string_view text, std::string_view field) {
  const std::string key = std::string(field) + "=";
  size_t pos = 0;
  while ((pos = text.find(key, pos)) != std::string_view::npos) {
    const bool fieldStart = pos == 0 || text[pos - 1] == '\n' || text[pos - 1] == ';' || text[pos - 1] == ' ';
    if (!fieldStart) {
      pos += key.size();
      continue;
    }
    const size_t begin = pos + key.size();
    size_t end = text.find(" ;", begin);
    const size_t eol = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos || (eol != std::string_view::npos && eol < end)) end = eol;
    if (end == std::string_view::npos) end = text.size();
    return std::string(text.substr(begin, end - begin));
  }
  return {};
}

long EnvNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  long parsed = 0;
  const char* end = value + std::char_traits<char>::length(value);
  auto [ptr, ec] = std::from_chars(value, end, parsed);
  if (ec != std::errc() || ptr != end || parsed < 0) return fallback;
  return parsed;
}

}  // namespace nvbank
