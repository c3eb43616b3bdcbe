/*
 * Stores command definitions in an ordered map keyed by command number. Fill clears the map first,
 * and a later line for the same number overwrites an earlier one.
 */
#include "shell/dispatch/commandtable.h"

bool TCommandArgs::FirstDataRecord(NVProperty& record) const {
  if (!params.IsSectionExist("data") || params.GetSectionSize("data") == 0) return false;
  params.GetProperty(record, "data", 0);
  return true;
}

void TCommandTable::Fill(std::span<const TCommandDef> commands) {
  entries_.clear();
  for (const TCommandDef& def : commands)
    Add(def.command, def.make != nullptr ? TWindowFactory(def.make) : nullptr, def.tag);
}

void TCommandTable::Add(int command, TWindowFactory factory, int tag) {
  entries_[command] = Entry{std::move(factory), tag};
}

const TCommandTable::Entry* TCommandTable::Find(int command) const {
  auto it = entries_.find(command);
  return it == entries_.end() ? nullptr : &it->second;
}

TCommandTable& ModuleCommandTable() {
  static TCommandTable table;
  return table;
}
