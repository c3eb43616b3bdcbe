#pragma once
// The record-set text as the bank reads and writes it, over the module's own NVIniPlus reader
// and writer (formats/), so that bank and client agree byte for byte.
#include <string>
#include <string_view>

#include "formats/nviniplus.h"
#include "formats/nvproperty.h"

namespace bankhost {

using Record = NVProperty;
using Records = NVPropertyVector;

class RecordSet {
 public:
  // Parses `text`; false when it holds no section (not a record-set text).
  bool Parse(std::string_view text);
  std::string ToText() const { return set_.ToText(); }

  bool Has(const std::string& section) const { return set_.count(section) != 0; }
  const Records& Section(const std::string& section) const;
  Records& Mutable(const std::string& section) { return set_[section]; }
  void Add(const std::string& section, Record record) { set_[section].push_back(std::move(record)); }
  const NVIniPlus& Sections() const { return set_; }

  // One record as a record line without its line end ("A=1 ;B=2 ;"), and back.
  static std::string LineOf(const Record& record);
  static Record ParseLine(std::string_view line);
  // The first field name that a record line of `text` holds twice (the reader would keep the
  // later value); empty when none does. A value holding " ;" shows up this way, as it splits
  // into a second field that may override one set before it.
  static std::string RepeatedField(std::string_view text);
  // The raw value of field `name` in a record line as LineOf writes it (no line-break tokens
  // restored); empty when absent. For lookups inside the store that need no whole record.
  static std::string_view FieldInLine(std::string_view line, std::string_view name);

 private:
  NVIniPlus set_;
};

}  // namespace bankhost
