/*
 * Builds each dialog request as one record, wraps it as record 0 of section "data" and sends it to
 * the shared module by command number through CallCommon. CallCommon first notifies the host main
 * window and then makes the inter-module call. Texts pass through ComposeBoxText or ComposeMessage
 * before sending, and box failures are caught and logged rather than raised. Permission lookups
 * scan the host's SYS:USER:VPAUTY records in their stored order.
 */
#include "shell/core/hostservices.h"

#include <chrono>
#include <functional>

#include "formats/base64.h"
#include "formats/nvdate.h"
#include "formats/tiniplus.h"
#include "nvplatform/hostmsg.h"
#include "shell/core/questionfallback.h"
#include "shell/core/shelllog.h"
#include "shell/core/textcatalogue.h"
#include "shell/hostctx/hostcontext.h"

namespace {

const char kCommonModule[] = "Common";
constexpr int kCmdBusMode = 2;
constexpr int kCmdDate = 4;
constexpr int kCmdInfo = 11;
constexpr int kCmdInfo12 = 12;
constexpr int kCmdYesNo = 16;

std::intptr_t MainForm() {
  const auto& ctx = THostContext::Instance();
  // Yields 0 when the host stores no main form, and that 0 is then the message target.
  return ctx.HasKey("SYS:BASEDLL:MAINFORM") ? ctx.GetHandle("SYS:BASEDLL:MAINFORM") : 0;
}

std::string ParamsOf(const NVProperty& record) {
  TIniPlus params;
  params.PutProperty("data", record, 0);
  return params.ToStream();
}

// The application name as the title of the information boxes.
std::string InfoTitle(bool plain) {
  try {
    // Any exception from the host read or the catalogue falls back to a fixed name, so a box
    // always gets a title.
    return ComposeBoxText(THostContext::Instance().GetText("SYS:BASE:APPNAM"), plain);
  } catch (const std::exception&) {
    return "Kestrine";
  }
}

NVProperty BoxRecord(const std::string& text, const std::string& title, const std::string& data) {
  NVProperty record;
  record["text"] = Base64::Encode(text);
  record["title"] = Base64::Encode(title);
  record["data"] = Base64::Encode(data);
  return record;
}

void ShowBox(int command, const std::string& text, const std::string& data, bool plain) {
  try {
    // Composition, title and call all sit inside the try, so a catalogue failure is logged with
    // the raw text, just as a failing call is.
    CallCommon(command, ParamsOf(BoxRecord(ComposeBoxText(text, plain), InfoTitle(plain), data)));
  } catch (const std::exception& e) {
    ShellLogError(std::string("Common::ShowMsg ") + text + ": " + e.what());
  }
}

// Trace: "NVAC022" (exactly 7 characters) and "NVAC025  ;30" (blank at index 7) are codes; "Hello
// world" has 'o' at index 7 and is not.
bool IsMessageCode(const std::string& text) { return text.size() >= 7 && (text.size() == 7 || text[7] == ' '); }

bool BoxComposes(const std::string& text) {
  if (text.size() < 2) return false;
  std::string prefix = text.substr(0, 2);
  return prefix == "NV" || prefix == "FS" || prefix == "BA" || prefix == "NC";
}

template <typename Match>
std::string FirstPermissionField(Match match, const char* field) {
  for (const auto& record : THostContext::Instance().GetRecords("SYS:USER:VPAUTY")) {
    if (!match(record)) continue;
    auto it = record.find(field);
    // Stops at the first matching record even when it lacks the field, giving "" rather than
    // looking further.
    return it == record.end() ? std::string() : it->second;
  }
  return std::string();
}

}  // namespace

std::string ComposeMessage(const std::string& request, bool plain) {
  if (IsMessageCode(request)) return CatalogueMessage(request, !plain);
  return CatalogueTranslate(request);
}

std::string ComposeBoxText(const std::string& text, bool plain) {
  if (BoxComposes(text)) return CatalogueMessage(text, !plain);
  return CatalogueForCharset(text);
}

void ShowMsg(const std::string& text, const std::string& data, bool plain) { ShowBox(kCmdInfo, text, data, plain); }

void ShowMsg12(const std::string& text, const std::string& data, bool plain) { ShowBox(kCmdInfo12, text, data, plain); }

bool AskYesNo(const std::string& text, const std::string& data, bool plain) {
  // Composing happens outside the try, so a catalogue failure here reaches the caller instead of
  // the fallback.
  std::string composed = ComposeBoxText(text, plain);
  std::string title = ComposeBoxText("NVFR003", plain);
  try {
    return CallCommon(kCmdYesNo, ParamsOf(BoxRecord(composed, title, data))) == "mrYes";
  } catch (const std::exception& e) {
    ShellLogError(std::string("Common::AskYesNo ") + e.what());
    // The fallback box has no data field, so any data is appended to the question after a CR LF.
    return AskWithPlatformBox(title, data.empty() ? composed : composed + "\r\n" + data);
  }
}

