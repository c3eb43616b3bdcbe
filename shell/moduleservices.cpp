/*
 * Owns the module's service objects in one heap record reached through Refs and hands out raw
 * pointers to them. Start-up reads the sibling library handles from the host context, then creates
 * the information facade, the services and the print service. FreeServices releases them in a
 * fixed order, and each accessor returns null afterwards or when its feature is compiled out.
 */
#include "shell/moduleservices.h"

#include "shell/hostcontext.h"
#include "shell/kestrine.h"
#include "shell/modulecomhost.h"
#include "shell/nvprintlib.h"
#include "shell/spreadsheetservice.h"
#if defined(KX_HAVE_CRYPT)
#include "comm/tnvcrypt.h"
#endif
#if defined(KX_HAVE_COMM)
#include "comm/tnvcom.h"
#endif
#if defined(KX_HAVE_PARAMS)
#include "params/log.h"
#include "params/tsysproperty.h"
#endif

// The exported host context information reference (see kestrine.h).
TSysInfo* _g_SysInfo = nullptr;

namespace {

struct Services {
  std::unique_ptr<TSysInfo> sysInfo;
#if defined(KX_HAVE_CRYPT)
  std::unique_ptr<TNVCrypt> crypt;
#endif
#if defined(KX_HAVE_COMM)
  std::unique_ptr<TNVCom> com;
#endif
#if defined(KX_HAVE_PARAMS)
  std::unique_ptr<TSysProperty> sysProperty;
#endif
  std::unique_ptr<TSpreadsheetService> spreadsheet;
  std::unique_ptr<TNVPrint> print;
};

// Never destroyed by process exit: the references go only through FreeServices.
Services& Refs() {
  static Services* services = new Services();
  return *services;
}

#if defined(KX_HAVE_COMM)
TModuleComHost& ComHost() {
  static TModuleComHost host;
  return host;
}
#endif

// GetHandle raises when the host fails the key, and Instance raises before Bind, so one failing
// handle aborts ReadSiblingHandles.
void* Handle(const char* key) { return reinterpret_cast<void*>(THostContext::Instance().GetHandle(key)); }

}  // namespace

TSiblingHandles ReadSiblingHandles() {
  TSiblingHandles handles;
  handles.crypt = Handle("SYS:BASEDLL:NVCRYPT");
  handles.com = Handle("SYS:BASEDLL:NVCOM");
  handles.finance = Handle("SYS:BASEDLL:FINANCE");
  handles.mainApp = THostContext::Instance().GetHandle("SYS:BASEDLL:MAINAPP");
  handles.print = Handle("SYS:BASEDLL:PRINT");
  handles.excel = Handle("SYS:BASEDLL:EXCEL");
  return handles;
}

void CreateSysInfo() {
  Refs().sysInfo = std::make_unique<TSysInfo>();
  _g_SysInfo = Refs().sysInfo.get();
}

void CreateServices([[maybe_unused]] const TSiblingHandles& handles, const std::string& appName) {
  auto& refs = Refs();
#if defined(KX_HAVE_CRYPT)
  const auto& ctx = THostContext::Instance();
  // GetLong raises on failure, so HasKey, which never raises, guards the read, and an absent key
  // gives 0.
  std::uint64_t mainThread = ctx.HasKey("SYS:BASE:MAINTHREADID") ? ctx.GetLong("SYS:BASE:MAINTHREADID") : 0;
  refs.crypt = std::make_unique<TNVCrypt>(handles.crypt, appName, mainThread);
#if defined(KX_HAVE_PARAMS)
  Log::UseHost(refs.crypt.get());
#endif
#endif
#if defined(KX_HAVE_COMM)
  refs.com = std::make_unique<TNVCom>(handles.com, ComHost());
  SetModuleNVCom(refs.com.get());
#endif
#if defined(KX_HAVE_PARAMS)
  // ModuleCrypt reads refs.crypt, so the property store must be made after the crypt service
  // above; without KX_HAVE_CRYPT it gets null.
  refs.sysProperty = std::make_unique<TSysProperty>(appName, ModuleCrypt());
#endif
  refs.spreadsheet = std::make_unique<TSpreadsheetService>(handles.finance, handles.excel, appName);
}

void CreatePrint(const TSiblingHandles& handles) {
  Refs().print = std::make_unique<TNVPrint>(handles.print, handles.crypt);
}

void FreeServices() {
  auto& refs = Refs();
  refs.spreadsheet.reset();
#if defined(KX_HAVE_COMM)
  // The published NVCom pointer is cleared before its object is destroyed, so no later caller
  // receives a dangling pointer; the exported _g_SysInfo is cleared before its facade for the same
  // reason.
  SetModuleNVCom(nullptr);
  refs.com.reset();
#endif
  _g_SysInfo = nullptr;
  refs.sysInfo.reset();
#if defined(KX_HAVE_PARAMS)
  refs.sysProperty.reset();
  // Log received the crypt service in CreateServices, so it is released here, before crypt is
  // reset below.
  Log::Release();
#endif
#if defined(KX_HAVE_CRYPT)
  refs.crypt.reset();
#endif
  refs.print.reset();
}

TSysInfo* ModuleSysInfo() { return Refs().sysInfo.get(); }

TNVCrypt* ModuleCrypt() {
#if defined(KX_HAVE_CRYPT)
  return Refs().crypt.get();
#else
  return nullptr;
#endif
}

TNVCom* ModuleCom() {
#if defined(KX_HAVE_COMM)
  return Refs().com.get();
#else
  return nullptr;
#endif
}

TSysProperty* ModuleSysProperty() {
#if defined(KX_HAVE_PARAMS)
  return Refs().sysProperty.get();
#else
  return nullptr;
#endif
}

TSpreadsheetService* ModuleSpreadsheet() { return Refs().spreadsheet.get(); }

TNVPrint* ModulePrint() { return Refs().print.get(); }
