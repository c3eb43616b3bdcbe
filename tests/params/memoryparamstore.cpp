/*
 * Serves as an in-memory TParamStore that keeps plain TIni tables and TIniPlus record-set tables
 * in two separate maps, each keyed by table name. Each setter creates its table on first use
 * through map operator[] and loads the given text into it. Each getter goes through Ini or Plus,
 * which throw TException "Table <name> not found" for a name never set. A name set through one
 * family is not visible through the other. A table that exists but lacks the asked section answers
 * with an empty string rather than failing.
 */
#include "memoryparamstore.h"

#include "formats/recordsettext.h"
#include "formats/texception.h"

TIni& MemoryParamStore::Ini(const NVString& table) {
  auto it = inis_.find(table);
  if (it == inis_.end()) throw TException("Table " + table + " not found");
  return it->second;
}

TIniPlus& MemoryParamStore::Plus(const NVString& table) {
  auto it = pluses_.find(table);
  if (it == pluses_.end()) throw TException("Table " + table + " not found");
  return it->second;
}

NVString MemoryParamStore::GetTable(const NVString& table) { return Ini(table).ToString(); }

void MemoryParamStore::SetTable(const NVString& table, const NVString& text) { inis_[table].LoadFromStream(text); }

NVString MemoryParamStore::GetTableSection(const NVString& table, const NVString& section) {
  TIni& ini = Ini(table);
  // A missing section is not an error here, unlike a missing table, so callers get an empty text.
  if (!ini.HasSection(section)) return {};
  NVString line;
  // The whole section becomes one record line of key=value fields joined by the record separator.
  RecordSetText::AppendRecord(line, ini.GetSectionAsProperty(section), RecordSetText::kFieldSeparator, true);
  return line;
}

NVString MemoryParamStore::GetTableValue(const NVString& table, const NVString& section, const NVString& key) {
  return Ini(table).GetProperty(section, key);
}

NVString MemoryParamStore::GetTableKey(const NVString& table, const NVString& section, const NVString& value) {
  return Ini(table).GetKey(section, value);
}

NVString MemoryParamStore::GetRecordSetTable(const NVString& table) { return Plus(table).ToStream(); }

void MemoryParamStore::SetRecordSetTable(const NVString& table, const NVString& text) {
  pluses_[table].LoadStream(text);
}

NVString MemoryParamStore::GetRecordSetSection(const NVString& table, const NVString& section) {
  TIniPlus& plus = Plus(table);
  if (!plus.IsSectionExist(section)) return {};
  // The at() lookup cannot miss, because the section was checked to exist just above.
  return plus.ToString(plus.Sections().at(section));
}
