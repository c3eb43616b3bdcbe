#pragma once
// The menu that GetConfig returns: the module's menu text filtered line by line against the
// user's permission set, and the same check for a command picked from that menu.
#include <functional>
#include <string>

#include "formats/nvproperty.h"

// Permission keys (business code + role letter, "N00000x" facts and one-letter condition tags),
// each mapped to "1".
using TPermissionSet = NVProperty;

// The permission set of the logged-in user, read from the host context: SYS:USER:VPAUTY, the
// corporation type and relation numbers, the user status, administrator type and certificate
// login, and the interface character set `charset`. Raises TException when a host read fails.
TPermissionSet ReadPermissionSet(int charset);

// True when one permission field (business code, role letters, optional '^' and condition tags)
// grants its line. Fields shorter than 7 characters or beginning with '~' never grant.
bool FieldGrants(const std::string& field, const TPermissionSet& set);

// The payloads of the lines of `text` that pass, each followed by CR LF.
std::string FilterMenu(const std::string& text, const TPermissionSet& set, const std::string& verInf);

// The menu captions (MENU= entries, after their depth slashes) in the interface language
// `charset`, each through `translate` (the catalogue's interface strings). The text stays GBK,
// as the host reads it: under 950 a Big5 caption is re-encoded, its traditional characters in
// GBK; a caption that does not convert keeps its Chinese text.
std::string TranslateMenu(const std::string& menu, int charset,
                          const std::function<std::string(const std::string&)>& translate);
// The filtered menu of the logged-in user in the interface language (GetConfig).
std::string BuildUserMenu();

// True when the user's menu holds a line for `command` (a menu entry or a keyed entry).
bool CommandPermitted(const std::string& filteredMenu, long command);

// The command number of a command text: "0x"/"0X" and hexadecimal digits, else a decimal with
// the C library's rules (leading blanks, sign, digits up to the first non-digit; none gives 0).
long ParseCommandText(const std::string& text);
