/*
 * Builds the user's menu from the menu text. ReadPermissionSet collects grant keys from the host
 * context information and the catalogue charset. FilterMenu keeps the first '|' piece of each CR
 * LF line when any later piece grants. BuildUserMenu joins these steps, and CommandPermitted
 * searches the filtered result for a command.
 */
#include "shell/menuconfig.h"

#include <cstdlib>

#include "shell/hostcontext.h"
#include "shell/menutext.h"
#include "shell/sysinfo.h"
#include "shell/textcatalogue.h"

namespace {

// Keys matter only by presence, since FieldGrants tests them with contains; a duplicate grant
// changes nothing.
void Grant(TPermissionSet& set, const std::string& key) { set[key] = "1"; }

void AddRights(TPermissionSet& set, const NVPropertyVector& rights) {
  for (const auto& record : rights) {
    auto code = record.find("BUSCOD");
    auto step = record.find("OPRSTP");
    // A record lacking either field adds nothing; step BUSAUT grants the code plus 'A', BUSOPR the
    // code plus 'O', and any other step grants nothing.
    if (code == record.end() || step == record.end()) continue;
    if (step->second == "BUSAUT") Grant(set, code->second + "A");
    if (step->second == "BUSOPR") Grant(set, code->second + "O");
  }
}

void AddCorporation(TPermissionSet& set, const TSysInfo& info) {
  bool group = info.Corp.CorpType() == 'G' && info.Corp.GrpRelNbr() == info.Corp.RelNbr();
  Grant(set, group ? "M" : "N");
}

void AddUserStatus(TPermissionSet& set, const TSysInfo& info) {
  // Status 0 and 2 grant one key each and stop; only status 1 goes on to the admin-type and
  // certificate keys, and any other status grants nothing.
  switch (info.User.Status()) {
    case 0:
      Grant(set, "N00000O");
      return;
    case 2:
      Grant(set, "N00000F");
      return;
    case 1:
      break;
    default:
      return;
  }
  Grant(set, "N00000L");
  if (info.User.AdmType() == 'P') {
    Grant(set, "N00000P");
    Grant(set, "P");
  } else {
    Grant(set, "N00000S");
  }
  if (info.User.CertLogin() == 1) {
    Grant(set, "N00000C");
    Grant(set, "C");
  }
}

void AddCharset(TPermissionSet& set, int charset) {
  const char* letter = charset == 936 ? "G" : charset == 950 ? "B" : charset == 437 ? "E" : nullptr;
  if (letter == nullptr) return;
  Grant(set, std::string("N00000") + letter);
  Grant(set, letter);
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
    pieces.push_back(text.substr(start, end - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

bool LinePasses(const std::vector<std::string>& fields, const TPermissionSet& set, const std::string& verInf) {
  if (fields.empty()) return false;
  const std::string& first = fields.front();
  // A first field that starts with '~' and holds verInf after the '~' drops the whole line before
  // any field is tested.
  if (!first.empty() && first[0] == '~' && first.find(verInf, 1) != std::string::npos) return false;
  for (const auto& field : fields)
    if (FieldGrants(field, set)) return true;
  return false;
}

}  // namespace

TPermissionSet ReadPermissionSet(int charset) {
  TSysInfo info;
  TPermissionSet set;
  AddRights(set, info.User.VPAuty());
  Grant(set, "N00000A");
  AddCorporation(set, info);
  AddUserStatus(set, info);
  AddCharset(set, charset);
  return set;
}

bool FieldGrants(const std::string& field, const TPermissionSet& set) {
  // Layout: six code characters, role letters, then optional '^' and tag letters. E.g.
  // "ABC123AO^P" passes only when "P" is in the set and so is "ABC123A" or "ABC123O".
  if (field.size() < 7 || field[0] == '~') return false;
  std::string code = field.substr(0, 6);
  size_t caret = field.find('^');
  if (caret != std::string::npos) {
    for (char tag : field.substr(caret + 1))
      if (!set.contains(std::string(1, tag))) return false;
  }
  std::string roles = field.substr(6, caret == std::string::npos ? std::string::npos : caret - 6);
  for (char role : roles)
    if (set.contains(code + role)) return true;
  return false;
}

std::string FilterMenu(const std::string& text, const TPermissionSet& set, const std::string& verInf) {
  std::string menu;
  for (const auto& line : Split(text, "\r\n")) {
    if (line.empty()) continue;
    auto pieces = Split(line, "|");
    // Only the pieces after the first are permission fields, so a line with no '|' never passes.
    std::vector<std::string> fields(pieces.begin() + 1, pieces.end());
    if (LinePasses(fields, set, verInf)) menu += pieces.front() + "\r\n";
  }
  return menu;
}

std::string BuildUserMenu() {
  TSysInfo info;
  std::string verInf = info.User.HasVerInf() ? info.User.VerInf() : std::string();
  return FilterMenu(MenuText(), ReadPermissionSet(CatalogueCharset()), verInf);
}

bool CommandPermitted(const std::string& filteredMenu, long command) {
  const std::string wanted = "COMMAND=" + std::to_string(command);
  // Fields are split on the two-character " ;" and compared whole, so "COMMAND=12" matches 12 but
  // not 120.
  for (const auto& line : Split(filteredMenu, "\r\n"))
    for (const auto& field : Split(line, " ;"))
      if (field == wanted) return true;
  return false;
}

long ParseCommandText(const std::string& text) {
  // "0x1A" gives 26 and "42" gives 42; strtol stops at the first invalid character, and text with
  // no leading digits gives 0.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return std::strtol(text.c_str() + 2, nullptr, 16);
  return std::strtol(text.c_str(), nullptr, 10);
}
