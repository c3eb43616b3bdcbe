#pragma once
// TModuleComHost: what the transaction channel needs from the module, over the host context,
// the crypto services, the system property store, the shared module "Common" and the log.
// "SessionOutOfTime" is an integer host value (non-zero: set; the base library clears it at
// log-in); a certificate is in use when SYS:USER:CERTLOGIN is 1.
#include "comm/channel/tnvcomhost.h"

class TModuleComHost : public TNVComHost {
 public:
  bool SessionOutOfTime() override;
  void SetSessionOutOfTime() override;
  NVString ContextText(std::string_view key) override;
  bool ContextHasKey(std::string_view key) override;
  bool CertificateInUse() override;
  NVString KeyNo() override;
  NVProperty SysParam(std::string_view section) override;
  NVString AskCertPassword() override;
  std::intptr_t MainForm() override;
  void LogInfo(std::string_view text) override;
  void LogError(std::string_view text) override;
};
