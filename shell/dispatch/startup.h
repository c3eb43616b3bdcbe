#pragma once
// Module start-up and shutdown.
//
// Startup(hostLib, commands): shutdown of a previous start; bind the host context library (first time only;
// a missing ordinal raises "NVFR039" and nothing is created); create the facade (_g_SysInfo) and
// read SYS:BASE:APPNAM; the base library context from SYS:BASEDLL:NVBASE (first time only); read
// the sibling handles; create the crypto services, the channel, the property store, the
// spreadsheet service and the empty open-window set; attach to the host application unless the
// client's login window is up; initialise printing; fill the command table with `commands`.
// Raises TException on failure.
//
// Shutdown(): destroys every open window and frees the set, then frees the spreadsheet service,
// the channel, the facade, the property store and the crypto services, and releases the
// catalogue's cached tables. Safe to call when nothing was started.
#include <cstdint>
#include <span>

#include "shell/dispatch/commandtable.h"

int Startup(void* hostLib, std::span<const TCommandDef> commands);
void Shutdown();
// Process detach: destroys the open windows (while the host's application object exists) and
// frees the service objects; the catalogue frees its own tables.
void ShutdownForDetach();

// The host application window the module's application object is attached to (0: none).
std::intptr_t AttachedHostApplication();
// True when a top-level window carries the property "NelvarLoginForm" = 77778888 (0x04A2CFC8).
bool LoginWindowPresent();
