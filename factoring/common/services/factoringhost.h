#pragma once
// TFactoringHost: everything the factoring services need from outside the module's own code —
// the bank (through the channel), the parameter store, the user's permission records, the
// bank's clock and the message box for failures the services handle themselves.
//
// TFactoringHost::Module() is the module's host over its process-wide references (channel,
// property store, host context, host services). Tests hand the services a double that answers
// from record-set files and keeps every request (tests/factoring/fakebank.h).
#include <string>

#include "formats/nviniplus.h"
#include "formats/nvproperty.h"

class TSysProperty;

class TFactoringHost {
 public:
  virtual ~TFactoringHost() = default;

  // Sends `request` under `code` (the channel's character check, continuation pages followed)
  // and fills `answer` with every section of every page. Raises TException with the bank's text.
  virtual void Exchange(const std::string& code, const NVIniPlus& request, NVIniPlus& answer) = 0;
  // The system property store (code tables, currencies). Raises TException when there is none.
  virtual TSysProperty& Props() = 0;
  // The user's business permission records (SYS:USER:VPAUTY).
  virtual NVPropertyVector Permissions() = 0;
  // Seconds the bank's clock is ahead of this machine (SYS:BASE:SERVERTIMEDIFFERENT; 0 unknown).
  virtual long ServerTimeDifference() = 0;
  // Shows a failure or notice text in a message box: a message request is composed without its
  // code, the bank's own error texts are shown as they are.
  virtual void ShowError(const NVString& text) = 0;
  // The interface character set (936, 950, 437, ...).
  virtual int Charset() = 0;
  // The corporation record (SYS:CORP:PROPCORPS).
  virtual NVProperty CorpRecord() = 0;

  // The logged-in user's draft `name` (an application window's unsent fields). ReadDraft is false
  // when there is none or it cannot be read; WriteDraft is false when it could not be kept.
  // Never raise: a draft is a convenience and must not stop the work.
  virtual bool ReadDraft(const std::string& name, NVString& text) = 0;
  virtual bool WriteDraft(const std::string& name, const NVString& text) = 0;
  virtual void RemoveDraft(const std::string& name) = 0;

  // The module's host.
  static TFactoringHost& Module();
};
