#pragma once
// TCommandTable: command number -> the factory of its window and the window's tag. The module
// fills it at start-up from one list, one line per command (factoring/modulecommands.cpp); a
// command whose line has no factory answers with the catalogue's "not available" message.
//
//   { 7, Make<TExportQueryFrm>, 0 }
#include <QWidget>
#include <functional>
#include <map>
#include <span>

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

// One line of the module's command list (constant data, so the list needs no start-up code).
using TWindowMaker = QWidget* (*)(const TCommandArgs&);
struct TCommandDef {
  int command;
  TWindowMaker make;  // null: the command's window is not available
  int tag = 0;        // the window's tag (1 on the application windows, see the embed record)
};

class TCommandTable {
 public:
  struct Entry {
    TWindowFactory factory;
    int tag = 0;
  };

  // Replaces the table by `commands`.
  void Fill(std::span<const TCommandDef> commands);
  void Add(int command, TWindowFactory factory, int tag = 0);
  const Entry* Find(int command) const;
  void Clear() { entries_.clear(); }

 private:
  std::map<int, Entry> entries_;
};

// The module's command table (empty until start-up fills it).
TCommandTable& ModuleCommandTable();
