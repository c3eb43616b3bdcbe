// CallFunc's body, the hand-over to the host and start-up/shutdown, in-process over the real
// stand-in libraries, with windows of the test registered in the command table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <cstring>

#include "shell/core/hostservices.h"
#include "shell/core/moduleservices.h"
#include "shell/core/nvbaselib.h"
#include "shell/dispatch/commanddispatch.h"
#include "shell/dispatch/commandtable.h"
#include "shell/dispatch/openwindows.h"
#include "shell/dispatch/startup.h"
#include "shell/dispatch/windowhandover.h"
#include "testhost.h"

namespace {

// Each window keeps the command that built it and the two record fields that command 24 reads, so
// tests can tell which factory ran. Its fixed size makes the embed record's width and height
// non-zero.
class TestWindow : public QWidget {
 public:
  TestWindow(int command, NVString trxNbr = {}, NVString noticeType = {})
      : command_(command), trxNbr_(std::move(trxNbr)), noticeType_(std::move(noticeType)) {
    resize(640, 480);
  }
  int command_;
  NVString trxNbr_;
  NVString noticeType_;
};

// QApplication keeps references to argc and argv, so these are static and live as long as the
// single application does.
QApplication& App() {
  static int argc = 1;
  static char name[] = "shell_dispatch_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class Dispatch : public ::testing::Test {
 protected:
  static TestHost& Host() {
    static TestHost host;
    return host;
  }
  // The command table is filled once per suite. Commands 1, 8 and 13 build plain windows, with the
  // third value set to 1 only for command 1. Command 24 builds from the first data record, and
  // returns null when there is none. Commands 2 and 3 throw.
  static void SetUpTestSuite() {
    App();
    auto& table = ModuleCommandTable();
    table.Clear();
    for (int command : {1, 8, 13}) {
      table.Add(
          command, [command](const TCommandArgs&) { return new TestWindow(command); }, command == 1 ? 1 : 0);
    }
    table.Add(24, [](const TCommandArgs& args) -> QWidget* {
      NVProperty record;
      if (!args.FirstDataRecord(record)) return nullptr;
      return new TestWindow(24, record["TRXNBR"], record["INTTY1"]);
    });
    table.Add(2, [](const TCommandArgs&) -> QWidget* { throw TException("NVAC022"); });
    table.Add(3, [](const TCommandArgs&) -> QWidget* { throw std::runtime_error("boom"); });
  }
  // Every test starts with both N33010 rights, corporate type C, user status 0 and a fresh
  // open-window set, which TearDown frees.
  void SetUp() override {
    Host().Reset();
    Host().SetRights({{"N33010", "BUSOPR"}, {"N33010", "BUSAUT"}});
    auto& ctx = THostContext::Instance();
    ctx.SetText("SYS:CORP:CORPTYPE", "C");
    ctx.SetLong("SYS:USER:STATUS", 0);
    CreateModuleOpenWindows();
  }
  void TearDown() override { FreeModuleOpenWindows(); }

  // The window the last 1230 handed over, checked against its embed record.
  TestWindow* Opened() {
    // The last NVMSG_NEW_WINDOW message carries the embed record's address in its second value.
    // The record is copied out, and its window id is looked up in the open-window set.
    auto sent = Host().Messages(NVMSG_NEW_WINDOW);
    if (sent.empty()) return nullptr;
    EXPECT_EQ(sent.back().first, 0);
    TEmbedRecord record;
    std::memcpy(&record, reinterpret_cast<const void*>(sent.back().second), sizeof record);
    auto* window = dynamic_cast<TestWindow*>(ModuleOpenWindows()->Find(record.window));
    EXPECT_NE(window, nullptr);
    return window;
  }
};

TEST_F(Dispatch, CommandTextsReachTheNoticeWindowOrNothing) {
  const char* params = "[data]\r\nINTTY1=N2 ;TRXNBR=T0001 ;\r\n";
  // Hexadecimal "0x18" and "24abc", whose leading digits are read, both reach command 24 just as
  // "24" does.
  for (const char* text : {"0x18", "24abc", "24"}) {
    Host().messages.clear();
    EXPECT_EQ(DispatchCommand(text, params), kCallFuncHandled) << text;
    TestWindow* window = Opened();
    ASSERT_NE(window, nullptr) << text;
    EXPECT_EQ(window->command_, 24);
    EXPECT_EQ(window->trxNbr_, "T0001");
    EXPECT_EQ(window->noticeType_, "N2");
  }
  Host().messages.clear();
  // Text with no leading number, zero, negative numbers and commands not in the table all count as
  // unknown.
  for (const char* text : {"abc", "", "0", "25", "-1", "0x19"})
    EXPECT_EQ(DispatchCommand(text, params), kCallFuncUnknown) << text;
  // Command 24 without a data record is handled but opens nothing, which leaves the three windows
  // from the loop.
  EXPECT_EQ(DispatchCommand("24", "[data]\r\n"), kCallFuncHandled);
  EXPECT_TRUE(Host().Messages(NVMSG_NEW_WINDOW).empty());
  EXPECT_EQ(ModuleOpenWindows()->Size(), 3u);
}

TEST_F(Dispatch, CommandEightOpensImportApprovalForImportBusiness) {
  // Only RSV30Z=IMP in the [data] section turns command 8 into 13. An empty or unparsable record
  // set, an empty value or another section all keep 8.
  struct Case {
    const char* params;
    int opened;
  } cases[] = {
      {"[data]\r\nRSV30Z=IMP ;\r\n", 13},
      {"[data]\r\nRSV30Z=EXP ;\r\n", 8},
      {"", 8},
      {"not a record set at all", 8},
      {"[data]\r\n", 8},
      {"[data]\r\nRSV30Z= ;\r\n", 8},
      {"[other]\r\nRSV30Z=IMP ;\r\n", 8},
  };
  for (const auto& c : cases) {
    Host().messages.clear();
    EXPECT_EQ(DispatchCommand("8", c.params), kCallFuncHandled);
    TestWindow* window = Opened();
    ASSERT_NE(window, nullptr) << c.params;
    EXPECT_EQ(window->command_, c.opened) << c.params;
    EXPECT_EQ(RedirectCommand(8, c.params), c.opened);
  }
  // The redirect applies to command 8 alone.
  EXPECT_EQ(RedirectCommand(9, "[data]\r\nRSV30Z=IMP ;\r\n"), 9);
}

TEST_F(Dispatch, HandOverFillsTheEmbedRecordAndTheSetForgetsDestroyedWindows) {
  ASSERT_EQ(DispatchCommand("1", ""), kCallFuncHandled);
  auto sent = Host().Messages(NVMSG_NEW_WINDOW);
  ASSERT_EQ(sent.size(), 1u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(sent[0].second);
  QPointer<TestWindow> window = Opened();
  ASSERT_TRUE(window);
  std::uint32_t id = TOpenWindows::WindowId(window);
  EXPECT_NE(id, 0u);
  // The record's first four bytes are the window id, least significant byte first.
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, static_cast<int>(id));
  EXPECT_EQ(bytes[8], 0);
  // Byte 9 is 1 for command 1, the only command added with 1 as its third value. Command 8 gives
  // tagged 0.
  EXPECT_EQ(bytes[9], 1);
  EXPECT_EQ(LastEmbedRecord().width, window->width());
  EXPECT_EQ(LastEmbedRecord().height, window->height());
  EXPECT_EQ(LastEmbedRecord().nativeHandle, static_cast<std::uint32_t>(window->winId()));
  EXPECT_EQ(window->property("nvBorderStyle").toInt(), 6);
  EXPECT_TRUE(ModuleOpenWindows()->Contains(window));

  ASSERT_EQ(DispatchCommand("8", ""), kCallFuncHandled);
  EXPECT_EQ(LastEmbedRecord().tagged, 0);
  EXPECT_NE(LastEmbedRecord().window, id);
  EXPECT_EQ(ModuleOpenWindows()->Size(), 2u);
  // Deleting a window removes it from the open-window set without any further call.
  delete window.data();
  EXPECT_EQ(ModuleOpenWindows()->Size(), 1u);
  EXPECT_EQ(ModuleOpenWindows()->Find(id), nullptr);
}

TEST_F(Dispatch, AUserWithoutTheMenuRightOpensNothing) {
  // With BUSOPR alone, command 8 is handled but opens nothing. "N33010Auth" is not a command.
  Host().SetRights({{"N33010", "BUSOPR"}});
  EXPECT_EQ(DispatchCommand("8", "[data]\r\nRSV30Z=IMP ;\r\n"), kCallFuncHandled);
  EXPECT_EQ(DispatchCommand("N33010Auth", ""), kCallFuncUnknown);
  Host().SetRights({});
  EXPECT_EQ(DispatchCommand("1", ""), kCallFuncHandled);
  EXPECT_TRUE(Host().Messages(NVMSG_NEW_WINDOW).empty());
  EXPECT_EQ(ModuleOpenWindows()->Size(), 0u);
  // Both refusals say why; the unknown key says nothing.
  ASSERT_EQ(Host().DialogCount(), 2);
  const char* noRight =
      "\xC4\xFA\xC3\xBB\xD3\xD0\xCA\xB9\xD3\xC3\xB4\xCB\xB9\xA6\xC4\xDC\xB5\xC4\xC8\xA8\xCF\xDE\xA1\xA3";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Host().Dialog(i, "text"), noRight);  // NVFR042, in GBK
}

