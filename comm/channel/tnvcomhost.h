#pragma once
// TNVComHost: what the transaction channel needs from the module around it — the host
// context flags and values, the signing-key and parameter lookups, the certificate-password
// dialog and the log. Module start-up gives the channel the implementation over the real
// services; tests give it their own.
#include <cstdint>
#include <string_view>

#include "formats/nvproperty.h"

class TNVComHost {
 public:
  virtual ~TNVComHost() = default;

  // The host context flag "SessionOutOfTime": set once a login expired, cleared by a new login.
  virtual bool SessionOutOfTime() = 0;
  virtual void SetSessionOutOfTime() = 0;

  // A text value of the host context (SYS:LOGIN:EWM); empty when the host has none.
  virtual NVString ContextText(std::string_view key) = 0;
  // Whether the host context holds the key (SYS:APP:CERTHASCHECK).
  virtual bool ContextHasKey(std::string_view key) = 0;
  // Whether the host reports a certificate in use for the logged-in user.
  virtual bool CertificateInUse() = 0;
  // The key number of the user's certificate (TNVCrypt::GetKeyNo); empty when none is present.
  virtual NVString KeyNo() = 0;
  // A section of the system parameters (TSysProperty::GetSysParam, e.g. SIGNEDPRID).
  virtual NVProperty SysParam(std::string_view section) = 0;
  // Asks the user for the certificate password through the Common module (command 22);
  // the dialog's result text ("mrOk" when confirmed).
  virtual NVString AskCertPassword() = 0;

  // The host main window's handle value (SYS:BASEDLL:MAINFORM), for SendHostMessage.
  virtual std::intptr_t MainForm() = 0;

  // The log service: information and error lines of the channel.
  virtual void LogInfo(std::string_view text) = 0;
  virtual void LogError(std::string_view text) = 0;
};
