#pragma once
// A readable dump of a record set for tests and golden files: one line per section "[name]",
// then one line per record "  {name=value, ...}". Control bytes and backslashes are written as
// \r, \n, \t, \\ or \xNN; every other byte (GBK included) is written as it is.
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/nvproperty.h"

inline std::string DumpBytes(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\')
      out += "\\\\";
    else if (ch == '\r')
      out += "\\r";
    else if (ch == '\n')
      out += "\\n";
    else if (ch == '\t')
      out += "\\t";
    else if (byte < 0x20 || byte == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

inline std::string DumpRecord(const NVProperty& record) {
  std::string out = "{";
  for (const auto& [name, value] : record) {
    if (out.size() > 1) out += ", ";
    out += DumpBytes(name) + "=" + DumpBytes(value);
  }
  return out + "}";
}

inline std::string DumpSets(const NVMap<NVPropertyVector>& sections) {
  std::string out;
  for (const auto& [name, records] : sections) {
    out += "[" + DumpBytes(name) + "]\n";
    for (const NVProperty& record : records) out += "  " + DumpRecord(record) + "\n";
  }
  return out;
}
