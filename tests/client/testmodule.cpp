// A small module for testing the client's hosting: it exports the six entry points, reads the
// user's permissions from the host context, opens real Qt windows and talks to the host main
// window through SendHostMessage exactly as a module does.
#include <dlfcn.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "nvcomponents/tnvbrowser.h"
#include "nvplatform/export.h"
#include "nvplatform/hostmsg.h"
#include "testmodule.h"

namespace {

using ReadHandleFn = int (*)(const char*, std::intptr_t*, char*, int);
using ReadListFn = int (*)(const char*, char**, char*, int);
using FreeFn = void (*)(char*);

// Set once by InitModule; every lookup through dlsym below depends on it, so InitModule must run
// before any other entry point.
void* g_hostLib = nullptr;
// Window ids start at 1 and only grow, so an id is never given to a second window.
std::uint32_t g_nextId = 1;
std::map<std::uint32_t, QWidget*> g_windows;
// Filled by HandOver: id at byte 0, window handle at 4, tag flag at byte 9, width at 12 and height
// at 16. Bytes 8, 10 and 11 stay zero.
unsigned char g_embed[20];

// Asked anew for each message; if the symbol is missing or the read returns nonzero, the handle is
// 0.
std::intptr_t MainForm() {
  auto read = reinterpret_cast<ReadHandleFn>(dlsym(g_hostLib, "nvctx_170"));
  char err[256] = {};
  std::intptr_t handle = 0;
  if (read == nullptr || read("SYS:BASEDLL:MAINFORM", &handle, err, sizeof err) != 0) return 0;
  return handle;
}

// Empty when the entry is missing or the read fails; otherwise the host-allocated text is copied
// and then handed back to nvctx_3.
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

// Little-endian: for example, 0x01020304 is stored as bytes 04 03 02 01.
void Put32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void Send(std::uint32_t message, std::intptr_t first, std::intptr_t second) {
  SendHostMessage(MainForm(), message, first, second);
}

// Three input bytes become four digits, and a short last group is padded with '='. For example,
// "Test" gives four digits for "Tes", then two digits and "==" for "t", eight characters in all.
std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(chunk >> 18) & 63];
    out += kDigits[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
  }
  return out;
}

// Calls "Common" as the module's host services do; the answer text, or "<failed>".
std::string CallCommon(int command, const std::string& fields) {
  using CallFn = int (*)(const char*, const char*, const char*, char**, char*, int);
  auto call = reinterpret_cast<CallFn>(dlsym(g_hostLib, "nvctx_5"));
  auto release = reinterpret_cast<FreeFn>(dlsym(g_hostLib, "nvctx_3"));
  // For example, command 16 yields "COMMAND=16 ;MODULE_NAME=Common".
  std::string commandText = "COMMAND=" + std::to_string(command) + " ;MODULE_NAME=Common";
  std::string params = "[data]\r\n" + fields + "\r\n";
  char err[256] = {};
  char* answer = nullptr;
  // A missing entry point and a nonzero return both produce "<failed>", which never equals
  // "mrYes".
  if (call == nullptr || call("Common", commandText.c_str(), params.c_str(), &answer, err, sizeof err) != 0) {
    return "<failed>";
  }
  std::string text = answer != nullptr ? answer : "";
  release(answer);
  return text;
}

// Each value is Base64-encoded, so the GBK bytes of the text travel inside the field list as plain
// ASCII.
std::string BoxFields(const std::string& gbkText) {
  return "data=" + Base64("") + " ;text=" + Base64(gbkText) + " ;title=" + Base64("Test") + " ;";
}

// The destroyed connection removes the id from the table, so Show and CloseQuery on a deleted
// window find nothing. nvTag defaults to 0 for windows that never set it, such as the forms from
// commands 3 and 4.
void Register(QWidget* window) {
  std::uint32_t id = g_nextId++;
  window->setProperty("nvWindowId", id);
  if (!window->property("nvTag").isValid()) window->setProperty("nvTag", 0);
  QObject::connect(window, &QObject::destroyed, [id]() { g_windows.erase(id); });
  g_windows[id] = window;
}

