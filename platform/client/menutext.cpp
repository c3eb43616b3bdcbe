/*
 * Turns a module's menu text into a MenuConfig. The parser walks the lines while tracking the
 * current section and, inside [ONLINE-MENU], the path of open nodes, so that each caption's
 * leading slashes decide its parent. PayloadFields splits a line into fields, ToCommand reads
 * command numbers, and AccessLetter finds a caption's access key.
 */
#include "menutext.h"

#include <cstdlib>

namespace {

// Removing '\r' as well handles the CR LF line ends, because the parser splits lines at '\n' only.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits one payload at " ;" into name=value fields (first '=' splits; names and values trimmed).
std::map<std::string, std::string> PayloadFields(std::string_view payload) {
  std::map<std::string, std::string> fields;
  while (!payload.empty()) {
    // "MENU=/File ;COMMAND=3" gives MENU "/File" and COMMAND "3"; the remove_prefix below skips
    // the two separator characters. A piece without '=' is dropped, and a repeated name keeps its
    // last value.
    size_t end = payload.find(" ;");
    std::string_view piece = payload.substr(0, end);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      fields[std::string(Trim(piece.substr(0, eq)))] = std::string(Trim(piece.substr(eq + 1)));
    }
    if (end == std::string_view::npos) break;
    payload.remove_prefix(end + 2);
  }
  return fields;
}

// Returns -1 when the text is empty or does not start with a number; only leading digits count, so
// "12x" gives 12.
int ToCommand(const std::string& text) {
  if (text.empty()) return -1;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return -1;
  return static_cast<int>(value);
}

// Adds `node` at `depth` below the path of currently open nodes.
void Place(std::vector<MenuNode>& menus, std::vector<MenuNode*>& open, size_t depth, MenuNode node) {
  // With open holding the path [top, child], a caption with four slashes has depth 4; it is
  // clamped to 2 and becomes a child of the deepest open node.
  if (depth > open.size()) depth = open.size();
  open.resize(depth);
  std::vector<MenuNode>& siblings = depth == 0 ? menus : open.back()->children;
  siblings.push_back(std::move(node));
  open.push_back(&siblings.back());
}

}  // namespace

MenuConfig ParseMenuConfig(std::string_view text) {
  MenuConfig config;
  std::string section;
  std::vector<MenuNode*> open;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      section = std::string(line.substr(1, line.size() - 2));
      // Each section header clears the open path, so the menus of a later section start again at
      // the top level.
      open.clear();
      continue;
    }
    auto fields = PayloadFields(line);
    if (section == "INFO" && fields.count("MODULE_NAME")) {
      config.moduleName = fields["MODULE_NAME"];
    } else if (section == "ONLINE-MENU" && fields.count("MENU")) {
      std::string_view caption = fields["MENU"];
      // The depth is the count of leading slashes; a caption made only of slashes takes depth
      // equal to its length and an empty caption.
      size_t depth = caption.find_first_not_of('/');
      if (depth == std::string_view::npos) depth = caption.size();
      MenuNode node;
      node.caption = std::string(caption.substr(depth));
      node.command = fields.count("COMMAND") ? ToCommand(fields["COMMAND"]) : -1;
      node.enabled = !fields.count("STATUS") || fields["STATUS"] == "ENABLED";
      // The pointers into `open` stay valid because only the deepest node's children grow.
      Place(config.menus, open, depth, std::move(node));
    } else if (section == "CUSTOM-CALLFUNC" && fields.count("KEY")) {
      // A KEY without a readable, non-negative COMMAND adds no entry.
      int command = ToCommand(fields["COMMAND"]);
      if (command >= 0) config.keys[fields["KEY"]] = command;
    }
  }
  return config;
}

// "&&" stands for a literal ampersand and is skipped: "A&&B(&C)" gives 'C', and a trailing '&'
// gives 0.
char AccessLetter(std::string_view caption) {
  size_t amp = caption.find('&');
  while (amp != std::string_view::npos && amp + 1 < caption.size()) {
    if (caption[amp + 1] != '&') return caption[amp + 1];
    amp = caption.find('&', amp + 2);
  }
  return 0;
}
