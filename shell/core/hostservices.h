#pragma once
// Host services for windows: message boxes, questions, the status line, the date-range check and
// the lookups of the user's business permissions. Windows never open dialogs themselves; these
// services compose the text through the resource catalogue and hand the dialog to the client's
// shared module "Common" through the host's inter-module call.
//
// Message request rule (ComposeMessage): a text of at least 7 characters that has exactly 7
// characters or a blank as its eighth is a message code request, composed by the catalogue with
// the code shown unless `plain`; any other text is interface text, translated by the catalogue.
// All texts are GBK bytes. Failures of the host are handled as each function states.
#include <string>

#include "formats/nvproperty.h"

// The display text of a message request or interface text (rule above).
std::string ComposeMessage(const std::string& request, bool plain);
// The text of a message box: texts beginning "NV", "FS", "BA" or "NC" are composed as message
// requests; others are shown unchanged (converted to Big5 under character set 950).
std::string ComposeBoxText(const std::string& text, bool plain);

// Information box (Common command 11). A failing call is logged, never raised.
void ShowMsg(const std::string& text, const std::string& data = std::string(), bool plain = false);
// The second information box style (Common command 12). A failing call is logged.
void ShowMsg12(const std::string& text, const std::string& data = std::string(), bool plain = false);
// Confirmation box (Common command 16, title "NVFR003"): true when the answer is "mrYes".
// When the shared module cannot be called, the platform's own question box asks instead.
bool AskYesNo(const std::string& text, const std::string& data = std::string(), bool plain = false);
// Puts a text (message request rule) in the host's status line (message 1234). Never raises.
void ShowMainStatus(const std::string& text);

// The message request that refuses a date range, or "" when the range passes: "NVAC026" when
// either text is not a date, "NVAC022" when begin is after end, "NVAC025  ;maxDays" when
// maxDays > 0 and end lies maxDays days or more after begin.
std::string DateRangeProblem(const std::string& beginDate, const std::string& endDate, int maxDays);
// Date-range check of a window's begin and end dates (YYYYMMDD): false, after showing "NVAC022"
// (begin after end) or "NVAC025" with `maxDays` (range of maxDays days or more, when maxDays > 0),
// or "NVAC026" when either text is not a date. Never raises.
bool CheckDates(const std::string& beginDate, const std::string& endDate, int maxDays,
                const std::string& data = std::string());

// MODALS of the user's first permission record with this BUSCOD and BUSMOD ("" when none).
std::string GetModals(const std::string& busCod, const std::string& busMod);
// BUSMOD of the user's first permission record with this BUSCOD and MODALS ("" when none).
std::string GetBusMod(const std::string& busCod, const std::string& modals);

// Appends to `rows` the user's permission records of BUSCOD `busCod`, one per MODALS, in the
// order of SYS:USER:VPAUTY; with `stepFlag` only records whose OPRSTP is BUSAUT or BUSOPR.
void GetUserBusinessModes(const std::string& busCod, NVPropertyVector& rows, bool stepFlag);

// Common command 4: the date picker. `dateTime` is the initial date-time text; the answer text of
// the shared module (the chosen date, empty when cancelled) is returned.
std::string CallCommonDate(const std::string& dateTime, bool dateOnly);
// Common command 2: the business-mode description dialog for BUSCOD and BUSMOD.
void CallCommonBusMode(const std::string& busCod, const std::string& busMod);

// Calls another module of the client through the host (ordinal 5), after telling the host main
// window (message 1227 with the module name). Raises TException with the host's error text.
std::string CallOtherModule(const std::string& module, const std::string& command, const std::string& params);
// Calls the shared module "Common" with "COMMAND=<n> ;MODULE_NAME=Common" and `params`.
std::string CallCommon(int command, const std::string& params);

// Common command 30: the open-file dialog with `title` and a Qt filter ("Text (*.txt);;All (*)").
// The chosen path (GBK), or "" when the user cancelled.
std::string ChooseOpenFile(const std::string& title, const std::string& filter);
// Common command 31: the save-file dialog, suggesting the file name `name`. The chosen path
// (GBK), or "" when the user cancelled.
std::string ChooseSaveFile(const std::string& title, const std::string& filter, const std::string& name);
