#pragma once
// The module's fixed menu configuration text (GBK, CR LF lines, permission fields after '|'),
// before GetConfig filters it for the user.
#include <string>

const std::string& MenuText();
