/*
 * Registers window factories by command number in a map, where adding an existing number replaces
 * its entry, and serves them from one function-local static table.
 */
#include "shell/commandtable.h"

bool TCommandArgs::FirstDataRecord(NVProperty& record) const {
  // A missing or empty data section gives false before any read, so the record keeps its previous
  // contents.
  if (!params.IsSectionExist("data") || params.GetSectionSize("data") == 0) return false;
  params.GetProperty(record, "data", 0);
  return true;
}

void TCommandTable::Add(int command, std::string className, TWindowFactory factory, int tag) {
  entries_[command] = Entry{std::move(className), std::move(factory), tag};
}

void TCommandTable::SetTag(int command, int tag) {
  auto it = entries_.find(command);
  if (it != entries_.end()) it->second.tag = tag;
}

const TCommandTable::Entry* TCommandTable::Find(int command) const {
  auto it = entries_.find(command);
  return it == entries_.end() ? nullptr : &it->second;
}

TCommandTable& ModuleCommandTable() {
  static TCommandTable table;
  return table;
}
