// The module's exports: thin wrappers that catch everything at the boundary.
#include "shell/kestrine.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <new>

#include "factoring/modulecommands.h"
#include "formats/texception.h"
#include "shell/commanddispatch.h"
#include "shell/hostservices.h"
#include "shell/menuconfig.h"
#include "shell/openwindows.h"
#include "shell/shelllog.h"
#include "shell/startup.h"

namespace {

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