QWidget* NewWindow(const char* className, const QString& title, bool tagged, const std::string& params) {
  auto* window = new QWidget;
  window->setObjectName(className);
  window->setWindowTitle(title);
  window->setProperty("nvTag", tagged ? 1 : 0);
  window->resize(480, 320);
  auto* layout = new QVBoxLayout(window);
  // fromLatin1 maps each parameter byte to one character, so non-ASCII bytes are shown
  // unconverted.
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
  // 123456 is passed as the first argument of the help message.
  QObject::connect(help, &QPushButton::clicked, window, []() { Send(NVMSG_HELP, 123456, 0); });
  QObject::connect(exchange, &QPushButton::clicked, window, []() { Send(NVMSG_AFTER_EXCHANGE, 0, 0); });
  // Only the low 32 bits of the native window id are sent. Esc and the exit button share this
  // lambda.
  auto close = [window]() { Send(NVMSG_WINDOW_CLOSED, static_cast<std::intptr_t>(window->winId() & 0xFFFFFFFFu), 0); };
  QObject::connect(exit, &QPushButton::clicked, window, close);
  // Esc is the exit button's key, as in the module's framework (a window shortcut).
  QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window, close);
  Register(window);
  return window;
}

QString Utf8Of(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// Single-shot timer: each timeout runs InitForm once and only then marks the window as
// initialised.
TTemplateFrm::TTemplateFrm() {
  initTimer_.setSingleShot(true);
  connect(&initTimer_, &QTimer::timeout, this, [this]() {
    InitForm();
    setProperty("nvInitialised", true);
  });
}

void TTemplateFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each showing clears the flag and restarts the 50 ms wait. A second showing within that wait
  // restarts it, so InitForm runs once, later.
  setProperty("nvInitialised", false);
  initTimer_.start(50);
}

