// libkestrine.so as the host sees it: loaded with dlopen beside the real stand-in libraries,
// driven only through its exports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstring>

#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "testhost.h"

namespace {

using InitModuleFn = std::int32_t (*)(void*);
using GetConfigFn = void (*)(char**);
using CallFuncFn = std::int32_t (*)(const char*, const char*, std::int32_t, std::int32_t);
using ShowFn = void (*)(std::uint32_t);
using CloseQueryFn = std::int32_t (*)(std::uint32_t);
using FreeBufferFn = void (*)(char*);

// Binary read so CR LF and GBK bytes of the golden menu compare exactly.
std::string Golden(const char* name) {
  std::ifstream in(std::string(KX_SOURCE_DIR "/tests/shell/golden/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Twice the input is enough because each Chinese character takes three UTF-8 bytes but two GBK
// bytes.
std::string Gbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The embed record as the host reads it.
#pragma pack(push, 1)
struct TEmbedRecordView {
  // Compared with each top-level widget's nvWindowId property to find the window handed over.
  std::uint32_t window;
  std::uint32_t nativeHandle;
  std::uint8_t reserved;
  // Compared with the tag column of kCommandTable.
  std::uint8_t tagged;
  std::uint8_t padding[2];
  std::int32_t width;
  std::int32_t height;
};
#pragma pack(pop)

// The menu's commands: the window each opens and the tag the host reads from the embed record.
struct CommandLine {
  int command;
  const char* window;
  int tag;
};
// One row per menu command, 1 to 24. The window name must equal the Qt class name of the widget
// the command opens.
const CommandLine kCommandTable[] = {
    {1, "TLimitApplyFrm", 1},
    {2, "TLimitChangeFrm", 1},
    {3, "TInvoiceTransferFrm", 1},
    {4, "TFactFinancingFrm", 1},
    {5, "TCreditNoteApplyFrm", 1},
    {6, "TIndirectPayFrm", 1},
    {7, "TExportQueryFrm", 0},
    {8, "TExportAuthFrm", 0},
    {9, "TExportCancelFrm", 1},
    {10, "TQueryAssociatedLimitFrm", 0},
    {11, "TPaymentConfirmFrm", 1},
    {12, "TImportQueryFrm", 1},
    {13, "TImportAuthFrm", 1},
    {14, "TImportCancelFrm", 1},
    {15, "TReceivableAccountQueryFrm", 0},
    {16, "TReceiveDetailQueryFrm", 0},
    {17, "TDiscountQueryFrm", 0},
    {18, "TDisputeQueryFrm", 0},
    {19, "TFinancingInfoQueryFrm", 0},
    {20, "TQryReceivableDetailFrm", 0},
    {21, "TQryPaidUpDetailFrm", 0},
    {22, "TQryImportDiscountFrm", 0},
    {23, "TQryImportDisputeFrm", 0},
    {24, "TViewNoticeFrm", 0},
};
// The commands whose windows have not landed yet: they answer "this function is not available
// yet". This set only shrinks; at the end it is empty.
const std::set<int> kNotAvailableYet = {};

class Module : public ::testing::Test {
 protected:
  static TestHost& Host() {
    static TestHost host;
    return host;
  }
  // QApplication is a static so it outlives every widget, and its argc and argv are static because
  // they must stay valid for the application's lifetime. The module is opened once for the suite.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "shell_module_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    module_ = OpenKxLib("kestrine");
    ASSERT_NE(module_, nullptr) << dlerror();
  }
  void SetUp() override {
    Host().Reset();
    auto& ctx = THostContext::Instance();
    for (auto [key, lib] : {std::pair{"SYS:BASEDLL:NVCRYPT", "nvcrypt"},
                            {"SYS:BASEDLL:NVCOM", "nvcom"},
                            {"SYS:BASEDLL:NVBASE", "nvbase"},
                            {"SYS:BASEDLL:PRINT", "nvprint"},
                            {"SYS:BASEDLL:EXCEL", "nvfiles"}}) {
      void* handle = OpenKxLib(lib);
      ASSERT_NE(handle, nullptr) << dlerror();
      ctx.SetObject(key, handle);
    }
    ctx.SetObject("SYS:BASEDLL:FINANCE", nullptr);
    ctx.SetObject("SYS:BASEDLL:MAINAPP", nullptr);
    ctx.SetText("SYS:LOCALFILE:ROOTDIR", KX_BINARY_DIR "/");
    ctx.SetText("SYS:CORP:CORPTYPE", "C");
    ctx.SetText("SYS:USER:ADMTYPE", "S");
    ctx.SetInt("SYS:USER:CERTLOGIN", 0);
    ctx.SetLong("SYS:USER:STATUS", 1);
    // Both O and A rights on N33010 give the full golden menu.
    Host().SetRights({{"N33010", "BUSOPR"}, {"N33010", "BUSAUT"}});
    ASSERT_EQ(Fn<InitModuleFn>("InitModule")(Host().ctxLib), 0);
  }

  template <typename F>
  static F Fn(const char* name) {
    // A missing export throws with its name instead of calling through a null pointer.
    auto fn = KxSym<F>(module_, name);
    if (fn == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    return fn;
  }

  static std::string Menu() {
    char* buffer = nullptr;
    // A null buffer pointer asks GetConfig to allocate. The text is copied before FreeBuffer
    // releases it.
    Fn<GetConfigFn>("GetConfig")(&buffer);
    EXPECT_NE(buffer, nullptr);
    std::string text = buffer == nullptr ? "" : buffer;
    Fn<FreeBufferFn>("FreeBuffer")(buffer);
    return text;
  }

  // The window the last message 1230 handed over, and its embed record.
  static QWidget* HandedOver(TEmbedRecordView& record) {
    auto sent = Host().Messages(NVMSG_NEW_WINDOW);
    if (sent.empty()) return nullptr;
    std::memcpy(&record, reinterpret_cast<const void*>(sent.back().second), sizeof record);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->property("nvWindowId").toUInt() == record.window) return w;
    return nullptr;
  }

  static void* module_;
};
void* Module::module_ = nullptr;

TEST_F(Module, ExportsExactlyTheSixEntryPointsAndTheFacade) {
  // nm lists only the defined external dynamic symbols, and the third field of each line is the
  // name. pclose returning 0 means nm ran and succeeded.
  std::string command = "nm -D --defined-only --extern-only " + KxLibDir() + "/libkestrine.so";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    if (!name.empty()) names.insert(name);
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(names, (std::set<std::string>{"CallFunc", "CloseQuery", "FreeBuffer", "GetConfig", "InitModule", "Show",
                                          "_g_SysInfo"}));
  // After InitModule the exported facade pointer is set.
  EXPECT_NE(*KxSym<void**>(module_, "_g_SysInfo"), nullptr);
}

TEST_F(Module, MenuByRole) {
  const std::string all = Golden("menu_both.gbk");
  EXPECT_EQ(Menu(), all);
  // Rights changed after InitModule still change the menu, so GetConfig reads the rights on each
  // call.
  Host().SetRights({{"N33010", "BUSOPR"}});
  std::string operatorMenu = Menu();
  EXPECT_EQ(operatorMenu.find("KEY=N33010Auth"), std::string::npos);
  EXPECT_NE(operatorMenu.find(";COMMAND=1 "), std::string::npos);
  Host().SetRights({{"N33010", "BUSAUT"}});
  std::string approverMenu = Menu();
  EXPECT_EQ(approverMenu.find(";COMMAND=1 "), std::string::npos);
  EXPECT_NE(approverMenu.find("KEY=N33010Auth ;COMMAND=8\r\n"), std::string::npos);
  Host().SetRights({{"N20000", "BUSOPR"}});
  EXPECT_EQ(Menu(), "");
}

TEST_F(Module, GetConfigBuffers) {
  char* fresh = nullptr;
  Fn<GetConfigFn>("GetConfig")(&fresh);
  ASSERT_NE(fresh, nullptr);
  std::string first(fresh);
  EXPECT_EQ(first, Golden("menu_both.gbk"));
  // The caller's buffer is sized first.size() + 1, and GetConfig writes into it in place. The
  // pointer is unchanged, and the last 'x' becomes the terminator.
  std::string own(first.size() + 1, 'x');
  char* buffer = own.data();
  Fn<GetConfigFn>("GetConfig")(&buffer);
  EXPECT_EQ(buffer, own.data());
  EXPECT_EQ(std::string(buffer), first);
  EXPECT_EQ(own.back(), '\0');
  Fn<FreeBufferFn>("FreeBuffer")(fresh);
  // A null pointer to the buffer pointer must be tolerated.
  Fn<GetConfigFn>("GetConfig")(nullptr);
}

TEST_F(Module, FailingHostGivesAnEmptyMenuNotACrash) {
  Host().FailAll("host context gone");
  // Host failures and a missing CORPTYPE both end in an empty menu instead of an exception leaving
  // the export.
  EXPECT_EQ(Menu(), "");
  Host().FailAll(nullptr);
  THostContext::Instance().RemoveText("SYS:CORP:CORPTYPE");
  EXPECT_EQ(Menu(), "");
}

TEST_F(Module, CallFuncRejectsUnknownCommandsAndToleratesNulls) {
  auto callFunc = Fn<CallFuncFn>("CallFunc");
  // Non-numeric text, 0, 25 past the table, and null arguments all return 2. Show and CloseQuery
  // on an unknown id hand over nothing, and CloseQuery still answers 1.
  EXPECT_EQ(callFunc("abc", "", 0, 0), 2);
  EXPECT_EQ(callFunc("25", "", 0, 0), 2);
  EXPECT_EQ(callFunc("0", "[data]\r\n", 0, 0), 2);
  EXPECT_EQ(callFunc(nullptr, nullptr, 0, 0), 2);
  Fn<ShowFn>("Show")(12345);
  EXPECT_EQ(Fn<CloseQueryFn>("CloseQuery")(12345), 1);
  EXPECT_TRUE(Host().Messages(NVMSG_NEW_WINDOW).empty());
}

TEST_F(Module, EveryMenuCommandOpensItsWindowOrSaysItIsNotAvailable) {
  auto callFunc = Fn<CallFuncFn>("CallFunc");
  // A notice call carries its notice; command 8 opens import approval for import business.
  const char* notice = "[data]\r\nINTTY1=E01 ;TRXNBR=NT0001 ;\r\n";
  for (const CommandLine& line : kCommandTable) {
    // Cleared so HandedOver sees only this command's message. The dialog count is taken first so a
    // new dialog can be located.
    Host().messages.clear();
    int dialogs = Host().DialogCount();
    std::string command = std::to_string(line.command);
    // Only command 24 gets notice data; every other command gets empty data.
    ASSERT_EQ(callFunc(command.c_str(), line.command == 24 ? notice : "", 0, 0), 0) << line.window;
    TEmbedRecordView record{};
    QWidget* window = HandedOver(record);
    if (kNotAvailableYet.contains(line.command)) {
      EXPECT_EQ(window, nullptr) << line.window;
      ASSERT_EQ(Host().DialogCount(), dialogs + 1) << line.window;
      EXPECT_EQ(Host().Dialog(dialogs, "text"), Gbk("此功能尚未提供。")) << line.window;
      continue;
    }
    ASSERT_NE(window, nullptr) << line.window;
    EXPECT_STREQ(window->metaObject()->className(), line.window);
    EXPECT_EQ(record.tagged, line.tag) << line.window;
    // Deleted so earlier windows do not stay among the top-level widgets that HandedOver searches.
    delete window;
  }
  Host().messages.clear();
  if (kNotAvailableYet.contains(13)) return;
  // With RSV30Z=IMP, command 8 opens TImportAuthFrm instead of the TExportAuthFrm in the table. It
  // is skipped while command 13's window is listed as not available.
  ASSERT_EQ(callFunc("8", "[data]\r\nREQNBR=R1 ;RSV30Z=IMP ;\r\n", 0, 0), 0);
  TEmbedRecordView record{};
  QWidget* window = HandedOver(record);
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(window->metaObject()->className(), "TImportAuthFrm");
  delete window;
}

TEST_F(Module, AModuleWindowIsHandedOverShownAndAskedToClose) {
  Host().SetRights({{"N33010", "BUSOPR"}});
  ASSERT_EQ(Fn<CallFuncFn>("CallFunc")("15", "", 0, 0), 0);
  auto sent = Host().Messages(NVMSG_NEW_WINDOW);
  ASSERT_EQ(sent.size(), 1u);
  std::uint32_t id = 0;
  // The first four bytes of the embed record are the window id.
  std::memcpy(&id, reinterpret_cast<const void*>(sent[0].second), sizeof id);
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("nvWindowId").toUInt() == id) window = w;
  ASSERT_NE(window, nullptr);
  Fn<ShowFn>("Show")(id);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->objectName(), "TReceivableAccountQueryFrm");
  // CloseQuery answers 1 and leaves the window visible, so it does not close the window itself.
  EXPECT_EQ(Fn<CloseQueryFn>("CloseQuery")(id), 1);
  EXPECT_TRUE(window->isVisible());

  QPointer<QWidget> first(window);
  ASSERT_EQ(Fn<InitModuleFn>("InitModule")(Host().ctxLib), 0);
  // The QPointer becomes null once its widget is deleted, showing that the repeat InitModule
  // destroyed the window.
  EXPECT_FALSE(first);
}

TEST_F(Module, SecondInitModuleKeepsTheBindingAndRenewsTheFacade) {
  ASSERT_EQ(Fn<InitModuleFn>("InitModule")(Host().ctxLib), 0);
  // A repeat InitModule succeeds, the facade is set again, and the menu is unchanged.
  EXPECT_NE(*KxSym<void**>(module_, "_g_SysInfo"), nullptr);
  EXPECT_EQ(Menu(), Golden("menu_both.gbk"));
}

TEST_F(Module, StartupFailureIsReportedNotThrown) {
  THostContext::Instance().RemoveObject("SYS:BASEDLL:NVCOM");
  // Start-up failure is returned as -1, and the host's missing-key text is shown in the last
  // dialog.
  EXPECT_EQ(Fn<InitModuleFn>("InitModule")(Host().ctxLib), -1);
  ASSERT_GE(Host().DialogCount(), 1);
  EXPECT_EQ(Host().Dialog(Host().DialogCount() - 1, "text"), "Key SYS:BASEDLL:NVCOM not found");
}

}  // namespace
