#pragma once
// The host context library's state: typed values by key, the parameter tables and the modules
// that the inter-module call reaches. One instance per process (ContextStore::Get()).
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nvplatform/hostctx.h"

namespace nvctx {

enum class Kind { Integer, Float, Text, Binary, Handle, Record, SectionedRecord, RecordList, RecordSet };

struct Value {
  Kind kind = Kind::Text;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;  // texts, binaries and the text forms of records and tables
  std::intptr_t handle = 0;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;
using IniTable = std::map<std::string, Pairs>;                      // TIni
using RecordSet = std::map<std::string, std::vector<std::string>>;  // TIniPlus: raw record lines

struct Module {
  NVCtxModuleHandler handler = nullptr;
  void* context = nullptr;
  void* library = nullptr;
};

class ContextStore {
 public:
  static ContextStore& Get();
  std::recursive_mutex& Lock() { return mutex_; }

  std::map<std::string, Value> values;
  std::map<std::string, IniTable> tables;
  std::map<std::string, RecordSet> recordTables;
  std::map<std::string, Module> modules;
  std::optional<std::string> failure;

 private:
  std::recursive_mutex mutex_;
};

// Record line: "NAME=value ;" per field in byte-wise name order, line breaks as tokens.
std::map<std::string, std::string> ParseRecordLine(const std::string& line);
std::string WriteRecordLine(const std::map<std::string, std::string>& record);
std::string EscapeBreaks(const std::string& value);
std::string RestoreBreaks(const std::string& value);
// Record lists as record lines each ended by CR LF (empty lines skipped).
std::vector<std::string> SplitLines(const std::string& text);
std::string JoinLines(const std::vector<std::string>& lines);
// TIni text: sections of key=value pairs, keys and values trimmed of blanks.
IniTable ParseIni(const std::string& text);
std::string WriteIni(const IniTable& table);
// TIniPlus text: sections of record lines.
RecordSet ParseRecordSet(const std::string& text);
std::string WriteRecordSet(const RecordSet& set);
// The sectioned-record form (section to one record) as TIni text and back.
std::map<std::string, std::map<std::string, std::string>> ParseSectionedRecord(const std::string& text);
std::string WriteSectionedRecord(const std::map<std::string, std::map<std::string, std::string>>& ini);

}  // namespace nvctx
