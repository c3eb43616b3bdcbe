// The base library stand-in: log-in and log-out at the bank through the bank link, the user's
// values published in the host context, and a few configuration values.
#include "nvplatform/nvbase.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/tiniplus.h"
#include "nvplatform/banklink.h"

namespace {

constexpr int kErrLen = 256;

// Entry points of the host context library, filled by InitModule; texts handed out by getText go
// back through release.
struct HostContext {
  int (*setInt)(const char*, int, char*, int) = nullptr;
  int (*setText)(const char*, const char*, char*, int) = nullptr;
  int (*getText)(const char*, char**, int*, char*, int) = nullptr;
  int (*hasKey)(const char*) = nullptr;
  int (*setRecord)(const char*, const char*, char*, int) = nullptr;
  int (*setRecords)(const char*, const char*, char*, int) = nullptr;
  void (*release)(char*) = nullptr;
};

// One shared table, all null until InitModule succeeds; every other function reads it.
HostContext& Ctx() {
  static HostContext ctx;
  return ctx;
}

// Copies at most errLen - 1 bytes and always NUL-terminates (errLen 1 leaves just the terminator);
// returns -1 so callers can write return Fail(...).
int Fail(char* err, int errLen, const std::string& text) {
  if (err != nullptr && errLen > 0) {
    std::strncpy(err, text.c_str(), errLen - 1);
    err[errLen - 1] = '\0';
  }
  return -1;
}

// Allocated with malloc because FreeBuffer releases with std::free; null when memory runs out.
char* Copy(const std::string& text) {
  char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
  if (buffer != nullptr) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

// InitModule stores the table only when every entry resolved, so one field stands for all.
bool Bound() { return Ctx().setText != nullptr; }

// A key the host lacks, or a read it refuses, gives an empty string; the host's text is copied and
// released at once.
std::string GetText(const char* key) {
  if (Ctx().hasKey(key) == 0) return std::string();
  char err[kErrLen] = {};
  char* text = nullptr;
  int len = 0;
  if (Ctx().getText(key, &text, &len, err, kErrLen) != 0) return std::string();
  std::string value(text, len);
  Ctx().release(text);
  return value;
}

// Publishes the user, corporation and permission values of a log-in answer; false with `err`
// filled when the host refuses one.
bool Publish(const std::string& user, const std::string& answer, char* err, int errLen) {
  TIniPlus set;
  set.LoadStream(answer);
  NVProperty login, corp, props;
  set.GetProperty(login, "NVLOGINZ", 0);
  set.GetProperty(corp, "CORPINFO", 0);
  set.GetProperty(props, "PROPCORPS", 0);
  auto& c = Ctx();
  // The && chain stops at the first value the host refuses, leaving its text in `err`; the values
  // set before it stay published.
  bool ok = c.setText("SYS:LOGIN:USER", user.c_str(), err, errLen) == 0 &&
            c.setInt("SessionOutOfTime", 0, err, errLen) == 0 &&
            c.setInt("SYS:USER:STATUS", std::atoi(FieldOf(login, "STATUS").c_str()), err, errLen) == 0 &&
            c.setText("SYS:USER:ADMTYPE", FieldOf(login, "ADMTYP").c_str(), err, errLen) == 0 &&
            c.setInt("SYS:USER:CERTLOGIN", std::atoi(FieldOf(login, "CERTLOGIN").c_str()), err, errLen) == 0 &&
            c.setText("SYS:USER:ICNO", FieldOf(login, "ICNO").c_str(), err, errLen) == 0 &&
            c.setText("SYS:USER:CERT", FieldOf(login, "CERT").c_str(), err, errLen) == 0 &&
            c.setText("SYS:CORP:RELNBR", FieldOf(corp, "RELNBR").c_str(), err, errLen) == 0 &&
            c.setText("SYS:CORP:GRPRELNBR", FieldOf(corp, "GRPRELNBR").c_str(), err, errLen) == 0 &&
            c.setText("SYS:CORP:CORPTYPE", FieldOf(corp, "CORPTYPE").c_str(), err, errLen) == 0 &&
            c.setRecord("SYS:CORP:PROPCORPS", set.ToString(props).c_str(), err, errLen) == 0;
  if (!ok) return false;
  // VERINF is set only when the answer carries one, so the host keeps its earlier value when it is
  // absent.
  std::string version = FieldOf(login, "VERINF");
  if (!version.empty() && c.setText("SYS:USER:VERINF", version.c_str(), err, errLen) != 0) return false;
  NVPropertyVector rights;
  // Every VPAUTY record, in section order, goes to the host as one record list.
  for (int i = 0; i < set.GetSectionSize("VPAUTY"); ++i) {
    NVProperty record;
    set.GetProperty(record, "VPAUTY", i);
    rights.push_back(record);
  }
  return c.setRecords("SYS:USER:VPAUTY", set.ToString(rights).c_str(), err, errLen) == 0;
}

template <typename F>
bool Resolve(void* lib, F& entry, const char* name) {
  // F is the field's own pointer type, so the symbol is cast to exactly the signature the field is
  // called with.
  entry = reinterpret_cast<F>(dlsym(lib, name));
  return entry != nullptr;
}

}  // namespace

int InitModule(void* hostContext) {
  if (hostContext == nullptr) return -1;
  // Resolved into a local table first: a missing symbol leaves the shared table, and Bound(), as
  // they were.
  HostContext ctx;
  bool ok = Resolve(hostContext, ctx.setInt, "nvctx_111") && Resolve(hostContext, ctx.setText, "nvctx_161") &&
            Resolve(hostContext, ctx.getText, "nvctx_160") && Resolve(hostContext, ctx.hasKey, "nvctx_162") &&
            Resolve(hostContext, ctx.setRecord, "nvctx_201") && Resolve(hostContext, ctx.setRecords, "nvctx_221") &&
            Resolve(hostContext, ctx.release, "nvctx_3");
  if (!ok) return -1;
  Ctx() = ctx;
  return 0;
}

int Login(const char* user, const char* password, char** answer, char* err, int errLen) {
  if (user == nullptr || password == nullptr) return Fail(err, errLen, "Login: null argument");
  if (!Bound()) return Fail(err, errLen, "NVBase not initialised");
  // Cleared first so a failing call never leaves the caller a stale pointer.
  if (answer != nullptr) *answer = nullptr;
  char* text = nullptr;
  // The bank link answers nonzero on success, the opposite of this library's 0; its error text is
  // already in `err`.
  if (nvbank_login(user, password, &text, err, errLen) == 0) return -1;
  std::string reply = text != nullptr ? text : "";
  // The link's text goes back to the link; the caller gets a fresh copy that FreeBuffer frees.
  nvbank_free(text);
  if (!Publish(user, reply, err, errLen)) return -1;
  if (answer != nullptr) *answer = Copy(reply);
  return 0;
}

int Logout(char* err, int errLen) {
  if (!Bound()) return Fail(err, errLen, "NVBase not initialised");
  // The user key is cleared only after the link ends the session.
  if (nvbank_logout(err, errLen) == 0) return -1;
  return Ctx().setText("SYS:LOGIN:USER", "", err, errLen) == 0 ? 0 : -1;
}

int GetSysInfo(char** info, char* err, int errLen) {
  if (info == nullptr) return Fail(err, errLen, "GetSysInfo: null argument");
  if (!Bound()) return Fail(err, errLen, "NVBase not initialised");
  NVProperty record;
  // Each field is read from what Publish stored; a key not yet set gives an empty field.
  record["USRNAM"] = GetText("SYS:LOGIN:USER");
  record["ADMTYPE"] = GetText("SYS:USER:ADMTYPE");
  record["RELNBR"] = GetText("SYS:CORP:RELNBR");
  record["CORPTYPE"] = GetText("SYS:CORP:CORPTYPE");
  *info = Copy(TIniPlus().ToString(record));
  return *info != nullptr ? 0 : Fail(err, errLen, "Out of memory");
}

int SetConfig(const char* name, const char* value, char* err, int errLen) {
  if (name == nullptr || value == nullptr) return Fail(err, errLen, "SetConfig: null argument");
  // BANK goes to the link before the binding check, so the bank can be chosen before InitModule.
  if (std::strcmp(name, "BANK") == 0) return nvbank_configure(value, err, errLen) != 0 ? 0 : -1;
  if (!Bound()) return Fail(err, errLen, "NVBase not initialised");
  return Ctx().setText(("SYS:BASE:" + std::string(name)).c_str(), value, err, errLen) == 0 ? 0 : -1;
}

void FreeBuffer(char* buffer) { std::free(buffer); }
