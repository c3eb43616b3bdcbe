/*
 * Brings the module up from a host library handle and takes it down again. Startup first runs
 * Shutdown, so a repeated start begins from an empty state. It then binds the host context and
 * builds the shared objects in dependency order: the base library before the sibling handles, the
 * services before the open-window set and printing, and the command table last. Shutdown and
 * ShutdownForDetach share one teardown path; only the full Shutdown also empties the command table
 * and releases the catalogue.
 */
#include "shell/dispatch/startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "nvcomponents/nvtext.h"

#include "shell/core/moduleservices.h"
#include "shell/core/nvbaselib.h"
#include "shell/core/questionfallback.h"
#include "shell/core/textcatalogue.h"
#include "shell/dispatch/openwindows.h"
#include "shell/hostctx/hostcontext.h"

namespace {

constexpr qlonglong kLoginFormMark = 0x04A2CFC8;

// A function-local static, so the handle exists before any start and stays 0 until Startup records
// a main application handle.
std::intptr_t& HostApplication() {
  static std::intptr_t handle = 0;
  return handle;
}

void CreateBaseLib() {
  // Runs once per process: a later Startup keeps the existing base library instead of binding it
  // again.
  if (ModuleBaseLib()) return;
  auto handle = reinterpret_cast<void*>(THostContext::Instance().GetHandle("SYS:BASEDLL:NVBASE"));
  SetModuleBaseLib(std::make_shared<TNVBaseLib>(handle));
}

bool PlatformQuestion(const std::string& title, const std::string& text) {
  // Without a QApplication no message box can be shown, so the question is answered no.
  if (QApplication::instance() == nullptr) return false;
  auto answer = QMessageBox::question(nullptr, NVText::ToQt(title), NVText::ToQt(text));
  return answer == QMessageBox::Yes;
}

}  // namespace

bool LoginWindowPresent() {
  if (QApplication::instance() == nullptr) return false;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QVariant mark = window->property("NelvarLoginForm");
    if (mark.isValid() && mark.toLongLong() == kLoginFormMark) return true;
  }
  return false;
}

std::intptr_t AttachedHostApplication() { return HostApplication(); }

int Startup(void* hostLib, std::span<const TCommandDef> commands) {
  Shutdown();
  const THostContext& ctx = THostContext::Bind(hostLib);
  CatalogueUseHost();
  CreateSysInfo();
  std::string appName = ctx.GetText("SYS:BASE:APPNAM");
  CreateBaseLib();
  TSiblingHandles handles = ReadSiblingHandles();
  CreateServices(handles, appName);
  CreateModuleOpenWindows();
  // While a login form is open, attachment is skipped and the handle keeps its earlier value,
  // which is 0 on the first start.
  if (!LoginWindowPresent()) HostApplication() = handles.mainApp;
  SetQuestionFallback(PlatformQuestion);
  CreatePrint(handles);
  ModuleCommandTable().Fill(commands);
  return 0;
}

void Shutdown() {
  ShutdownForDetach();
  ModuleCommandTable().Clear();
  CatalogueRelease();
}

void ShutdownForDetach() {
  FreeModuleOpenWindows();
  FreeServices();
}
