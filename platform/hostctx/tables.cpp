// The parameter store of the host context library: TIni tables (300-312) and record-set
// tables (350-361) by name, each kept parsed and handed out as text.
#include "ctxapi.h"

using namespace nvctx;

namespace {

// A missing table throws, and the thrown text is the one the header gives for reading a missing
// table. Callers that must create the table use the store's operator[] instead.
IniTable& Table(const char* name) {
  auto& tables = ContextStore::Get().tables;
  auto it = tables.find(Text(name));
  if (it == tables.end()) throw CtxError("Table " + Text(name) + " not found");
  return it->second;
}

// A missing table still throws through Table. Only a missing section gives null, which the readers
// turn into an empty result.
const Pairs* Section(const char* table, const char* section) {
  IniTable& ini = Table(table);
  auto it = ini.find(Text(section));
  return it == ini.end() ? nullptr : &it->second;
}

// This mirrors Table for the record-set tables, which live in a separate map. A name can therefore
// hold a TIni table and a record-set table at the same time.
RecordSet& SetTable(const char* name) {
  auto& tables = ContextStore::Get().recordTables;
  auto it = tables.find(Text(name));
  if (it == tables.end()) throw CtxError("Table " + Text(name) + " not found");
  return it->second;
}

// A missing table throws, while a missing section gives null, as in Section.
const std::vector<std::string>* Rows(const char* table, const char* section) {
  RecordSet& set = SetTable(table);
  auto it = set.find(Text(section));
  return it == set.end() ? nullptr : &it->second;
}

std::string Names(const std::vector<std::string>& names) { return JoinLines(names); }

template <typename Map>
std::vector<std::string> KeysOf(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

}  // namespace

int nvctx_300(const char* table, char** text, char* err, int errLen) {
  // The stored table is parsed, so WriteIni regenerates the text. It need not match the text given
  // to 301 byte for byte.
  return Guard(err, errLen, [&] { *text = Hand(WriteIni(Table(table))); });
}
int nvctx_301(const char* table, const char* text, char* err, int errLen) {
  // The whole table is replaced, or created when the name is new.
  return Guard(err, errLen, [&] { ContextStore::Get().tables[Text(table)] = ParseIni(Text(text)); });
}
int nvctx_302(const char* table) {
  std::lock_guard lock(ContextStore::Get().Lock());
  return table != nullptr && ContextStore::Get().tables.count(table) ? 1 : 0;
}
int nvctx_303(const char* table, char* err, int errLen) {
  // Erasing an absent table does nothing and still succeeds.
  return Guard(err, errLen, [&] { ContextStore::Get().tables.erase(Text(table)); });
}
int nvctx_304(char** names, char* err, int errLen) {
  return Guard(err, errLen, [&] { *names = Hand(Names(KeysOf(ContextStore::Get().tables))); });
}
int nvctx_305(const char* table, char** sections, char* err, int errLen) {
  return Guard(err, errLen, [&] { *sections = Hand(Names(KeysOf(Table(table)))); });
}
int nvctx_306(const char* table, const char* section, char** line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    std::map<std::string, std::string> record;
    // The pairs are folded into a map in stored order, so the last of repeated keys wins. Pairs
    // a=1 then a=2 leave a mapped to 2.
    if (const Pairs* pairs = Section(table, section))
      for (const auto& [key, value] : *pairs) record[key] = value;
    *line = Hand(record.empty() ? std::string() : WriteRecordLine(record));
  });
}
int nvctx_307(const char* table, const char* section, const char* line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto record = ParseRecordLine(Text(line));
    // The record map holds each name once and in byte-wise order, so the section's pairs are
    // stored sorted and without repeats. Table and section are created when missing.
    ContextStore::Get().tables[Text(table)][Text(section)] = Pairs(record.begin(), record.end());
  });
}
int nvctx_308(const char* table, const char* section, const char* key, char** value, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    std::string found, wanted = Text(key);
    if (const Pairs* pairs = Section(table, section))
      for (const auto& [k, v] : *pairs)
        if (k == wanted) {
          found = v;
          break;
        }
    *value = Hand(found);
  });
}
int nvctx_309(const char* table, const char* section, const char* value, char** key, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    std::string found, wanted = Text(value);
    // This is a reverse lookup: the first pair in stored order whose value matches gives its key.
    if (const Pairs* pairs = Section(table, section))
      for (const auto& [k, v] : *pairs)
        if (v == wanted) {
          found = k;
          break;
        }
    *key = Hand(found);
  });
}
int nvctx_310(const char* table, const char* section, const char* key, const char* value, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    // operator[] creates the table and the section when missing, so 310 never fails for a missing
    // table.
    Pairs& pairs = ContextStore::Get().tables[Text(table)][Text(section)];
    // Only the first matching pair is replaced. With pairs a=1 and a=2, setting a to 9 gives a=9
    // and a=2.
    for (auto& [k, v] : pairs)
      if (k == key) {
        v = Text(value);
        return;
      }
    pairs.emplace_back(Text(key), Text(value));
  });
}
int nvctx_311(const char* table, const char* section, char** text, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    std::string lines;
    if (const Pairs* pairs = Section(table, section))
      for (const auto& [k, v] : *pairs) lines += k + "=" + EscapeBreaks(v) + "\r\n";
    *text = Hand(lines);
  });
}
int nvctx_312(const char* table, const char* section) {
  std::lock_guard lock(ContextStore::Get().Lock());
  auto& tables = ContextStore::Get().tables;
  // Null names are checked after the lock is taken. Either name being null counts as absent.
  if (table == nullptr || section == nullptr) return 0;
  auto it = tables.find(table);
  return it != tables.end() && it->second.count(section) ? 1 : 0;
}

