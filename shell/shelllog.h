#pragma once
// The shell's log lines go to the module's log service (params/log.h) when it is part of the
// build; the service never raises, so neither do these.
#include <string_view>

#if defined(KX_HAVE_PARAMS) && __has_include("params/log.h")
#include "params/log.h"
inline void ShellLogInfo(std::string_view text) noexcept { Log::Info(text); }
inline void ShellLogError(std::string_view text) noexcept { Log::Error(text); }
#else
inline void ShellLogInfo(std::string_view) noexcept {}
inline void ShellLogError(std::string_view) noexcept {}
#endif
