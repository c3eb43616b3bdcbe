/*
 * Builds the bank backend named by a target text and holds helpers the backends share: link error
 * texts, reading one field from a record-set answer, and numeric settings from the environment.
 * MakeBackend picks the embedded or the HTTP factory by the target's prefix and otherwise fails
 * with NVBL001.
 */
#include "bankbackend.h"

#include <charconv>
#include <cstdlib>

#include "nvplatform/failuretext.h"

namespace nvbank {

std::unique_ptr<BankBackend> MakeHttpBackend(std::string_view target, std::string& error);
std::unique_ptr<BankBackend> MakeEmbeddedBackend(std::string_view dbPath, std::string& error);

std::unique_ptr<BankBackend> MakeBackend(std::string_view target, std::string& error) {
  if (target == "embedded") return MakeEmbeddedBackend({}, error);
  // "embedded:" is nine characters, so the rest is the store path; plain "embedded" passes an
  // empty path, which selects the default store.
  if (target.starts_with("embedded:")) return MakeEmbeddedBackend(target.substr(9), error);
  if (target.starts_with("http://") || target.starts_with("https://")) return MakeHttpBackend(target, error);
  error = LinkError("NVBL001", {target});
  return nullptr;
}

std::string LinkError(std::string_view code, std::initializer_list<std::string_view> details) {
  return nvplatform::FailureText(code, details);
}

std::string FindField(std::string_view text, std::string_view section, std::string_view field) {
  const std::string header = "[" + std::string(section) + "]";
  size_t at = text.find(header);
  while (at != std::string_view::npos && at != 0 && text[at - 1] != '\n') at = text.find(header, at + 1);
  if (at == std::string_view::npos) return {};
  const size_t lineStart = text.find('\n', at);
  if (lineStart == std::string_view::npos) return {};
  size_t lineEnd = text.find('\n', lineStart + 1);
  if (lineEnd == std::string_view::npos) lineEnd = text.size();
  // Only the line right after the header, the section's first record, is searched.
  std::string_view record = text.substr(lineStart + 1, lineEnd - lineStart - 1);
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  const std::string key = std::string(field) + "=";
  size_t begin = 0;
  while (begin < record.size()) {
    // Fields end at " ;": in "SESSID=abc ;USR=1", SESSID gives "abc".
    size_t end = record.find(" ;", begin);
    if (end == std::string_view::npos) end = record.size();
    std::string_view piece = record.substr(begin, end - begin);
    if (piece.starts_with(key)) return std::string(piece.substr(key.size()));
    begin = end + 2;
  }
  return {};
}

long EnvNumber(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  long parsed = 0;
  const char* end = value + std::char_traits<char>::length(value);
  auto [ptr, ec] = std::from_chars(value, end, parsed);
  // Trailing characters, overflow or a negative value return the fallback, so "12ms" and "-5" both
  // do.
  if (ec != std::errc() || ptr != end || parsed < 0) return fallback;
  return parsed;
}

}  // namespace nvbank