TTestFormFrm::TTestFormFrm() {
  setObjectName("TTestFormFrm");
  setWindowTitle(Utf8Of("测试表单"));
  auto* layout = new QVBoxLayout(this);
  name_ = new QLineEdit;
  name_->setObjectName("edName");
  // Text longer than 10 characters is cut off by the line edit.
  name_->setMaxLength(10);
  currency_ = new QComboBox;
  currency_->setObjectName("cbxCcy");
  auto* flag = new QCheckBox("flag");
  flag->setObjectName("chkFlag");
  auto* first = new QRadioButton("first");
  first->setObjectName("rbtnFirst");
  first->setChecked(true);
  auto* second = new QRadioButton("second");
  second->setObjectName("rbtnSecond");
  auto* date = new QDateEdit(QDate(2026, 1, 1));
  date->setObjectName("dtDate");
  date->setDisplayFormat("yyyy-MM-dd");
  date->setMinimumDate(QDate(2000, 1, 1));
  auto* rows = new QTableWidget(3, 2);
  rows->setObjectName("lvRows");
  rows->setHorizontalHeaderLabels({Utf8Of("编号"), Utf8Of("金额")});
  rows->setSelectionBehavior(QAbstractItemView::SelectRows);
  rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* checks = new QTableWidget(3, 1);
  checks->setObjectName("lvChecks");
  checks->setHorizontalHeaderLabels({Utf8Of("编号")});
  // Rows hold EF1..EF3 with amounts 100.00, 200.00 and 300.00. The second table repeats the
  // numbers as unchecked, checkable items.
  for (int row = 0; row < 3; ++row) {
    QString number = QStringLiteral("EF%1").arg(row + 1);
    rows->setItem(row, 0, new QTableWidgetItem(number));
    rows->setItem(row, 1, new QTableWidgetItem(QStringLiteral("%1.00").arg((row + 1) * 100)));
    auto* check = new QTableWidgetItem(number);
    check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
    check->setCheckState(Qt::Unchecked);
    checks->setItem(row, 0, check);
  }
  auto* label = new QLabel(Utf8Of("客户名称"));
  label->setObjectName("lblName");
  file_ = new QLabel;
  file_->setObjectName("lblFile");
  note_ = new QLabel;
  note_->setObjectName("lblNote");
  auto* submit = new QPushButton(Utf8Of("提交(&S)"));
  submit->setObjectName("btnSubmit");
  auto* choose = new QPushButton(Utf8Of("导入..."));
  choose->setObjectName("btnImport");
  auto* modal = new QPushButton(Utf8Of("备注"));
  modal->setObjectName("btnNote");
  auto* sign = new QPushButton(Utf8Of("签名"));
  sign->setObjectName("btnSign");
  auto* signature = new QLabel;
  signature->setObjectName("lblSign");
  connect(sign, &QPushButton::clicked, this,
          [signature]() { signature->setText(QString::fromStdString(CallCommon(22, ""))); });
  notesList_ = new QTableWidget(0, 1);
  notesList_->setObjectName("lvNotes");
  notesList_->setHorizontalHeaderLabels({Utf8Of("备注")});
  auto* disabled = new QPushButton(Utf8Of("打印"));
  disabled->setObjectName("btnPrint");
  // Left disabled for good; nothing enables it.
  disabled->setEnabled(false);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{label, name_, currency_, flag, first, second, date, rows, checks, file_, note_,
                                       notesList_, submit, choose, modal, sign, signature, disabled}) {
    layout->addWidget(widget);
  }
  connect(submit, &QPushButton::clicked, this, &TTestFormFrm::Submit);
  connect(choose, &QPushButton::clicked, this, [this]() {
    // The answer is decoded as local 8-bit text.
    file_->setText(QString::fromLocal8Bit(CallCommon(30, "Dir= ;Filter=All (*) ;Title=Import ;").c_str()));
  });
  connect(modal, &QPushButton::clicked, this, &TTestFormFrm::OpenModal);
}

void TTestFormFrm::InitForm() {
  // Filled only once loaded: a step that ran earlier would find the box empty.
  currency_->clear();
  currency_->addItem(Utf8Of("USD-美元"), QByteArray("USD"));
  currency_->addItem(Utf8Of("EUR-欧元"), QByteArray("EUR"));
  // Index -1 leaves no currency chosen, so currentData() stays empty until the user picks one.
  currency_->setCurrentIndex(-1);
}

void TTestFormFrm::Submit() {
  // GBK "submit?" and "submitted".
  if (CallCommon(16, BoxFields("\xCC\xE1\xBD\xBB?")) != "mrYes") return;
  // For example, name "ABC" with the first currency gives "ABC/USD". With no currency chosen, the
  // text after the slash is empty.
  std::string values = name_->text().toStdString() + "/" + currency_->currentData().toByteArray().toStdString();
  CallCommon(11, BoxFields("\xD2\xD1\xCC\xE1\xBD\xBB " + values));
}

void TTestFormFrm::OpenModal() {
  // Each pass builds a fresh dialog on the stack. Only the kSaveAndNew result (2) loops; Accepted
  // (1) and Rejected (0) end after the notes list is reloaded.
  for (;;) {
    TTestModalFrm modal(this);
    int result = modal.exec();
    // A rejection adds a placeholder note and leaves the note label unchanged. This includes Esc,
    // which QDialog treats as reject without asking.
    if (result == QDialog::Rejected) {
      notes_ << Utf8Of("(放弃)");
    } else {
      note_->setText(modal.Note());
      notes_ << modal.Note();
    }
    ReloadNotes();
    if (result != TTestModalFrm::kSaveAndNew) return;
  }
}

