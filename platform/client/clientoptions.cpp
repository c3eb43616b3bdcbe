#include "clientoptions.h"

#include <cstdlib>
#include <map>
#include <string_view>

namespace {

// Qt options that take a value; they are skipped here because QApplication reads them.
bool IsQtOptionWithValue(std::string_view arg) {
  static const char* const kWithValue[] = {"-platform", "-style", "-display", "-qwindowgeometry",
                                           "-qwindowtitle", "-qwindowicon", "-platformpluginpath",
                                           "-platformtheme", "-plugin", "-stylesheet"};
  for (const char* name : kWithValue) {
    if (arg == name) return true;
  }
  return false;
}

}  // namespace

std::string UnescapeParam(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char next = text[i + 1];
    if (next == 'r') out += '\r';
    else if (next == 'n') out += '\n';
    else if (next == 't') out += '\t';
    else if (next == '\\') out += '\\';
    else {
      out += c;
      continue;
    }
    ++i;
  }
  return out;
}

ParsedOptions ParseClientOptions(int argc, const char* const* argv) {
  ParsedOptions parsed;
  ClientOptions& o = parsed.options;
  std::map<std::string_view, std::string*> valued = {
      {"--user", &o.user},   {"--password", &o.password}, {"--param", &o.param},
      {"--screenshot", &o.screenshot}, {"--bank", &o.bank}, {"--module", &o.module}};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--print-opened") { o.printOpened = true; continue; }
    if (arg == "--print-menu") { o.printMenu = true; continue; }
    if (arg == "--whole-window") { o.wholeWindow = true; continue; }
    if (arg == "--help" || arg == "-h") { o.help = true; continue; }
    if (arg == "--popup-menu") {
      if (!hasValue) {
        parsed.error = "missing value after --popup-menu";
        return parsed;
      }
      o.popupMenu = std::atoi(argv[++i]);
      continue;
    }
    if (arg == "--open" || arg == "--click" || valued.count(arg) != 0) {
      if (!hasValue) {
        parsed.error = "missing value after " + std::string(arg);
        return parsed;
      }
      std::string value = argv[++i];
      if (arg == "--open") o.open = value;
      else if (arg == "--click") o.clicks.push_back(value);
      else *valued[arg] = value;
      continue;
    }
    if (IsQtOptionWithValue(arg)) { ++i; continue; }
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') continue;
    parsed.error = "unknown option " + std::string(arg);
    return parsed;
  }
  o.param = UnescapeParam(o.param);
  if (!o.user.empty() && o.password.empty()) parsed.error = "--user needs --password";
  return parsed;
}

std::string ClientUsage() {
  return "usage: nelvar-client [options]\n"
         "  --user NAME --password PW  log in without the dialog\n"
         "  --open TEXT                call CallFunc with TEXT as the command text\n"
         "  --param TEXT               parameter text for --open (\\r \\n escapes)\n"
         "  --print-opened             print each window handed over and CallFunc's result, then exit\n"
         "  --click NAME               press the control NAME in the opened window (repeatable)\n"
         "  --screenshot FILE          save the window once it has loaded and handled the clicks\n"
         "  --print-menu               write the filtered menu text and exit\n"
         "  --bank URL|embedded[:FILE] the bank to talk to (default: embedded sandbox bank)\n"
         "  --module PATH              load this module library instead of the configured ones\n"
         "  --whole-window             --screenshot pictures the main window around the opened window\n"
         "  --popup-menu N             open menu N of the menu bar in the --screenshot picture\n"
         "  -platform NAME             Qt platform plug-in (offscreen without a display)\n";
}
