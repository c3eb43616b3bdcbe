// A small module for testing the client's hosting: it exports the six entry points, reads the
// user's permissions from the host context, opens real Qt windows and talks to the host main
// window through SendHostMessage exactly as a module does.
#include <dlfcn.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "nvplatform/export.h"
#include "nvplatform/hostmsg.h"

namespace {

using ReadHandleFn = int (*)(const char*, std::intptr_t*, char*, int);
using ReadListFn = int (*)(const char*, char**, char*, int);
using FreeFn = void (*)(char*);

void* g_hostLib = nullptr;
std::uint32_t g_nextId = 1;
std::map<std::uint32_t, QWidget*> g_windows;
unsigned char g_embed[20];

std::intptr_t MainForm() {
  auto read = reinterpret_cast<ReadHandleFn>(dlsym(g_hostLib, "nvctx_170"));
  char err[256] = {};
  std::intptr_t handle = 0;
  if (read == nullptr || read("SYS:BASEDLL:MAINFORM", &handle, err, sizeof err) != 0) return 0;
  return handle;
}

std::string Permissions() {
  auto read = reinterpret_cast<ReadListFn>(dlsym(g_hostLib, "nvctx_220"));
  auto release = reinterpret_cast<FreeFn>(dlsym(g_hostLib, "nvctx_3"));
  char err[256] = {};
  char* lines = nullptr;
  if (read == nullptr || read("SYS:USER:VPAUTY", &lines, err, sizeof err) != 0) return {};
  std::string text = lines != nullptr ? lines : "";
  release(lines);
  return text;
}

void Put32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void Send(std::uint32_t message, std::intptr_t first, std::intptr_t second) {
  SendHostMessage(MainForm(), message, first, second);
}

QWidget* NewWindow(const char* className, const QString& title, bool tagged, const std::string& params) {
  auto* window = new QWidget;
  std::uint32_t id = g_nextId++;
  window->setObjectName(className);
  window->setWindowTitle(title);
  window->setProperty("nvWindowId", id);
  window->setProperty("nvTag", tagged ? 1 : 0);
  window->resize(480, 320);
  auto* layout = new QVBoxLayout(window);
  auto* label = new QLabel(QString::fromLatin1(params.c_str()));
  label->setObjectName("lblParams");
  layout->addWidget(label);
  auto* refuse = new QCheckBox("refuse close");
  refuse->setObjectName("chkRefuse");
  layout->addWidget(refuse);
  auto* status = new QPushButton("status");
  status->setObjectName("btnStatus");
  auto* help = new QPushButton("help");
  help->setObjectName("btnHelp");
  auto* exit = new QPushButton("exit");
  exit->setObjectName("btnExit");
  auto* exchange = new QPushButton("exchange");
  exchange->setObjectName("btnExchange");
  layout->addWidget(status);
  layout->addWidget(help);
  layout->addWidget(exchange);
  layout->addWidget(exit);
  QObject::connect(status, &QPushButton::clicked, window, []() {
    // GBK for "query done"
    static const char kText[] = "\xB2\xE9\xD1\xAF\xCD\xEA\xB3\xC9";
    Send(NVMSG_STATUS_TEXT, reinterpret_cast<std::intptr_t>(kText), 0);
  });
  QObject::connect(help, &QPushButton::clicked, window, []() { Send(NVMSG_HELP, 123456, 0); });
  QObject::connect(exchange, &QPushButton::clicked, window, []() { Send(NVMSG_AFTER_EXCHANGE, 0, 0); });
  QObject::connect(exit, &QPushButton::clicked, window, [window]() {
    Send(NVMSG_WINDOW_CLOSED, static_cast<std::intptr_t>(window->winId() & 0xFFFFFFFFu), 0);
  });
  QObject::connect(window, &QObject::destroyed, [id]() { g_windows.erase(id); });
  g_windows[id] = window;
  return window;
}

void HandOver(QWidget* window) {
  std::memset(g_embed, 0, sizeof g_embed);
  Put32(g_embed, window->property("nvWindowId").toUInt());
  Put32(g_embed + 4, static_cast<std::uint32_t>(window->winId()));
  g_embed[9] = window->property("nvTag").toInt() != 0 ? 1 : 0;
  Put32(g_embed + 12, static_cast<std::uint32_t>(window->width()));
  Put32(g_embed + 16, static_cast<std::uint32_t>(window->height()));
  Send(NVMSG_NEW_WINDOW, 0, reinterpret_cast<std::intptr_t>(g_embed));
}

bool Has(const std::string& permissions, const char* oprstp) {
  return permissions.find(std::string("OPRSTP=") + oprstp + " ;") != std::string::npos;
}

}  // namespace

NV_EXPORT int InitModule(void* hostLib) {
  g_hostLib = hostLib;
  return 0;
}

NV_EXPORT int GetConfig(char** buffer) {
  std::string permissions = Permissions();
  bool operatorRole = Has(permissions, "BUSOPR");
  bool approverRole = Has(permissions, "BUSAUT");
  std::string text;
  if (operatorRole || approverRole) {
    text += "[INFO]\r\nMODULE_NAME=TestModule\r\n[ONLINE-MENU]\r\n";
    text += "MENU=Business(&B) ;STATUS=ENABLED\r\nMENU=/Queries(&Q) ;STATUS=ENABLED\r\n";
    text += "MENU=//Query window(&A) ;COMMAND=1 ;STATUS=ENABLED\r\n";
    if (operatorRole) text += "MENU=//Apply window(&C) ;COMMAND=2 ;STATUS=ENABLED\r\n";
    if (approverRole) text += "MENU=//Approve window(&D) ;COMMAND=8 ;STATUS=ENABLED\r\n";
    text += "[CUSTOM-CALLFUNC]\r\n";
    if (approverRole) text += "KEY=N33010Auth ;COMMAND=8\r\n";
    text += "KEY=N33010ViewNote ;COMMAND=24\r\n";
  }
  *buffer = static_cast<char*>(std::calloc(text.size() + 1, 1));
  std::memcpy(*buffer, text.data(), text.size());
  return 0;
}

NV_EXPORT int CallFunc(const char* command, const char* params, int, int) {
  long number = std::strtol(command, nullptr, 0);
  const char* className = nullptr;
  QString title;
  bool tagged = false;
  switch (number) {
    case 1: className = "TTestQueryFrm"; title = QString::fromUtf8("测试查询"); break;
    case 2: className = "TTestApplyFrm"; title = QString::fromUtf8("测试申请"); tagged = true; break;
    case 8: className = "TTestAuthFrm"; title = QString::fromUtf8("测试审批"); break;
    case 24: className = "TTestNoticeFrm"; title = QString::fromUtf8("测试通知"); break;
    default: return 2;
  }
  HandOver(NewWindow(className, title, tagged, params != nullptr ? params : ""));
  return 0;
}

NV_EXPORT void Show(std::uint32_t window) {
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return;
  it->second->show();
  it->second->raise();
}

NV_EXPORT int CloseQuery(std::uint32_t window) {
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return 1;
  auto* refuse = it->second->findChild<QCheckBox*>("chkRefuse");
  return refuse != nullptr && refuse->isChecked() ? 0 : 1;
}

NV_EXPORT void FreeBuffer(char* buffer) { std::free(buffer); }