int nvctx_350(const char* table, char** text, char* err, int errLen) {
  return Guard(err, errLen, [&] { *text = Hand(WriteRecordSet(SetTable(table))); });
}
int nvctx_351(const char* table, const char* text, char* err, int errLen) {
  // The whole record-set table is replaced, or created when the name is new.
  return Guard(err, errLen, [&] { ContextStore::Get().recordTables[Text(table)] = ParseRecordSet(Text(text)); });
}
int nvctx_352(const char* table) {
  std::lock_guard lock(ContextStore::Get().Lock());
  return table != nullptr && ContextStore::Get().recordTables.count(table) ? 1 : 0;
}
int nvctx_353(const char* table, char* err, int errLen) {
  return Guard(err, errLen, [&] { ContextStore::Get().recordTables.erase(Text(table)); });
}
int nvctx_354(const char* table, char** sections, char* err, int errLen) {
  return Guard(err, errLen, [&] { *sections = Hand(Names(KeysOf(SetTable(table)))); });
}
int nvctx_355(const char* table, const char* section, char** lines, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    const auto* rows = Rows(table, section);
    *lines = Hand(rows ? JoinLines(*rows) : std::string());
  });
}
int nvctx_356(const char* table, const char* section, const char* lines, char* err, int errLen) {
  return Guard(err, errLen,
               [&] { ContextStore::Get().recordTables[Text(table)][Text(section)] = SplitLines(Text(lines)); });
}
int nvctx_357(const char* table, const char* section, int* count, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    const auto* rows = Rows(table, section);
    *count = rows ? static_cast<int>(rows->size()) : 0;
  });
}
int nvctx_358(const char* table, const char* section, int index, char** line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    const auto* rows = Rows(table, section);
    // A missing section and an index out of range both fail here, whereas 359 answers with an
    // empty text.
    if (rows == nullptr || index < 0 || static_cast<size_t>(index) >= rows->size())
      throw CtxError("Record " + std::to_string(index) + " not found in " + Text(section));
    *line = Hand((*rows)[index]);
  });
}
int nvctx_359(const char* table, const char* section, int index, const char* field, char** value, char* err,
              int errLen) {
  return Guard(err, errLen, [&] {
    const auto* rows = Rows(table, section);
    std::string found;
    // An out-of-range index, a missing section or a missing field all give an empty text. Only a
    // missing table fails.
    if (rows != nullptr && index >= 0 && static_cast<size_t>(index) < rows->size()) {
      auto record = ParseRecordLine((*rows)[index]);
      auto it = record.find(Text(field));
      if (it != record.end()) found = it->second;
    }
    *value = Hand(found);
  });
}
int nvctx_360(const char* table, const char* section, const char* field, const char* value, char** line, char* err,
              int errLen) {
  return Guard(err, errLen, [&] {
    std::string found;
    if (const auto* rows = Rows(table, section))
      for (const auto& row : *rows) {
        // Each row is parsed in full to compare one field. The row is handed out as stored, not
        // rewritten.
        auto record = ParseRecordLine(row);
        auto it = record.find(Text(field));
        if (it != record.end() && it->second == Text(value)) {
          found = row;
          break;
        }
      }
    *line = Hand(found);
  });
}
#ifndef NVCTX_WITHOUT_361
int nvctx_361(const char* table, const char* section, const char* line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    // The line goes through a parse and a write, so the stored row has its fields in byte-wise
    // name order. Table and section are created when missing.
    ContextStore::Get().recordTables[Text(table)][Text(section)].push_back(
        WriteRecordLine(ParseRecordLine(Text(line))));
  });
}
#endif