void ShowMainStatus(const std::string& text) {
  try {
    std::string composed = ComposeMessage(text, false);
    // The pointer is valid only while `composed` lives, that is, for the duration of this call.
    SendHostMessage(MainForm(), NVMSG_STATUS_TEXT, reinterpret_cast<std::intptr_t>(composed.c_str()), 0);
  } catch (const std::exception&) {
    ShellLogError("Common::ShowMainStatus");
  }
}

std::string DateRangeProblem(const std::string& beginDate, const std::string& endDate, int maxDays) {
  auto begin = nvdate::Parse(beginDate);
  auto end = nvdate::Parse(endDate);
  if (!begin || !end) return "NVAC026";
  if (*begin > *end) return "NVAC022";
  // The limit counts whole days from begin: with maxDays 30, an end 30 days after begin makes
  // begin + 30 days <= end and is refused, while 29 days passes. The limit follows the code after
  // two blanks and ';'.
  if (maxDays > 0 && *begin + std::chrono::days(maxDays) <= *end) return "NVAC025  ;" + std::to_string(maxDays);
  return std::string();
}

bool CheckDates(const std::string& beginDate, const std::string& endDate, int maxDays, const std::string& data) {
  std::string problem = DateRangeProblem(beginDate, endDate, maxDays);
  if (problem.empty()) return true;
  ShowMsg(problem, data);
  // Only NVAC022 and NVAC026 are logged, with both input texts; NVAC025 is shown but not logged.
  if (problem.rfind("NVAC025", 0) != 0) ShellLogError("Common::CheckDates dtBegin=" + beginDate + ",dtEnd=" + endDate);
  return false;
}

std::string GetModals(const std::string& busCod, const std::string& busMod) {
  return FirstPermissionField(
      [&](const NVProperty& r) { return FieldOf(r, "BUSCOD") == busCod && FieldOf(r, "BUSMOD") == busMod; }, "MODALS");
}

std::string GetBusMod(const std::string& busCod, const std::string& modals) {
  return FirstPermissionField(
      [&](const NVProperty& r) { return FieldOf(r, "BUSCOD") == busCod && FieldOf(r, "MODALS") == modals; }, "BUSMOD");
}

void GetUserBusinessModes(const std::string& busCod, NVPropertyVector& rows, bool stepFlag) {
  for (const auto& record : THostContext::Instance().GetRecords("SYS:USER:VPAUTY")) {
    std::string step = FieldOf(record, "OPRSTP");
    if (stepFlag && step != "BUSAUT" && step != "BUSOPR") continue;
    if (FieldOf(record, "BUSCOD") != busCod) continue;
    std::string modals = FieldOf(record, "MODALS");
    bool known = false;
    // Compares against every row already in `rows`, including rows the caller passed in, so a
    // MODALS present before the call is never added again.
    for (const auto& row : rows) known = known || FieldOf(row, "MODALS") == modals;
    if (!known) rows.push_back(record);
  }
}

std::string CallCommonDate(const std::string& dateTime, bool dateOnly) {
  NVProperty record;
  record["DateTime"] = dateTime;
  record["Date"] = dateOnly ? "true" : "false";
  return CallCommon(kCmdDate, ParamsOf(record));
}

void CallCommonBusMode(const std::string& busCod, const std::string& busMod) {
  NVProperty record;
  record["BUSCOD"] = busCod;
  record["BUSMOD"] = busMod;
  // The MODALS sent is that of the first permission record with this BUSCOD and BUSMOD, or "" when
  // the user has none.
  record["MODALS"] = GetModals(busCod, busMod);
  CallCommon(kCmdBusMode, ParamsOf(record));
}

std::string CallOtherModule(const std::string& module, const std::string& command, const std::string& params) {
  const auto& ctx = THostContext::Instance();
  // The notification carries a pointer to the module name and is sent before the call, whatever
  // the call's outcome.
  SendHostMessage(MainForm(), NVMSG_BEFORE_CALL, reinterpret_cast<std::intptr_t>(module.c_str()), 0);
  return ctx.CallModule(module, command, params);
}

std::string CallCommon(int command, const std::string& params) {
  // For command 11 the command text is "COMMAND=11 ;MODULE_NAME=Common".
  return CallOtherModule(kCommonModule, "COMMAND=" + std::to_string(command) + " ;MODULE_NAME=Common", params);
}

namespace {

constexpr int kCmdOpenFile = 30;
constexpr int kCmdSaveFile = 31;

NVProperty FileDialogRecord(const std::string& title, const std::string& filter) {
  NVProperty record;
  record["Title"] = title;
  record["Filter"] = filter;
  // The starting directory is always sent empty.
  record["Dir"] = "";
  return record;
}

}  // namespace

std::string ChooseOpenFile(const std::string& title, const std::string& filter) {
  return CallCommon(kCmdOpenFile, ParamsOf(FileDialogRecord(title, filter)));
}

std::string ChooseSaveFile(const std::string& title, const std::string& filter, const std::string& name) {
  NVProperty record = FileDialogRecord(title, filter);
  // The save dialog sends the open dialog's record plus the suggested Name.
  record["Name"] = name;
  return CallCommon(kCmdSaveFile, ParamsOf(record));
}
