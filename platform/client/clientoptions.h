#pragma once
// The client's command line. Qt's own options (-platform ...) are left to QApplication.
#include <optional>
#include <string>
#include <vector>

// One step of a scripted run, run in command-line order once the opened window has loaded.
struct ScriptStep {
  enum class Kind { Set, Click, PrintList, PrintText };
  Kind kind = Kind::Click;
  std::string name;   // object name (for --click also a caption)
  std::string value;  // --set's value
};

struct ClientOptions {
  std::string user;                      // --user: log in without the dialog (needs --password)
  std::string password;                  // --password; never logged or shown
  std::string passwordFile;              // --password-file FILE: the password from a file, out of `ps`
  std::string certPasswordFile;          // --cert-password-file FILE: answers Common's certificate prompt
  std::optional<std::string> open;       // --open: command text handed to CallFunc unchanged
  std::string param;                     // --param: parameter text for --open, \r \n \t \\ unescaped
  bool printOpened = false;              // --print-opened
  bool printMenu = false;                // --print-menu
  bool utf8 = false;                     // --utf8: --print-menu writes UTF-8 instead of GBK
  std::vector<ScriptStep> steps;         // --set, --click, --print-list, --print-text, in order
  std::vector<std::string> answerFiles;  // --answer-file PATH: file dialogs' answers, in order
  std::vector<bool> answers;             // --answer yes|no: questions' answers, in order
  bool printMessages = false;            // --print-messages
  std::string screenshot;                // --screenshot FILE
  std::string printToPdf;                // --print-to-pdf FILE: the window's page or list, after the steps
  std::string bank = "embedded";         // --bank URL | embedded[:FILE]
  std::string module;                    // --module PATH: load this module instead of the configured ones
  bool wholeWindow = false;              // --whole-window: --screenshot pictures the main window around the opened one
  int popupMenu = -1;  // --popup-menu N: open menu-bar menu N (and its first submenu) for --screenshot
  bool help = false;   // --help
  // Not an option: whether an expired session offers the log-in dialog. The interactive client
  // sets it; scripted runs and programs that host the client never wait for a person.
  bool offerRenewal = false;

  // True when the run is driven by the command line (steps, pictures, printed reports), so every
  // dialog must be answered without a person.
  bool Scripted() const;
};

struct ParsedOptions {
  ClientOptions options;
  std::string error;  // empty when the command line was understood
};

// Reads the client's options from argv; unknown options that start with a single '-' belong to
// Qt and are skipped with their value. Needs argv[0].
ParsedOptions ParseClientOptions(int argc, const char* const* argv);

// Reads a password from the first line of `path` (without its line end) into `secret`; false
// with `error` when the file cannot be read or the line is empty.
bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error);

// Turns the escapes \r, \n, \t and \\ into their characters; any other backslash stays.
std::string UnescapeParam(const std::string& text);

// The usage text for --help.
std::string ClientUsage();
