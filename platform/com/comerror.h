#pragma once
// The communication library's failures as the module composes them through the message
// catalogue: the code, then each detail as a " ;" argument ("NVCO011 ;http://host ;Connection").
// A detail cannot split into further arguments or lines: " ;" inside it becomes "; " and a line
// break a space.
#include <initializer_list>
#include <string>
#include <string_view>

namespace nvcom {

inline std::string ComError(std::string_view code, std::initializer_list<std::string_view> details = {}) {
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

}  // namespace nvcom
