#pragma once
// Fills the host context with what the modules read: the installation's keys at start-up and
// the logged-in user's keys after each log-in; removes the user's keys at log-out.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "banksession.h"
#include "installation.h"
#include "sharedlibrary.h"

// The host context flag the module's transaction channel sets when the bank answers that the
// session expired (FSSC019, FSSC020); a new log-in removes it.
inline constexpr char kSessionOutOfTime[] = "SessionOutOfTime";

class HostContext;

// Keys of the installation: SYS:BASE: (APPNAM, SIMULATETAB, ALIGN, DPI, MAINTHREADID, LOGCFG),
// SYS:LOCALFILE: and SYS:LOGIN:EWM.
void PublishInstallation(HostContext& context, const Installation& inst, double dpiScale, std::int64_t mainThreadId);

// Keys of the user (SYS:USER:, SYS:CORP:, the host parameter tables, SYS:BASE:SERVERTIMEDIFFERENT)
// from a log-in answer; `now` is the local clock when the answer arrived.
void PublishUser(HostContext& context, const LoginFacts& facts, std::time_t now);

// Reads the client's encrypted parameter files from `rootDir` through the crypto library
// `crypt` and stores each as its SYS:PROP: table. Returns the files that could not be read.
std::vector<std::string> PublishParameterFiles(HostContext& context, const SharedLibrary& crypt,
                                               const std::string& rootDir);

// Removes the user's keys and tables.
void ClearUser(HostContext& context);

// Seconds the bank's clock is ahead of the local one (negative when behind); 0 when `serverTime`
// is not a 14-digit YYYYMMDDhhmmss stamp.
std::int64_t ServerTimeDifference(const std::string& serverTime, std::time_t now);

// The application name the client publishes (SYS:BASE:APPNAM).
inline constexpr const char* kApplicationName = "Nelvar";
