/*
 * Turns a CallFunc command text and parameter text into an open window. Open parses both,
 * redirects, then checks range, table, right and factory in that order before handing the built
 * window to the host. DispatchCommand shows any exception through ShowMsg and reports the call as
 * handled.
 */
#include "shell/dispatch/commanddispatch.h"

#include <memory>

#include "formats/texception.h"
#include "shell/core/hostservices.h"
#include "shell/core/menuconfig.h"
#include "shell/core/shelllog.h"
#include "shell/dispatch/commandtable.h"
#include "shell/dispatch/windowhandover.h"

namespace {

constexpr int kFirstCommand = 1;
constexpr int kLastCommand = 24;
constexpr int kExportAuth = 8;
constexpr int kImportAuth = 13;
// The catalogue's "this function is not available yet".
constexpr const char* kNotAvailable = "NVFR041";
// The catalogue's "you hold no right for this function".
constexpr const char* kNoRight = "NVFR042";

int Redirect(int command, TIniPlus& params) {
  // Only command 8 is ever redirected, and only to 13.
  if (command != kExportAuth) return command;
  NVProperty record;
  if (!TCommandArgs{params}.FirstDataRecord(record)) return command;
  auto it = record.find("RSV30Z");
  // Redirection needs a non-empty RSV30Z whose first character is 'I'; for example "IMP" gives 13,
  // while "EXP" or a missing field keeps 8.
  bool import = it != record.end() && !it->second.empty() && it->second[0] == 'I';
  return import ? kImportAuth : command;
}

int Open(const std::string& commandText, const std::string& paramText) {
  TIniPlus params;
  params.LoadStream(paramText);
  long number = ParseCommandText(commandText);
  // The range check runs before the table lookup, so 0 or 25 answer 2 without touching the table.
  if (number < kFirstCommand || number > kLastCommand) return kCallFuncUnknown;
  int command = Redirect(static_cast<int>(number), params);
  const TCommandTable::Entry* entry = ModuleCommandTable().Find(command);
  if (entry == nullptr) return kCallFuncUnknown;
  // The right is checked for the redirected number against a freshly built user menu, so an import
  // request needs the right for 13.
  if (!CommandPermitted(BuildUserMenu(), command)) {
    ShellLogError("CallFunc: the user holds no right for command " + std::to_string(command));
    throw TException(kNoRight);
  }
  if (!entry->factory) throw TException(kNotAvailable);
  std::unique_ptr<QWidget> window(entry->factory(TCommandArgs{params}));
  // A null window from the factory counts as handled, with nothing opened.
  if (!window) return kCallFuncHandled;
  if (entry->tag != 0) SetWindowTag(window.get(), entry->tag);
  HandOverWindow(window.get());
  // Ownership passes to the host only after HandOverWindow returns; if it throws, the unique_ptr
  // deletes the window.
  window.release();
  return kCallFuncHandled;
}

}  // namespace

int DispatchCommand(const std::string& command, const std::string& params) {
  try {
    return Open(command, params);
  } catch (const TException& e) {
    ShowMsg(e.Message(), std::string(), true);
  } catch (const std::exception& e) {
    ShowMsg(e.what(), std::string(), true);
  } catch (...) {
    // Exceptions not derived from std::exception show the catalogue code NVFR043.
    ShowMsg("NVFR043", std::string(), true);
  }
  return kCallFuncHandled;
}

int RedirectCommand(int command, const std::string& paramText) {
  TIniPlus params;
  params.LoadStream(paramText);
  return Redirect(command, params);
}
