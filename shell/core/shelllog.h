#pragma once
// The shell's log lines go to the module's log service (params/log.h); the service never
// raises, so neither do these.
#include <string_view>

#include "params/log.h"

inline void ShellLogInfo(std::string_view text) noexcept { Log::Info(text); }
inline void ShellLogError(std::string_view text) noexcept { Log::Error(text); }
