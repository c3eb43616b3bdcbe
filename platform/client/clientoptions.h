#pragma once
// The client's command line. Qt's own options (-platform ...) are left to QApplication.
#include <optional>
#include <string>
#include <vector>

struct ClientOptions {
  std::string user;                  // --user: log in without the dialog (needs --password)
  std::string password;              // --password; never logged or shown
  std::optional<std::string> open;   // --open: command text handed to CallFunc unchanged
  std::string param;                 // --param: parameter text for --open, \r \n \t \\ unescaped
  bool printOpened = false;          // --print-opened
  bool printMenu = false;            // --print-menu
  std::vector<std::string> clicks;   // --click NAME, in order
  std::string screenshot;            // --screenshot FILE
  std::string bank = "embedded";     // --bank URL | embedded[:FILE]
  std::string module;                // --module PATH: load this module instead of the configured ones
  bool wholeWindow = false;          // --whole-window: --screenshot pictures the main window around the opened one
  int popupMenu = -1;                // --popup-menu N: open menu-bar menu N (and its first submenu) for --screenshot
  bool help = false;                 // --help
};

struct ParsedOptions {
  ClientOptions options;
  std::string error;  // empty when the command line was understood
};

// Reads the client's options from argv; unknown options that start with a single '-' belong to
// Qt and are skipped with their value. Needs argv[0].
ParsedOptions ParseClientOptions(int argc, const char* const* argv);

// Turns the escapes \r, \n, \t and \\ into their characters; any other backslash stays.
std::string UnescapeParam(const std::string& text);

// The usage text for --help.
std::string ClientUsage();