TEST_F(Dispatch, ErrorsAreShownThroughCommonAndSwallowed) {
  // A TException, a std::runtime_error and a missing main-form key are each shown in a box and
  // reported as handled. No window remains open.
  EXPECT_EQ(DispatchCommand("2", ""), kCallFuncHandled);
  EXPECT_EQ(DispatchCommand("3", ""), kCallFuncHandled);
  THostContext::Instance().RemoveObject("SYS:BASEDLL:MAINFORM");
  EXPECT_EQ(DispatchCommand("1", ""), kCallFuncHandled);
  ASSERT_EQ(Host().DialogCount(), 3);
  EXPECT_EQ(Host().Dialog(0, "command"), "11");
  // The request is composed plainly: the catalogue text when there is one, else the request.
  EXPECT_EQ(Host().Dialog(0, "text"), ComposeBoxText("NVAC022", true));
  EXPECT_EQ(Host().Dialog(0, "data"), "");
  EXPECT_EQ(Host().Dialog(1, "text"), "boom");
  EXPECT_EQ(Host().Dialog(2, "text"), "Key SYS:BASEDLL:MAINFORM not found");
  EXPECT_EQ(ModuleOpenWindows()->Size(), 0u);
}

class Startup_ : public Dispatch {
 protected:
  // Startup builds its own open-window set, so the one from Dispatch::SetUp is freed first. The
  // sibling library handles are published under the keys Startup reads. MAINAPP holds a marker
  // value that AttachedHostApplication reports back.
  void SetUp() override {
    Dispatch::SetUp();
    FreeModuleOpenWindows();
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
    ctx.SetObject("SYS:BASEDLL:MAINAPP", reinterpret_cast<void*>(0x5150));
    ctx.SetText("SYS:LOCALFILE:ROOTDIR", KX_BINARY_DIR "/");
  }
  void TearDown() override { Shutdown(); }
};

