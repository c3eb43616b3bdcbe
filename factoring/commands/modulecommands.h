#pragma once
// The module's command list: one line per command of the menu — its number, the window it opens
// and the window's tag — handed to start-up, which fills the command table from it.
#include <span>

#include "shell/dispatch/commandtable.h"

std::span<const TCommandDef> ModuleCommands();
