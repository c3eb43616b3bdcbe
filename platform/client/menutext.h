#pragma once
// Reads the menu configuration text a module returns from GetConfig (already filtered by the
// module for the user's permissions): CR LF lines of payloads in sections [INFO],
// [ONLINE-MENU] and [CUSTOM-CALLFUNC]; fields within a payload separated by " ;".
// Captions stay GBK bytes; the window layer converts them.
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct MenuNode {
  std::string caption;  // GBK, leading '/' removed, "(&X)" kept
  int command = -1;     // -1 for a node that only holds entries
  bool enabled = true;  // STATUS=ENABLED (anything else shows the entry disabled)
  std::vector<MenuNode> children;
};

struct MenuConfig {
  std::string moduleName;           // MODULE_NAME= of [INFO]
  std::vector<MenuNode> menus;      // the top menus, in text order
  std::map<std::string, int> keys;  // [CUSTOM-CALLFUNC] KEY= to COMMAND=
};

// Parses the text. A caption's depth is its number of leading '/'; an entry deeper than the
// node before it by more than one level hangs under the deepest open node, and an entry with
// no parent at all becomes a top menu, so no line is lost. Lines of unknown sections and
// payloads without MENU=/KEY=/MODULE_NAME= are ignored.
MenuConfig ParseMenuConfig(std::string_view text);

// The access letter of a caption: X of "(&X)" or of a plain "&X"; 0 when none.
char AccessLetter(std::string_view caption);