// The list start-up fills the command table from: one window that is there, one that is not.
QWidget* MakeTestWindow(const TCommandArgs&) { return new TestWindow(1); }
// Command 1 has a factory and a third value of 1; command 2 has neither.
const TCommandDef kStartupCommands[] = {{1, MakeTestWindow, 1}, {2, nullptr, 0}};

// A second Startup destroys the windows of the first, which the QPointer shows, and rebuilds every
// service. Shutdown then clears them all.
TEST_F(Startup_, SecondStartDestroysTheWindowsAndRenewsTheServices) {
  ASSERT_EQ(Startup(Host().ctxLib, kStartupCommands), 0);
  ASSERT_NE(ModuleOpenWindows(), nullptr);
  EXPECT_NE(ModuleSysInfo(), nullptr);
  EXPECT_NE(ModuleSpreadsheet(), nullptr);
  EXPECT_NE(ModulePrint(), nullptr);
  EXPECT_EQ(AttachedHostApplication(), 0x5150);
  EXPECT_NE(ModuleCrypt(), nullptr);
  EXPECT_NE(ModuleCom(), nullptr);
  EXPECT_NE(ModuleSysProperty(), nullptr);
  ASSERT_EQ(DispatchCommand("1", ""), kCallFuncHandled);
  QPointer<QWidget> first = ModuleOpenWindows()->Find(LastEmbedRecord().window);
  ASSERT_TRUE(first);

  ASSERT_EQ(Startup(Host().ctxLib, kStartupCommands), 0);
  EXPECT_FALSE(first);
  EXPECT_EQ(ModuleOpenWindows()->Size(), 0u);
  EXPECT_NE(ModuleSysInfo(), nullptr);
  Shutdown();
  EXPECT_EQ(ModuleOpenWindows(), nullptr);
  EXPECT_EQ(ModuleSysInfo(), nullptr);
  EXPECT_EQ(ModuleSpreadsheet(), nullptr);
}

TEST_F(Startup_, TheMarkedLoginWindowKeepsTheModuleDetached) {
  QWidget login;
  // With a widget carrying this marker property alive during Startup, the module does not attach
  // to the host application published in MAINAPP.
  login.setProperty("NelvarLoginForm", 77778888);
  THostContext::Instance().SetObject("SYS:BASEDLL:MAINAPP", reinterpret_cast<void*>(0x7777));
  ASSERT_EQ(Startup(Host().ctxLib, kStartupCommands), 0);
  EXPECT_TRUE(LoginWindowPresent());
  EXPECT_NE(AttachedHostApplication(), 0x7777);
}

TEST_F(Startup_, AMissingSiblingHandleFailsStartupWithTheHostText) {
  // With the print handle gone, Startup throws a TException whose text is the host's key-not-found
  // message.
  THostContext::Instance().RemoveObject("SYS:BASEDLL:PRINT");
  try {
    Startup(Host().ctxLib, kStartupCommands);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "Key SYS:BASEDLL:PRINT not found");
  }
}

TEST_F(Startup_, ABaseLibraryWithoutItsEntryPointsIsRefused) {
  try {
    // Constructing TNVBaseLib from a library that lacks the base entry points throws.
    TNVBaseLib lib(OpenKxLib("nvprint"));
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "SDK0002 Get function address of NVBase failed!");
  }
}

}  // namespace
