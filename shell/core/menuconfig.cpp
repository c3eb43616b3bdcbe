/*
 * Builds the user's menu in three steps. ReadPermissionSet gathers permission keys from the host
 * facts, FilterMenu keeps the payload of each line whose '|' fields grant against those keys, and
 * TranslateMenu replaces the MENU= captions for the interface character set. CommandPermitted then
 * checks a picked command against the filtered text, and ParseCommandText turns a command text
 * into that number.
 */
#include "shell/core/menuconfig.h"

#include <iconv.h>

#include <cstdlib>

#include "shell/core/menutext.h"
#include "shell/core/sysinfo.h"
#include "shell/core/textcatalogue.h"
#include "shell/hostctx/hostcontext.h"

namespace {

void Grant(TPermissionSet& set, const std::string& key) { set[key] = "1"; }

void AddRights(TPermissionSet& set, const NVPropertyVector& rights) {
  for (const auto& record : rights) {
    auto code = record.find("BUSCOD");
    auto step = record.find("OPRSTP");
    if (code == record.end() || step == record.end()) continue;
    // A record with BUSCOD "ABC123" grants "ABC123A" for BUSAUT and "ABC123O" for BUSOPR; any
    // other step grants nothing.
    if (step->second == "BUSAUT") Grant(set, code->second + "A");
    if (step->second == "BUSOPR") Grant(set, code->second + "O");
  }
}

void AddCorporation(TPermissionSet& set, const TSysInfo& info) {
  // A group corporation is one of type 'G' that is its own group relation; it grants "M", and
  // every other corporation grants "N".
  bool group = info.Corp.CorpType() == 'G' && info.Corp.GrpRelNbr() == info.Corp.RelNbr();
  Grant(set, group ? "M" : "N");
}

void AddUserStatus(TPermissionSet& set, const TSysInfo& info) {
  switch (info.User.Status()) {
    // Status 0 and status 2 each grant one fact and stop; only status 1 goes on to the
    // administrator and certificate keys, and any other status grants nothing.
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
  // The piece after the last separator is always kept, so an empty text gives one empty piece and
  // a trailing separator gives an empty last piece.
  pieces.push_back(text.substr(start));
  return pieces;
}

// Big5 bytes to GBK bytes (GBK holds the traditional characters too); empty when a character
// does not convert.
std::string Big5AsGbk(const std::string& big5) {
  iconv_t cd = iconv_open("GBK", "BIG5");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  // Room for twice the input plus a margin; any conversion failure, including a full buffer, gives
  // an empty result.
  std::string out(big5.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(big5.data());
  size_t inLeft = big5.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return std::string();
  out.resize(out.size() - outLeft);
  return out;
}

std::string TranslateCaption(const std::string& caption, int charset,
                             const std::function<std::string(const std::string&)>& translate) {
  const std::string translated = translate(caption);
  if (charset != 950 || translated == caption) return translated;
  const std::string gbk = Big5AsGbk(translated);
  // An empty conversion result keeps the untranslated caption rather than showing nothing.
  return gbk.empty() ? caption : gbk;
}

bool LinePasses(const std::vector<std::string>& fields, const TPermissionSet& set, const std::string& verInf) {
  if (fields.empty()) return false;
  const std::string& first = fields.front();
  // A first field of '~' followed by text containing the user's version information drops the line
  // before any field is checked.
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
  if (field.size() < 7 || field[0] == '~') return false;
  std::string code = field.substr(0, 6);
  size_t caret = field.find('^');
  if (caret != std::string::npos) {
    // Every tag after '^' must be a key of the set: "ABC123AO^P" needs "P", and then "ABC123A" or
    // "ABC123O".
    for (char tag : field.substr(caret + 1))
      if (!set.contains(std::string(1, tag))) return false;
  }
  // The role letters run from index 6 up to the '^', or to the end when there is no '^'.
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
    // The piece before the first '|' is the payload; a line without '|' has no fields and is
    // dropped.
    std::vector<std::string> fields(pieces.begin() + 1, pieces.end());
    if (LinePasses(fields, set, verInf)) menu += pieces.front() + "\r\n";
  }
  return menu;
}

std::string TranslateMenu(const std::string& menu, int charset,
                          const std::function<std::string(const std::string&)>& translate) {
  // Under 936 the filtered menu is returned unchanged, with any empty lines kept.
  if (charset == 936) return menu;
  static const std::string kEntry = "MENU=";
  std::string out;
  for (const auto& line : Split(menu, "\r\n")) {
    if (line.empty()) continue;
    std::string translated = line;
    if (line.rfind(kEntry, 0) == 0) {
      // For "MENU=//Caption ;COMMAND=7" the caption starts after the slashes and ends before " ;",
      // so only "Caption" is replaced; a MENU= line with nothing after its slashes stays as is.
      const size_t start = line.find_first_not_of('/', kEntry.size());
      const size_t end = line.find(" ;", kEntry.size());
      if (start != std::string::npos && start < end) {
        const size_t length = (end == std::string::npos ? line.size() : end) - start;
        translated.replace(start, length, TranslateCaption(line.substr(start, length), charset, translate));
      }
    }
    out += translated + "\r\n";
  }
  return out;
}

std::string BuildUserMenu() {
  TSysInfo info;
  std::string verInf = info.User.HasVerInf() ? info.User.VerInf() : std::string();
  const int charset = CatalogueCharset();
  // One character set value chooses both the character-set keys of the permission set and the
  // caption translation.
  return TranslateMenu(FilterMenu(MenuText(), ReadPermissionSet(charset), verInf), charset, &CatalogueTranslate);
}

bool CommandPermitted(const std::string& filteredMenu, long command) {
  const std::string wanted = "COMMAND=" + std::to_string(command);
  for (const auto& line : Split(filteredMenu, "\r\n"))
    for (const auto& field : Split(line, " ;"))
      if (field == wanted) return true;
  return false;
}

long ParseCommandText(const std::string& text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return std::strtol(text.c_str() + 2, nullptr, 16);
  return std::strtol(text.c_str(), nullptr, 10);
}
