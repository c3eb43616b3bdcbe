#pragma once
// The record-set text as the bank reads and writes it: named sections, each an ordered list of
// records, each record a byte-wise ordered map of field name to value. The text form is the one
// the client's channel writes: "[NAME]" header lines, one record per line, "NAME=value ;" fields,
// line breaks inside values carried as tokens.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bankhost {

using Record = std::map<std::string, std::string>;
using Records = std::vector<Record>;

class RecordSet {
 public:
  // Parses `text`; false when it holds no section header (not a record-set text).
  bool Parse(std::string_view text);
  std::string ToText() const;

  bool Has(const std::string& section) const { return sections_.count(section) != 0; }
  const Records& Section(const std::string& section) const;
  Records& Mutable(const std::string& section) { return sections_[section]; }
  void Add(const std::string& section, Record record) { sections_[section].push_back(std::move(record)); }
  const std::map<std::string, Records>& Sections() const { return sections_; }

  // One record as a record line without its line end ("A=1 ;B=2 ;"), and back.
  static std::string LineOf(const Record& record);
  static Record ParseLine(std::string_view line);

 private:
  std::map<std::string, Records> sections_;
};

// The value of `field` in `record`, or empty.
const std::string& Field(const Record& record, const std::string& field);

}  // namespace bankhost
