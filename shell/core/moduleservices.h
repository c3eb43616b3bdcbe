#pragma once
// The module's process-wide service references, empty until start-up creates them and cleared by
// shutdown: host context information (_g_SysInfo), cryptographic services, transaction channel,
// system property store, spreadsheet service and print service. The open-window set lives with
// the windows (openwindows.h).
#include <cstdint>
#include <memory>
#include <string>

#include "shell/core/sysinfo.h"

class TNVCrypt;
class TNVCom;
class TSysProperty;
class TSpreadsheetService;
class TNVPrint;

// The library handles start-up reads from the host, in its order.
struct TSiblingHandles {
  void* crypt = nullptr;      // SYS:BASEDLL:NVCRYPT
  void* com = nullptr;        // SYS:BASEDLL:NVCOM
  void* finance = nullptr;    // SYS:BASEDLL:FINANCE
  std::intptr_t mainApp = 0;  // SYS:BASEDLL:MAINAPP
  void* print = nullptr;      // SYS:BASEDLL:PRINT
  void* excel = nullptr;      // SYS:BASEDLL:EXCEL
};

// Reads the six handles in start-up order; raises TException when the host lacks one.
TSiblingHandles ReadSiblingHandles();

// Creates the facade (ModuleSysInfo); the module's exports publish it as _g_SysInfo.
void CreateSysInfo();
// Creates, in this order, the cryptographic services, the transaction channel, the system
// property store and the spreadsheet service.
void CreateServices(const TSiblingHandles& handles, const std::string& appName);
// Binds the print library and initialises it with the crypto handle.
void CreatePrint(const TSiblingHandles& handles);
// Frees the spreadsheet service, the transaction channel, the facade, the system property store
// and the cryptographic services, in this order (and the print service), clearing each.
void FreeServices();

// The references; null while not created.
TSysInfo* ModuleSysInfo();
TNVCrypt* ModuleCrypt();
TNVCom* ModuleCom();
TSysProperty* ModuleSysProperty();
TSpreadsheetService* ModuleSpreadsheet();
TNVPrint* ModulePrint();
