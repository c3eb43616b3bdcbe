// The module's exports: thin wrappers that catch everything at the boundary.
#include "shell/module/kestrine.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <new>

#include "factoring/commands/modulecommands.h"
#include "formats/texception.h"
#include "shell/core/hostservices.h"
#include "shell/core/menuconfig.h"
#include "shell/core/moduleservices.h"
#include "shell/core/shelllog.h"
#include "shell/dispatch/commanddispatch.h"
#include "shell/dispatch/openwindows.h"
#include "shell/dispatch/startup.h"

// The exported host context information reference: the facade start-up made, or null.
TSysInfo* _g_SysInfo = nullptr;

namespace {

// Publishes what start-up or shutdown left: the facade lives in the module's service references.
void PublishSysInfo() { _g_SysInfo = ModuleSysInfo(); }

QWidget* WindowOf(std::uint32_t id) {
  TOpenWindows* windows = ModuleOpenWindows();
  return windows == nullptr ? nullptr : windows->Find(id);
}

void ReportStartupFailure(const std::string& text) {
  const std::string line = "Kestrine.InitModule " + text;
  ShellLogError(line);
  // Start-up can fail before the log or the host's dialogs work (a host context library that
  // lacks an entry point): the failure always leaves this line on stderr as well.
  std::fprintf(stderr, "%s\n", line.c_str());
  ShowMsg(text, std::string(), true);
}

// Process detach releases what the module still holds. Created by the first start-up, after the
// objects start-up creates, so that it is destroyed before them.
struct ModuleLifetime {
  ~ModuleLifetime() {
    try {
      ShutdownForDetach();
    } catch (...) {
    }
    _g_SysInfo = nullptr;
  }
};

void ReleaseAtDetach() { static ModuleLifetime lifetime; }

// The window's own close query (a Q_INVOKABLE bool CloseQuery()), else the answer of a close
// event that the window may refuse.
bool AskClose(QWidget* window) {
  bool answer = true;
  if (QMetaObject::invokeMethod(window, "CloseQuery", Qt::DirectConnection, Q_RETURN_ARG(bool, answer))) return answer;
  QCloseEvent event;
  QCoreApplication::sendEvent(window, &event);
  return event.isAccepted();
}

}  // namespace

std::int32_t InitModule(void* hostLib) {
  try {
    int result = Startup(hostLib, ModuleCommands());
    PublishSysInfo();
    ReleaseAtDetach();
    ShellLogInfo("Kestrine.InitModule Done");
    return result;
  } catch (const TException& e) {
    ReportStartupFailure(e.Message());
  } catch (const std::exception& e) {
    ReportStartupFailure(e.what());
  } catch (...) {
    ReportStartupFailure("NVFR043");
  }
  PublishSysInfo();
  ReleaseAtDetach();
  return -1;
}

void GetConfig(char** buffer) {
  if (buffer == nullptr) return;
  std::string menu;
  try {
    menu = BuildUserMenu();
  } catch (const std::exception& e) {
    ShellLogError(std::string("Kestrine.GetConfig ") + e.what());
  } catch (...) {
    ShellLogError("Kestrine.GetConfig failed");
  }
  if (*buffer == nullptr) *buffer = new (std::nothrow) char[menu.size() + 1];
  if (*buffer == nullptr) return;
  std::memset(*buffer, 0, menu.size() + 1);
  std::memcpy(*buffer, menu.data(), menu.size());
}

std::int32_t CallFunc(const char* command, const char* params, std::int32_t, std::int32_t) {
  try {
    return DispatchCommand(command == nullptr ? "" : command, params == nullptr ? "" : params);
  } catch (...) {
    return kCallFuncHandled;
  }
}

void Show(std::uint32_t window) {
  try {
    if (QWidget* widget = WindowOf(window)) {
      widget->show();
      widget->raise();
      widget->activateWindow();
    }
  } catch (...) {
    ShellLogError("Kestrine.Show failed");
  }
}

std::int32_t CloseQuery(std::uint32_t window) {
  try {
    QWidget* widget = WindowOf(window);
    return widget == nullptr || AskClose(widget) ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

void FreeBuffer(char* buffer) { delete[] buffer; }