void TTestFormFrm::ReloadNotes() {
  // The answer arrives through the event loop, after every event already waiting there.
  QEventLoop answer;
  // The queued quit is processed only after events already queued, so exec() returns once those
  // have run.
  QMetaObject::invokeMethod(&answer, &QEventLoop::quit, Qt::QueuedConnection);
  answer.exec();
  // The whole list is rebuilt from notes_ each time, so it always has one row per recorded note.
  notesList_->setRowCount(static_cast<int>(notes_.size()));
  for (int row = 0; row < notes_.size(); ++row) notesList_->setItem(row, 0, new QTableWidgetItem(notes_[row]));
}

TTestModalFrm::TTestModalFrm(QWidget* owner) : QDialog(owner) {
  setObjectName("TTestModalFrm");
  setProperty("nvInitialised", false);
  auto* layout = new QVBoxLayout(this);
  note_ = new QLineEdit;
  note_->setObjectName("edNote");
  // The edit accepts no typing until 50 ms after the dialog is shown.
  note_->setEnabled(false);
  auto* ok = new QPushButton(Utf8Of("确定(&O)"));
  ok->setObjectName("btnOk");
  auto* more = new QPushButton(Utf8Of("再写一条"));
  more->setObjectName("btnMore");
  auto* drop = new QPushButton(Utf8Of("放弃"));
  drop->setObjectName("btnDrop");
  for (QWidget* widget : std::initializer_list<QWidget*>{note_, ok, more, drop}) layout->addWidget(widget);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // done(2) closes the dialog with a result distinct from both Accepted and Rejected; OpenModal
  // checks for it.
  connect(more, &QPushButton::clicked, this, [this]() { done(kSaveAndNew); });
  connect(drop, &QPushButton::clicked, this, [this]() {
    // GBK "drop the note?"
    if (CallCommon(16, BoxFields("\xB7\xC5\xC6\xFA\xB1\xB8\xD7\xA2?")) == "mrYes") reject();
  });
}

QString TTestModalFrm::Note() const { return note_->text(); }

void TTestModalFrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QTimer::singleShot(50, this, [this]() {
    note_->setEnabled(true);
    setProperty("nvInitialised", true);
  });
}

namespace {

void HandOver(QWidget* window) {
  // Cleared first so that bytes not written below are zero, not left over from the previous
  // window.
  std::memset(g_embed, 0, sizeof g_embed);
  Put32(g_embed, window->property("nvWindowId").toUInt());
  Put32(g_embed + 4, static_cast<std::uint32_t>(window->winId()));
  // Only 0 or 1 is stored, whatever nonzero tag value the window holds.
  g_embed[9] = window->property("nvTag").toInt() != 0 ? 1 : 0;
  Put32(g_embed + 12, static_cast<std::uint32_t>(window->width()));
  Put32(g_embed + 16, static_cast<std::uint32_t>(window->height()));
  Send(NVMSG_NEW_WINDOW, 0, reinterpret_cast<std::intptr_t>(g_embed));
}

bool Has(const std::string& permissions, const char* oprstp) {
  // The " ;" is part of the search, so "OPRSTP=BUSOPR ;" matches but "OPRSTP=BUSOPRX ;" does not.
  return permissions.find(std::string("OPRSTP=") + oprstp + " ;") != std::string::npos;
}

}  // namespace

NV_EXPORT int InitModule(void* hostLib) {
  g_hostLib = hostLib;
  return 0;
}

