#pragma once
// The body of CallFunc: parse the parameter text, read the command number, redirect command 8 to
// 13 for import business (section `data`, RSV30Z beginning with 'I'), check the user's right for
// the command's menu line, build the window through the command table and hand it to the host.
// A command whose window is not available shows "NVFR041". Errors are shown through ShowMsg and
// swallowed.
#include <string>

constexpr int kCallFuncHandled = 0;
constexpr int kCallFuncUnknown = 2;

// 0 when handled (also after an error was shown or when the user lacks the right), 2 for a
// command outside 1 to 24 or without a window in the table.
int DispatchCommand(const std::string& command, const std::string& params);

// The command after the command-8 redirection.
int RedirectCommand(int command, const std::string& params);
