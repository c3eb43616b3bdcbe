/*
 * Turns the client's argv into a ClientOptions record and reports problems as error text rather
 * than exceptions. ParseClientOptions walks argv once. Flags set a bool through a name-to-field
 * table. Valued options consume the next argument, either into a string field or into a ScriptStep
 * built by StepKind and ReadStep. Unknown single-dash options are left to Qt, and those in
 * IsQtOptionWithValue are skipped together with their value. After the walk, the --param text is
 * unescaped and the password options are checked against each other.
 */
#include "clientoptions.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

namespace {

// Qt options that take a value; they are skipped here because QApplication reads them.
bool IsQtOptionWithValue(std::string_view arg) {
  // The match is exact, so -platform=NAME is not found here; it falls to the single-dash rule in
  // ParseClientOptions, which skips only that one argument.
  static const char* const kWithValue[] = {
      "-platform",           "-style",         "-display", "-qwindowgeometry", "-qwindowtitle", "-qwindowicon",
      "-platformpluginpath", "-platformtheme", "-plugin",  "-stylesheet"};
  for (const char* name : kWithValue) {
    if (arg == name) return true;
  }
  return false;
}

}  // namespace

// Copies text in one pass, turning a backslash and the letter after it into one character. For
// example, the four characters a\tb become a, tab, b, while a\qb is copied unchanged.
std::string UnescapeParam(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A plain character is copied as is, and so is a backslash that is the last character; without
    // the end check, text[i + 1] would read past the string.
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char next = text[i + 1];
    if (next == 'r')
      out += '\r';
    else if (next == 'n')
      out += '\n';
    else if (next == 't')
      out += '\t';
    else if (next == '\\')
      out += '\\';
    else {
      // An unknown escape keeps only the backslash here; its letter is copied on the next pass, so
      // \q stays \q.
      out += c;
      continue;
    }
    // Skips the escaped letter, which has already been written as its character.
    ++i;
  }
  return out;
}

// Only these options make a run scripted; --print-menu, --answer or --answer-file alone leave it
// interactive.
bool ClientOptions::Scripted() const {
  return open.has_value() || !steps.empty() || !screenshot.empty() || !printToPdf.empty() || printOpened ||
         printMessages;
}

namespace {

// Options that take a value and append a step.
std::optional<ScriptStep::Kind> StepKind(std::string_view arg) {
  if (arg == "--set") return ScriptStep::Kind::Set;
  if (arg == "--click") return ScriptStep::Kind::Click;
  if (arg == "--print-list") return ScriptStep::Kind::PrintList;
  if (arg == "--print-text") return ScriptStep::Kind::PrintText;
  return std::nullopt;
}

// Fills `step` from the value of its option; false with `error` for a --set without NAME=.
bool ReadStep(ScriptStep::Kind kind, const std::string& value, ScriptStep& step, std::string& error) {
  // name holds the whole value for every kind; only --set splits it further.
  step.kind = kind;
  step.name = value;
  if (kind != ScriptStep::Kind::Set) return true;
  size_t equals = value.find('=');
  // An equals sign in first place would give an empty control name, so =x is refused. An empty
  // value, as in amount=, is allowed.
  if (equals == std::string::npos || equals == 0) {
    error = "--set needs NAME=VALUE, got " + value;
    return false;
  }
  // Only the first equals sign splits, so a=b=c sets control a to b=c.
  step.name = value.substr(0, equals);
  step.value = value.substr(equals + 1);
  return true;
}

}  // namespace

// The binary open keeps a Windows line end as a trailing carriage return, which is stripped below.
bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  // Only the first line is read; an empty file leaves secret empty and fails the next check.
  std::getline(file, secret);
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  if (secret.empty()) {
    error = path + " holds no password on its first line";
    return false;
  }
  return true;
}

