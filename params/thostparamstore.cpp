/*
 * Forwards each TParamStore operation to the host context singleton, with the same arguments in
 * the same order, and returns its result unchanged. Nothing is caught here, so an error raised by
 * the host reaches the caller. RootDir supplies the base directory to the start-up constructor of
 * TSysProperty, which owns one of these stores.
 */
#include "params/thostparamstore.h"

#include "formats/texception.h"
#include "params/tsysproperty.h"
#include "shell/hostctx/hostcontext.h"

namespace {

THostContext& Host() { return THostContext::Instance(); }

// The client's base directory; a host without it leaves the files to the working directory.
NVString RootDir() {
  // Any TException from the lookup yields an empty directory. FilePath then adds nothing before
  // the file name, which stays relative to the working directory.
  try {
    return Host().GetText("SYS:LOCALFILE:ROOTDIR");
  } catch (const TException&) {
    return {};
  }
}

}  // namespace

// No caching: each read asks the host again, so it sees the table as the host holds it at that
// moment.
NVString THostParamStore::GetTable(const NVString& t) { return Host().GetTable(t); }
void THostParamStore::SetTable(const NVString& t, const NVString& text) { Host().SetTable(t, text); }
NVString THostParamStore::GetTableSection(const NVString& t, const NVString& s) { return Host().GetTableSection(t, s); }
NVString THostParamStore::GetTableValue(const NVString& t, const NVString& s, const NVString& k) {
  return Host().GetTableValue(t, s, k);
}
NVString THostParamStore::GetTableKey(const NVString& t, const NVString& s, const NVString& v) {
  return Host().GetTableKey(t, s, v);
}
NVString THostParamStore::GetRecordSetTable(const NVString& t) { return Host().GetRecordSetTable(t); }
void THostParamStore::SetRecordSetTable(const NVString& t, const NVString& text) { Host().SetRecordSetTable(t, text); }
NVString THostParamStore::GetRecordSetSection(const NVString& t, const NVString& s) {
  return Host().GetRecordSetSection(t, s);
}

// Start-up's store: the host context binding, the base directory from SYS:LOCALFILE:ROOTDIR.
TSysProperty::TSysProperty(NVString, TNVCrypt* crypt)
    : ownStore_(std::make_unique<THostParamStore>()), store_(*ownStore_), crypt_(crypt), baseDir_(RootDir()) {}
