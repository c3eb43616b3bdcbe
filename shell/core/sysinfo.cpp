/*
 * Each accessor maps one fixed SYS: key to a typed read of the host context singleton. The reads
 * are text, int, long, one record or a record list, and each is fetched anew at every call.
 */
#include "shell/core/sysinfo.h"

#include "shell/hostctx/hostcontext.h"

namespace {

// Every accessor goes through THostContext::Instance, so none holds state of its own.
const THostContext& Ctx() { return THostContext::Instance(); }

std::string Text(const char* key) { return Ctx().GetText(key); }

// Only the first byte of the text is kept; for example a stored "AB" gives 'A' and "" gives '\0'.
char FirstChar(const char* key) {
  std::string text = Text(key);
  return text.empty() ? '\0' : text[0];
}

}  // namespace

std::string TBaseInfo::AppName() const { return Text("SYS:BASE:APPNAM"); }
int TBaseInfo::SimulateTab() const { return Ctx().GetInt("SYS:BASE:SIMULATETAB"); }
long long TBaseInfo::Align() const { return Ctx().GetLong("SYS:BASE:ALIGN"); }

std::string TUserInfo::ICNo() const { return Text("SYS:USER:ICNO"); }
std::string TUserInfo::Cert() const { return Text("SYS:USER:CERT"); }
std::string TUserInfo::VerInf() const { return Text("SYS:USER:VERINF"); }
// This is the only accessor that checks IsBound first, so with no bound host it answers false
// instead of reading.
bool TUserInfo::HasVerInf() const noexcept { return THostContext::IsBound() && Ctx().HasKey("SYS:USER:VERINF"); }
int TUserInfo::CertLogin() const { return Ctx().GetInt("SYS:USER:CERTLOGIN"); }
char TUserInfo::AdmType() const { return FirstChar("SYS:USER:ADMTYPE"); }
long long TUserInfo::Status() const { return Ctx().GetLong("SYS:USER:STATUS"); }
// Returns the whole record list under the key, whereas PropCorps reads a single record.
NVPropertyVector TUserInfo::VPAuty() const { return Ctx().GetRecords("SYS:USER:VPAUTY"); }

std::string TCorpInfo::RelNbr() const { return Text("SYS:CORP:RELNBR"); }
std::string TCorpInfo::GrpRelNbr() const { return Text("SYS:CORP:GRPRELNBR"); }
NVProperty TCorpInfo::PropCorps() const { return Ctx().GetRecord("SYS:CORP:PROPCORPS"); }
char TCorpInfo::CorpType() const { return FirstChar("SYS:CORP:CORPTYPE"); }

std::string TLocalFileInfo::RootDir() const { return Text("SYS:LOCALFILE:ROOTDIR"); }
std::string TLocalFileInfo::DataDir() const { return Text("SYS:LOCALFILE:DATADIR"); }
std::string TLocalFileInfo::SysDataDir() const { return Text("SYS:LOCALFILE:SYSDATADIR"); }
std::string TLocalFileInfo::AbsSysDir() const { return Text("SYS:LOCALFILE:ABSSYSDIR"); }
std::string TLocalFileInfo::ImgDir() const { return Text("SYS:LOCALFILE:IMGDIR"); }
std::string TLocalFileInfo::PropDir() const { return Text("SYS:LOCALFILE:PROPDIR"); }
std::string TLocalFileInfo::CsHelp() const { return Text("SYS:LOCALFILE:CSHELP"); }
