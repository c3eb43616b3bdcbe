/*
 * Writes the keys the modules read from the host context. PublishInstallation stores fixed
 * settings and directory paths joined onto the installation's directories; PublishUser takes the
 * NVLOGINZ, CORPINFO, VPAUTY, PROPCORPS and NEWHOSTPARAM sections of the log-in answer, with a
 * missing section giving an empty record. PublishParameterFiles loads each parameter file through
 * the crypto library's exports and stores it as a table, and ClearUser removes what PublishUser
 * set. ServerTimeDifference turns the bank's time stamp into the clock offset PublishUser stores.
 */
#include "sessionpublisher.h"

#include <cctype>

#include "hostcontext.h"
#include "recordset.h"

namespace {

// Empty, non-numeric or out-of-range text gives 0; stoi reads a leading number, so "12ab" gives
// 12.
int ToInt(const std::string& text) {
  try {
    return text.empty() ? 0 : std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void PublishInstallation(HostContext& context, const Installation& inst, double dpiScale, std::int64_t mainThreadId) {
  context.SetText("SYS:BASE:APPNAM", kApplicationName);
  context.SetInt("SYS:BASE:SIMULATETAB", 0);
  context.SetInt("SYS:BASE:ALIGN", 0);
  context.SetFloat("SYS:BASE:DPI", dpiScale);
  // The thread id is narrowed to int, so an id outside int's range is not stored unchanged.
  context.SetInt("SYS:BASE:MAINTHREADID", static_cast<int>(mainThreadId));
  context.SetText("SYS:LOGIN:EWM", "N");

  NVProperty log;
  log["ID"] = kApplicationName;
  // Directories are joined without a separator, so userDataDir and rootDir must end in one;
  // "/data/" gives "/data/Log/kestrine.log".
  log["LOGPATH"] = inst.userDataDir + "Log/kestrine.log";
  log["MAXSIZE"] = "0x500000";
  log["PASSWORD"] = "";
  // A single record line without CR LF.
  context.SetRecord("SYS:BASE:LOGCFG", recordset::Line(log));

  context.SetText("SYS:LOCALFILE:ROOTDIR", inst.rootDir);
  context.SetText("SYS:LOCALFILE:DATADIR", inst.userDataDir + "Data/");
  context.SetText("SYS:LOCALFILE:SYSDATADIR", inst.sysDataDir);
  context.SetText("SYS:LOCALFILE:ABSSYSDIR", inst.sysDataDir);
  context.SetText("SYS:LOCALFILE:IMGDIR", inst.rootDir + "Images/");
  context.SetText("SYS:LOCALFILE:PROPDIR", inst.rootDir + "Param/");
  context.SetText("SYS:LOCALFILE:CSHELP", inst.rootDir + "Help/");
}

void PublishUser(HostContext& context, const LoginFacts& facts, std::time_t now) {
  // A new log-in ends an expiry the transaction channel recorded.
  context.Remove(kSessionOutOfTime);
  NVProperty login = recordset::First(facts.answer, "NVLOGINZ");
  NVProperty corp = recordset::First(facts.answer, "CORPINFO");
  context.SetText("SYS:USER:USRNAM", FieldOf(login, "USRNAM"));
  context.SetText("SYS:USER:USRNBR", FieldOf(login, "USRNBR"));
  context.SetText("SYS:USER:USRALS", FieldOf(login, "USRALS"));
  context.SetInt("SYS:USER:STATUS", ToInt(FieldOf(login, "STATUS")));
  context.SetText("SYS:USER:ADMTYPE", FieldOf(login, "ADMTYP"));
  context.SetInt("SYS:USER:CERTLOGIN", ToInt(FieldOf(login, "CERTLOGIN")));
  context.SetText("SYS:USER:ICNO", FieldOf(login, "ICNO"));
  context.SetText("SYS:USER:CERT", FieldOf(login, "CERT"));
  std::string version = FieldOf(login, "VERINF");
  // VERINF is written only when present, so an empty one leaves any earlier value in place.
  if (!version.empty()) context.SetText("SYS:USER:VERINF", version);

  auto vpauty = facts.answer.find("VPAUTY");
  // Every VPAUTY record becomes a line ended by the record separator; without the section an empty
  // list is stored.
  context.SetRecordList("SYS:USER:VPAUTY", vpauty != facts.answer.end() ? recordset::Lines(vpauty->second) : "");

  context.SetText("SYS:CORP:RELNBR", FieldOf(corp, "RELNBR"));
  context.SetText("SYS:CORP:GRPRELNBR", FieldOf(corp, "GRPRELNBR"));
  context.SetText("SYS:CORP:CORPTYPE", FieldOf(corp, "CORPTYPE"));
  context.SetText("SYS:CORP:CLTNBR", FieldOf(corp, "CLTNBR"));
  context.SetText("SYS:CORP:CORPNAM", FieldOf(corp, "CORPNAM"));
  context.SetText("SYS:CORP:BBKNBR", FieldOf(corp, "BBKNBR"));
  // Only the first PROPCORPS record is stored.
  context.SetRecord("SYS:CORP:PROPCORPS", recordset::Line(recordset::First(facts.answer, "PROPCORPS")));

  std::string hostParam = FieldOf(recordset::First(facts.answer, "NEWHOSTPARAM"), "TABTXT");
  // The same TABTXT field fills both host parameter tables.
  context.SetTable("SYS:PROP:NEWHOSTPARAM", hostParam);
  context.SetTable("SYS:PROP:HOSTPARAM", hostParam);

  context.SetInt("SYS:BASE:SERVERTIMEDIFFERENT", static_cast<int>(ServerTimeDifference(FieldOf(login, "SVRTIM"), now)));
}

std::vector<std::string> PublishParameterFiles(HostContext& context, const SharedLibrary& crypt,
                                               const std::string& rootDir) {
  struct ParamFile {
    const char* file;
    const char* table;
    bool recordSet;  // a TIniPlus table rather than a TIni one
  };
  static const ParamFile kFiles[] = {
      {"sysparam.ini", "SYS:PROP:SYSPARAM", false},    {"city.ini", "SYS:PROP:CITY", false},
      {"newcity.ini", "SYS:PROP:NEWCITY", false},      {"financefmt.ini", "SYS:PROP:FINANCEFMT", false},
      {"repcontent.ini", "SYS:PROP:REPCONTENT", true}, {"repdescript.ini", "SYS:PROP:REPDESCRIPT", true},
      {"international.ini", "SYS:PROP:LC", true},
  };
  using LoadFn = int (*)(const char*, char**, int*);
  using FreeFn = void (*)(void*);
  // When either export is missing, every file is reported as failed.
  auto load = crypt.Function<LoadFn>("nvcrypt_29");
  auto release = crypt.Function<FreeFn>("nvcrypt_4");
  std::vector<std::string> failed;
  for (const ParamFile& param : kFiles) {
    std::string path = rootDir + param.file;
    char* text = nullptr;
    int len = 0;
    // The loader returning 0 counts as failure, and nothing is released then.
    if (load == nullptr || release == nullptr || load(path.c_str(), &text, &len) == 0) {
      failed.push_back(path);
      continue;
    }
    // Copied with its length, so the text need not be terminated; the buffer goes back through the
    // library's own release.
    std::string content(text, static_cast<size_t>(len));
    release(text);
    if (param.recordSet)
      context.SetRecordSetTable(param.table, content);
    else
      context.SetTable(param.table, content);
  }
  // Tables stored before a failure stay stored; the list holds the full paths of the files that
  // failed, in table order.
  return failed;
}

void ClearUser(HostContext& context) {
  context.Remove(kSessionOutOfTime);
  context.RemovePrefix("SYS:USER:");
  context.RemovePrefix("SYS:CORP:");
  context.Remove("SYS:BASE:SERVERTIMEDIFFERENT");
  // The host parameter tables are emptied rather than removed.
  context.SetTable("SYS:PROP:NEWHOSTPARAM", "");
  context.SetTable("SYS:PROP:HOSTPARAM", "");
}

std::int64_t ServerTimeDifference(const std::string& serverTime, std::time_t now) {
  // The length and digit checks come first so the stoi calls below cannot throw; a 12-digit stamp
  // gives 0.
  if (serverTime.size() != 14) return 0;
  for (char c : serverTime) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  }
  std::tm tm{};
  tm.tm_year = std::stoi(serverTime.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(serverTime.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(serverTime.substr(6, 2));
  tm.tm_hour = std::stoi(serverTime.substr(8, 2));
  tm.tm_min = std::stoi(serverTime.substr(10, 2));
  tm.tm_sec = std::stoi(serverTime.substr(12, 2));
  // -1 lets mktime decide daylight saving, reading the stamp as local time.
  tm.tm_isdst = -1;
  std::time_t server = std::mktime(&tm);
  // mktime normalises out-of-range fields, so a month of 13 rolls into the next year; only a time
  // it cannot represent gives -1, and then 0.
  if (server == static_cast<std::time_t>(-1)) return 0;
  // A stamp 30 seconds ahead of `now` gives 30.
  return static_cast<std::int64_t>(server) - static_cast<std::int64_t>(now);
}
