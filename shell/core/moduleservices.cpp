/*
 * Holds the module's service objects in one heap record that is never destroyed. The start-up
 * calls create them, FreeServices tears them down, and the accessors return null for anything not
 * created. The channel gets a static TModuleComHost whose callbacks reach back into these
 * accessors, so the order of creation and release matters.
 */
#include "shell/core/moduleservices.h"

#include "comm/channel/tnvcom.h"
#include "comm/crypt/tnvcrypt.h"
#include "params/log.h"
#include "params/tsysproperty.h"
#include "shell/core/modulecomhost.h"
#include "shell/core/nvprintlib.h"
#include "shell/core/spreadsheetservice.h"
#include "shell/hostctx/hostcontext.h"

namespace {

struct Services {
  std::unique_ptr<TSysInfo> sysInfo;
  std::unique_ptr<TNVCrypt> crypt;
  std::unique_ptr<TNVCom> com;
  std::unique_ptr<TSysProperty> sysProperty;
  std::unique_ptr<TSpreadsheetService> spreadsheet;
  std::unique_ptr<TNVPrint> print;
};

// Never destroyed by process exit: the references go only through FreeServices.
Services& Refs() {
  static Services* services = new Services();
  return *services;
}

TModuleComHost& ComHost() {
  // A static host object created on first use, so the channel's reference to it stays valid after
  // FreeServices.
  static TModuleComHost host;
  return host;
}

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

void CreateSysInfo() { Refs().sysInfo = std::make_unique<TSysInfo>(); }

void CreateServices(const TSiblingHandles& handles, const std::string& appName) {
  auto& refs = Refs();
  const auto& ctx = THostContext::Instance();
  // A missing main thread id is passed as 0.
  std::uint64_t mainThread = ctx.HasKey("SYS:BASE:MAINTHREADID") ? ctx.GetLong("SYS:BASE:MAINTHREADID") : 0;
  refs.crypt = std::make_unique<TNVCrypt>(handles.crypt, appName, mainThread);
  // The log is pointed at the crypto services right after they exist, and it is released before
  // they go.
  Log::UseHost(refs.crypt.get());
  refs.com = std::make_unique<TNVCom>(handles.com, ComHost());
  SetModuleNVCom(refs.com.get());
  // Reads ModuleCrypt(), so the crypto services must be created first.
  refs.sysProperty = std::make_unique<TSysProperty>(appName, ModuleCrypt());
  refs.spreadsheet = std::make_unique<TSpreadsheetService>(handles.finance, handles.excel, appName);
}

void CreatePrint(const TSiblingHandles& handles) {
  Refs().print = std::make_unique<TNVPrint>(handles.print, handles.crypt);
}

void FreeServices() {
  auto& refs = Refs();
  refs.spreadsheet.reset();
  // The published channel reference is cleared before the channel object is destroyed.
  SetModuleNVCom(nullptr);
  refs.com.reset();
  refs.sysInfo.reset();
  refs.sysProperty.reset();
  // The log lets go of the crypto services before they are reset.
  Log::Release();
  refs.crypt.reset();
  refs.print.reset();
}

TSysInfo* ModuleSysInfo() { return Refs().sysInfo.get(); }

TNVCrypt* ModuleCrypt() { return Refs().crypt.get(); }

TNVCom* ModuleCom() { return Refs().com.get(); }

TSysProperty* ModuleSysProperty() { return Refs().sysProperty.get(); }

TSpreadsheetService* ModuleSpreadsheet() { return Refs().spreadsheet.get(); }

TNVPrint* ModulePrint() { return Refs().print.get(); }
