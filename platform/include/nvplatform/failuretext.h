#pragma once
// A failure of a platform library as the module's message catalogue composes it: the code alone,
// or the code followed by each detail (an address, a reason) as a " ;" argument
// ("NVBL010 ;http://127.0.0.1:8470"), so that the user reads the catalogue's text in the
// interface language with the detail kept. A detail cannot split into further arguments or
// lines: " ;" inside it becomes "; " and a line break a space.
#include <initializer_list>
#include <string>
#include <string_view>

namespace nvplatform {

inline std::string FailureText(std::string_view code, std::initializer_list<std::string_view> details = {}) {
  std::string text(code);
  for (std::string_view detail : details) {
    std::string plain(detail);
    for (char& c : plain)
      if (c == '\r' || c == '\n') c = ' ';
    for (size_t at = plain.find(" ;"); at != std::string::npos; at = plain.find(" ;", at)) plain.replace(at, 2, "; ");
    text.append(" ;").append(plain);
  }
  return text;
}

}  // namespace nvplatform
