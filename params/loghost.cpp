// The log writer of start-up: SYS:BASE:LOGCFG from the host context at every call, passwords
// through the cryptographic services.
#include "comm/crypt/tnvcrypt.h"
#include "formats/tiniplus.h"
#include "params/log.h"
#include "shell/hostctx/hostcontext.h"

namespace Log {

void UseHost(TNVCrypt* crypt) {
  auto reader = [] {
    NVProperty record;
    TIniPlus::ParseString(THostContext::Instance().GetRecordLineOrEmpty("SYS:BASE:LOGCFG"), record);
    return record;
  };
  TLog::Encipher encipher;
  if (crypt)
    encipher = [crypt](const NVString& text, const NVString& password) { return crypt->SymkeyEncrypt(text, password); };
  Install(std::make_unique<TLog>(reader, encipher));
}

}  // namespace Log