ParsedOptions ParseClientOptions(int argc, const char* const* argv) {
  ParsedOptions parsed;
  ClientOptions& o = parsed.options;
  // Each table maps an option to the field it fills, so a new option of either shape needs only an
  // entry here. The string_view keys refer to literals and stay valid.
  std::map<std::string_view, std::string*> valued = {{"--user", &o.user},
                                                     {"--password", &o.password},
                                                     {"--param", &o.param},
                                                     {"--password-file", &o.passwordFile},
                                                     {"--cert-password-file", &o.certPasswordFile},
                                                     {"--screenshot", &o.screenshot},
                                                     {"--print-to-pdf", &o.printToPdf},
                                                     {"--bank", &o.bank},
                                                     {"--module", &o.module}};
  // Flags take no value, repeating one changes nothing, and -h and --help set the same field.
  std::map<std::string_view, bool*> flags = {{"--print-opened", &o.printOpened},
                                             {"--print-menu", &o.printMenu},
                                             {"--whole-window", &o.wholeWindow},
                                             {"--print-messages", &o.printMessages},
                                             {"--utf8", &o.utf8},
                                             {"--help", &o.help},
                                             {"-h", &o.help}};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Flags are looked up first, so a flag never consumes the argument after it.
    if (auto flag = flags.find(arg); flag != flags.end()) {
      *flag->second = true;
      continue;
    }
    std::optional<ScriptStep::Kind> step = StepKind(arg);
    // --open, --popup-menu, --answer and --answer-file take a value but have no plain string
    // field, so they are named here and handled in the branches below.
    bool takesValue = step || valued.count(arg) != 0 || arg == "--open" || arg == "--popup-menu" || arg == "--answer" ||
                      arg == "--answer-file";
    if (takesValue) {
      // A valued option in last place ends the parse with an error instead of reading past argv.
      if (i + 1 >= argc) {
        parsed.error = "missing value after " + std::string(arg);
        return parsed;
      }
      // The next argument is taken as the value even when it starts with a dash, so --user --help
      // sets the user name to --help.
      std::string value = argv[++i];
      if (step) {
        ScriptStep read;
        if (!ReadStep(*step, value, read, parsed.error)) return parsed;
        o.steps.push_back(read);
      } else if (arg == "--open") {
        o.open = value;
      } else if (arg == "--popup-menu") {
        // atoi gives 0 for text that is not a number, so --popup-menu x asks for menu 0.
        o.popupMenu = std::atoi(value.c_str());
      } else if (arg == "--answer-file") {
        o.answerFiles.push_back(value);
      } else if (arg == "--answer") {
        if (value != "yes" && value != "no") {
          parsed.error = "--answer takes yes or no, got " + value;
          return parsed;
        }
        // Each yes or no answers one question, in command-line order.
        o.answers.push_back(value == "yes");
      } else {
        *valued[arg] = value;
      }
      continue;
    }
    // The value after a Qt option is skipped too; otherwise -platform offscreen would report
    // offscreen as an unknown option.
    if (IsQtOptionWithValue(arg)) {
      ++i;
      continue;
    }
    // Any other single-dash argument is left to Qt and skipped alone. A bare word, a lone - or an
    // unknown double-dash option is an error.
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') continue;
    parsed.error = "unknown option " + std::string(arg);
    return parsed;
  }
  // Unescaping runs once after the walk, on the last --param given, since each repeat overwrites
  // the field.
  o.param = UnescapeParam(o.param);
  // These checks run after every argument is read, so the order of --user and --password does not
  // matter; only the first failing check is reported.
  if (!o.password.empty() && !o.passwordFile.empty())
    parsed.error = "--password and --password-file exclude each other";
  else if (!o.user.empty() && o.password.empty() && o.passwordFile.empty())
    parsed.error = "--user needs --password or --password-file";
  // When an argument in the loop fails, options come back filled only up to that argument
  // alongside the error.
  return parsed;
}

// Returns one fixed text describing the options ParseClientOptions reads, plus the -platform
// option left to Qt.
std::string ClientUsage() {
  return "usage: nelvar-client [options]\n"
         "  --user NAME --password PW  log in without the dialog\n"
         "  --password-file FILE       read the password from FILE's first line instead (not shown in ps)\n"
         "  --cert-password-file FILE  answer the certificate-password prompt of a scripted run from FILE\n"
         "  --open TEXT                call CallFunc with TEXT as the command text\n"
         "  --param TEXT               parameter text for --open (\\r \\n escapes)\n"
         "  --print-opened             print each window handed over and CallFunc's result, then exit\n"
         "steps, run in order once the opened window has loaded:\n"
         "  --set NAME=VALUE           fill a control (edit, combo, check box, date, list rows)\n"
         "  --click NAME               press a control by object name or caption (\"通过\" or \"通过(&O)\")\n"
         "  --print-list NAME          print a list's captions and rows, tab-separated\n"
         "  --print-text NAME|'*'      print NAME: TEXT of a control, or of every label and edit\n"
         "  --answer yes|no            answer the next question (repeatable; default no)\n"
         "  --answer-file PATH         answer the next file dialog (repeatable; default cancel)\n"
         "  --print-messages           print message boxes, questions and status texts as they come\n"
         "  --screenshot FILE          save the window once it has loaded and the steps ran\n"
         "  --print-to-pdf FILE        after the steps, print the window's page or list to FILE (PDF)\n"
         "  --whole-window             --screenshot pictures the main window around the opened window\n"
         "  --popup-menu N             open menu N of the menu bar in the --screenshot picture\n"
         "  --print-menu [--utf8]      write the filtered menu text (GBK, or UTF-8) and exit\n"
         "  --bank URL|embedded[:FILE] the bank to talk to (default: embedded sandbox bank)\n"
         "  --module PATH              load this module library instead of the configured ones\n"
         "  -platform NAME             Qt platform plug-in (offscreen without a display)\n"
         "exit codes: 0 done, 1 start-up or log-in failed, 2 bad command line, 3 --open without a module,\n"
         "  4 a step failed (unknown control or a value it cannot take), 5 the picture or PDF was not written\n";
}
