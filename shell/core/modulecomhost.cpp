/*
 * Implements the channel's host callbacks. It reads and writes host context values, forwards to
 * the module's crypto and system property services, asks the shared module for a certificate
 * password and passes log lines on.
 */
#include "shell/core/modulecomhost.h"

#include "comm/crypt/tnvcrypt.h"
#include "formats/tiniplus.h"
#include "params/tsysproperty.h"
#include "shell/core/hostservices.h"
#include "shell/core/moduleservices.h"
#include "shell/core/shelllog.h"
#include "shell/hostctx/hostcontext.h"

namespace {

const char kSessionFlag[] = "SessionOutOfTime";
constexpr int kCmdCertPassword = 22;

const THostContext& Ctx() { return THostContext::Instance(); }

}  // namespace

// An absent key reads as not out of time.
bool TModuleComHost::SessionOutOfTime() { return Ctx().HasKey(kSessionFlag) && Ctx().GetInt(kSessionFlag) != 0; }

void TModuleComHost::SetSessionOutOfTime() { Ctx().SetInt(kSessionFlag, 1); }

NVString TModuleComHost::ContextText(std::string_view key) {
  std::string name(key);
  return Ctx().HasKey(name) ? Ctx().GetText(name) : NVString();
}

bool TModuleComHost::ContextHasKey(std::string_view key) { return Ctx().HasKey(std::string(key)); }

bool TModuleComHost::CertificateInUse() {
  return Ctx().HasKey("SYS:USER:CERTLOGIN") && Ctx().GetInt("SYS:USER:CERTLOGIN") == 1;
}

NVString TModuleComHost::KeyNo() {
  // Before the crypto services exist, and after shutdown, the key number is empty.
  if (ModuleCrypt() != nullptr) return ModuleCrypt()->GetKeyNo();
  return NVString();
}

NVProperty TModuleComHost::SysParam(std::string_view section) {
  // Likewise, the result is an empty property until the system property store exists.
  if (ModuleSysProperty() != nullptr) return ModuleSysProperty()->GetSysParam(NVString(section));
  return NVProperty();
}

NVString TModuleComHost::AskCertPassword() {
  TIniPlus params;
  // Sends an empty record as data record 0 and returns the shared module's answer text as the
  // password.
  params.PutProperty("data", NVProperty(), 0);
  return CallCommon(kCmdCertPassword, params.ToStream());
}

std::intptr_t TModuleComHost::MainForm() {
  return Ctx().HasKey("SYS:BASEDLL:MAINFORM") ? Ctx().GetHandle("SYS:BASEDLL:MAINFORM") : 0;
}

void TModuleComHost::LogInfo(std::string_view text) { ShellLogInfo(text); }

void TModuleComHost::LogError(std::string_view text) { ShellLogError(text); }
