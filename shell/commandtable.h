#pragma once
// TCommandTable: command number → the factory of its window, one line per window. The module
// fills it once (commandtable.cpp); tests register their own windows.
//
//   table.Add(7, "TExportQueryFrm", [](const TCommandArgs&) { return new TExportQueryFrm(nullptr); });
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "formats/tiniplus.h"

// What a factory gets: the parsed parameter text of CallFunc.
struct TCommandArgs {
  TIniPlus& params;
  // The first record of section `data`; false (record untouched) when there is none.
  bool FirstDataRecord(NVProperty& record) const;
};

// Builds the window (owner: the module's application object, i.e. no parent widget), or returns
// null to open nothing.
using TWindowFactory = std::function<QWidget*(const TCommandArgs&)>;

class TCommandTable {
 public:
  struct Entry {
    std::string className;
    TWindowFactory factory;
    int tag = 0;  // the window's tag (1 on the application windows, see the embed record)
  };

  void Add(int command, std::string className, TWindowFactory factory, int tag = 0);
  // Sets the tag of a registered command (nothing when the command has no window yet).
  void SetTag(int command, int tag);
  const Entry* Find(int command) const;
  void Clear() { entries_.clear(); }

 private:
  std::map<int, Entry> entries_;
};

// The module's command table.
TCommandTable& ModuleCommandTable();