// If the user has neither role the text is empty, and the caller still gets a buffer holding just
// a terminating zero. The buffer is released through FreeBuffer.
NV_EXPORT int GetConfig(char** buffer) {
  std::string permissions = Permissions();
  bool operatorRole = Has(permissions, "BUSOPR");
  bool approverRole = Has(permissions, "BUSAUT");
  std::string text;
  if (operatorRole || approverRole) {
    text += "[INFO]\r\nMODULE_NAME=TestModule\r\n[ONLINE-MENU]\r\n";
    text += "MENU=Business(&B) ;STATUS=ENABLED\r\nMENU=/Queries(&Q) ;STATUS=ENABLED\r\n";
    text += "MENU=//Query window(&A) ;COMMAND=1 ;STATUS=ENABLED\r\n";
    // The two operator-only lines add commands 2 and 3. An approver alone sees command 1 and the
    // approve entry.
    if (operatorRole) text += "MENU=//Apply window(&C) ;COMMAND=2 ;STATUS=ENABLED\r\n";
    // GBK "form"
    if (operatorRole) text += "MENU=//\xB1\xED\xB5\xA5(&F) ;COMMAND=3 ;STATUS=ENABLED\r\n";
    if (approverRole) text += "MENU=//Approve window(&D) ;COMMAND=8 ;STATUS=ENABLED\r\n";
    text += "[CUSTOM-CALLFUNC]\r\n";
    if (approverRole) text += "KEY=N33010Auth ;COMMAND=8\r\n";
    // Added for either role, unlike the approval key above it.
    text += "KEY=N33010ViewNote ;COMMAND=24\r\n";
  }
  *buffer = static_cast<char*>(std::calloc(text.size() + 1, 1));
  std::memcpy(*buffer, text.data(), text.size());
  return 0;
}

NV_EXPORT int CallFunc(const char* command, const char* params, int, int) {
  // Base 0 also accepts hex, so "0x8" gives 8. Text with no leading number parses as 0 and falls
  // to default, which returns 2.
  long number = std::strtol(command, nullptr, 0);
  const char* className = nullptr;
  QString title;
  bool tagged = false;
  switch (number) {
    case 1:
      className = "TTestQueryFrm";
      title = QString::fromUtf8("测试查询");
      break;
    case 2:
      className = "TTestApplyFrm";
      title = QString::fromUtf8("测试申请");
      // Only the apply window is handed over with the tag byte set.
      tagged = true;
      break;
    case 8:
      className = "TTestAuthFrm";
      title = QString::fromUtf8("测试审批");
      break;
    case 24:
      className = "TTestNoticeFrm";
      title = QString::fromUtf8("测试通知");
      break;
    case 4: {
      // A page view showing the page file named by the parameter text.
      auto* window = new QWidget;
      window->setObjectName("TTestPageFrm");
      window->setWindowTitle(QString::fromUtf8("测试页面"));
      auto* browser = new TNVBrowser(window);
      browser->setObjectName("wbPage");
      (new QVBoxLayout(window))->addWidget(browser);
      // A null parameter pointer becomes an empty file name.
      browser->LoadFile(params != nullptr ? params : "");
      Register(window);
      HandOver(window);
      return 0;
    }
    case 3: {
      auto* form = new TTestFormFrm;
      Register(form);
      HandOver(form);
      return 0;
    }
    default:
      return 2;
  }
  // Reached only by cases 1, 2, 8 and 24; cases 3 and 4 register and hand over their own windows
  // and return early.
  HandOver(NewWindow(className, title, tagged, params != nullptr ? params : ""));
  return 0;
}

NV_EXPORT void Show(std::uint32_t window) {
  auto it = g_windows.find(window);
  // Unknown or already-destroyed ids are ignored.
  if (it == g_windows.end()) return;
  it->second->show();
  it->second->raise();
}

NV_EXPORT int CloseQuery(std::uint32_t window) {
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return 1;
  auto* refuse = it->second->findChild<QCheckBox*>("chkRefuse");
  // The result is 0 only when the window exists and its "refuse close" box is checked. Unknown ids
  // and windows without that box, such as the form from command 3, give 1.
  return refuse != nullptr && refuse->isChecked() ? 0 : 1;
}

// Pairs with the calloc in GetConfig.
NV_EXPORT void FreeBuffer(char* buffer) { std::free(buffer); }
