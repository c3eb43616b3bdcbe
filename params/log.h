#pragma once
// Log: the module's log service. Start-up installs the process-wide writer on the host context
// (Log::UseHost) once the cryptographic services exist; until then and after Log::Release the
// calls write nothing. Every call reads SYS:BASE:LOGCFG afresh and never raises.
//
//   Log::Info("Kestrine.InitModule Done");
//   Log::Error("NTQRYFCT", hostErrorText);
#include <memory>
#include <string_view>

#include "params/tlog.h"

class TNVCrypt;

namespace Log {

// Installs the writer that reads SYS:BASE:LOGCFG from the host context binding and enciphers
// with crypt (lines of a password-protected log are dropped while crypt is null).
void UseHost(TNVCrypt* crypt);
// Installs any writer (tests, tools); null removes it.
void Install(std::unique_ptr<TLog> writer);
void Release();

void Info(std::string_view message) noexcept;
void Info(std::string_view tag, std::string_view message) noexcept;
void Error(std::string_view message) noexcept;
void Error(std::string_view tag, std::string_view message) noexcept;

}  // namespace Log
