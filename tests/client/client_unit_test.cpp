// The client's pieces that need no libraries: menu text, command line, GBK, embed record,
// message routing, log-in answer and server clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "banksession.h"
#include "clientoptions.h"
#include "embedrecord.h"
#include "gbk.h"
#include "hostmessagerouter.h"
#include "logindialog.h"
#include "menutext.h"
#include "sessionpublisher.h"

namespace {

// The first lines of the module's menu text (GBK), as an operator receives them.
const char kOperatorMenu[] =
    "[INFO]\r\n"
    "MODULE_NAME=Kestrine\r\n"
    "[ONLINE-MENU]\r\n"
    "MENU=\xB9\xFA\xBC\xCA\xD2\xB5\xCE\xF1\xC9\xEA\xC7\xEB(&R) ;STATUS=ENABLED\r\n"
    "MENU=/\xB3\xF6\xBF\xDA\xB1\xA3\xC0\xED(&A) ;STATUS=ENABLED\r\n"
    "MENU=//\xB6\xEE\xB6\xC8\xC9\xEA\xC7\xEB\xBE\xAD\xB0\xEC(&A) ;COMMAND=1 ;STATUS=ENABLED\r\n"
    "MENU=//\xB3\xF6\xBF\xDA\xB1\xA3\xC0\xED\xD2\xB5\xCE\xF1\xB3\xB7\xCF\xFA(&I) ;COMMAND=9 ;STATUS=ENABLED\r\n"
    "MENU=/\xBD\xF8\xBF\xDA\xB1\xA3\xC0\xED(&B) ;STATUS=ENABLED\r\n"
    "MENU=//\xB6\xD4\xCD\xE2\xB8\xB6\xBB\xE3\xC8\xB7\xC8\xCF(&A) ;COMMAND=11 ;STATUS=ENABLED\r\n"
    "MENU=Queries(&Y) ;STATUS=ENABLED\r\n"
    "MENU=/Export(&A) ;STATUS=ENABLED\r\n"
    "MENU=//Limit(&A) ;COMMAND=10 ;STATUS=ENABLED\r\n"
    "[CUSTOM-CALLFUNC]\r\n"
    "KEY=N33010ViewNote ;COMMAND=24\r\n";

// The number of leading slashes gives an entry's depth under the last entry one level up. An entry
// without COMMAND gets -1. The [CUSTOM-CALLFUNC] KEY lines fill the key map. Captions stay GBK
// bytes until gbk::ToQString converts them.
TEST(MenuText, BuildsTheTreeByLeadingSlashes) {
  MenuConfig config = ParseMenuConfig(kOperatorMenu);
  EXPECT_EQ(config.moduleName, "Kestrine");
  ASSERT_EQ(config.menus.size(), 2u);
  const MenuNode& apply = config.menus[0];
  EXPECT_EQ(apply.caption, "\xB9\xFA\xBC\xCA\xD2\xB5\xCE\xF1\xC9\xEA\xC7\xEB(&R)");
  EXPECT_EQ(apply.command, -1);
  ASSERT_EQ(apply.children.size(), 2u);
  ASSERT_EQ(apply.children[0].children.size(), 2u);
  EXPECT_EQ(apply.children[0].children[0].command, 1);
  EXPECT_EQ(apply.children[0].children[1].command, 9);
  ASSERT_EQ(apply.children[1].children.size(), 1u);
  EXPECT_EQ(apply.children[1].children[0].command, 11);
  EXPECT_EQ(config.menus[1].children[0].children[0].caption, "Limit(&A)");
  EXPECT_EQ(config.keys, (std::map<std::string, int>{{"N33010ViewNote", 24}}));
  EXPECT_EQ(gbk::ToQString(apply.children[0].caption), QString::fromUtf8("出口保理(&A)"));
}

// "//Orphan" has no parent, so it becomes a top-level entry. "//Deep" has no one-slash parent, so
// it attaches directly under Top. STATUS=DISABLED keeps the entry but clears enabled.
TEST(MenuText, KeepsEntriesWhoseParentsWereFilteredAway) {
  // An entry two levels below the last top menu, and an entry before any menu.
  MenuConfig config = ParseMenuConfig(
      "[ONLINE-MENU]\r\nMENU=//Orphan ;COMMAND=3 ;STATUS=ENABLED\r\n"
      "MENU=Top ;STATUS=ENABLED\r\nMENU=//Deep ;COMMAND=4 ;STATUS=DISABLED\r\n");
  ASSERT_EQ(config.menus.size(), 2u);
  EXPECT_EQ(config.menus[0].caption, "Orphan");
  EXPECT_EQ(config.menus[0].command, 3);
  ASSERT_EQ(config.menus[1].children.size(), 1u);
  EXPECT_EQ(config.menus[1].children[0].command, 4);
  EXPECT_FALSE(config.menus[1].children[0].enabled);
}

// Empty text yields an empty config: no menus, no keys and no module name.
TEST(MenuText, EmptyTextGivesNoMenu) {
  MenuConfig config = ParseMenuConfig("");
  EXPECT_TRUE(config.menus.empty());
  EXPECT_TRUE(config.keys.empty());
  EXPECT_TRUE(config.moduleName.empty());
}

// The access letter follows a single '&'. "&&" is a literal ampersand and is skipped, so "Save &&
// &Quit" gives 'Q'. Text without one gives 0.
TEST(MenuText, AccessLetter) {
  EXPECT_EQ(AccessLetter("\xB3\xF6\xBF\xDA(&A)"), 'A');
  EXPECT_EQ(AccessLetter("Save && &Quit"), 'Q');
  EXPECT_EQ(AccessLetter("Plain"), 0);
}

// Puts a program name in argv[0], as a real command line has, so the parser sees only options
// after it.
std::vector<const char*> Args(std::initializer_list<const char*> list) {
  std::vector<const char*> args{"nelvar-client"};
  args.insert(args.end(), list);
  return args;
}

// --param text is unescaped. The script steps (--set, --click, --print-list, --print-text) keep
// their command-line order: 5 here, with btnExit clicked last. --set splits at the first '=', so
// "cbxCCY=USD=x" gives name cbxCCY and value "USD=x". The Qt option -platform offscreen is
// accepted rather than refused.
TEST(ClientOptions, ReadsEveryOption) {
  auto args = Args({"--user",
                    "operator",
                    "--password",
                    "demo",
                    "--open",
                    "0x18",
                    "--param",
                    "[data]\\r\\nTRXNBR=1 ;\\r\\n",
                    "--print-opened",
                    "--set",
                    "cbxCCY=USD=x",
                    "--click",
                    "btnQry",
                    "--print-list",
                    "lvResult",
                    "--answer",
                    "yes",
                    "--answer-file",
                    "/tmp/a b.csv",
                    "--print-text",
                    "*",
                    "--click",
                    "btnExit",
                    "--print-messages",
                    "--utf8",
                    "--screenshot",
                    "/tmp/x.png",
                    "--bank",
                    "embedded:/tmp/b.db",
                    "--popup-menu",
                    "2",
                    "--whole-window",
                    "-platform",
                    "offscreen"});
  ParsedOptions parsed = ParseClientOptions(static_cast<int>(args.size()), args.data());
  ASSERT_EQ(parsed.error, "");
  const ClientOptions& o = parsed.options;
  EXPECT_EQ(o.user, "operator");
  EXPECT_EQ(o.password, "demo");
  EXPECT_EQ(*o.open, "0x18");
  EXPECT_EQ(o.param, "[data]\r\nTRXNBR=1 ;\r\n");
  EXPECT_TRUE(o.printOpened);
  using K = ScriptStep::Kind;
  ASSERT_EQ(o.steps.size(), 5u);
  const std::pair<K, std::string> steps[] = {
      {K::Set, "cbxCCY"}, {K::Click, "btnQry"}, {K::PrintList, "lvResult"}, {K::PrintText, "*"}, {K::Click, "btnExit"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(o.steps[i].kind, steps[i].first) << i;
    EXPECT_EQ(o.steps[i].name, steps[i].second) << i;
  }
  EXPECT_EQ(o.steps[0].value, "USD=x");
  EXPECT_EQ(o.answers, std::vector<bool>{true});
  EXPECT_EQ(o.answerFiles, std::vector<std::string>{"/tmp/a b.csv"});
  EXPECT_TRUE(o.printMessages);
  EXPECT_TRUE(o.utf8);
  EXPECT_TRUE(o.Scripted());
  EXPECT_EQ(o.screenshot, "/tmp/x.png");
  EXPECT_EQ(o.bank, "embedded:/tmp/b.db");
  EXPECT_EQ(o.popupMenu, 2);
  EXPECT_TRUE(o.wholeWindow);
}

// Each refused command line yields exactly this message, and tests compare the whole string.
TEST(ClientOptions, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case cases[] = {
      {Args({"--open"}), "missing value after --open"},
      {Args({"--user", "a"}), "--user needs --password or --password-file"},
      {Args({"--user", "a", "--password", "b", "--password-file", "/f"}),
       "--password and --password-file exclude each other"},
      {Args({"--frobnicate"}), "unknown option --frobnicate"},
      {Args({"--set", "=1"}), "--set needs NAME=VALUE, got =1"},
      {Args({"--set", "edName"}), "--set needs NAME=VALUE, got edName"},
      {Args({"--answer", "ok"}), "--answer takes yes or no, got ok"},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed = ParseClientOptions(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(ClientOptions, UnescapesOnlyKnownEscapes) {
  EXPECT_EQ(UnescapeParam("a\\r\\nb\\tc\\\\d"), "a\r\nb\tc\\d");
  EXPECT_EQ(UnescapeParam("C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(UnescapeParam(""), "");
}

// The conversion is lossy only at the bad spot. An invalid lead byte becomes one U+FFFD, and a
// character outside GBK becomes '?'; the text around either survives.
TEST(Gbk, RoundTripsAndNeverDropsTheRest) {
  std::string bytes = "\xB2\xE9\xD1\xAF ok";
  EXPECT_EQ(gbk::ToQString(bytes), QString::fromUtf8("查询 ok"));
  EXPECT_EQ(gbk::FromQString(QString::fromUtf8("查询 ok")), bytes);
  // A broken lead byte becomes one replacement character; the text after it survives.
  EXPECT_EQ(gbk::ToQString("a\xFF"
                           "b"),
            QString::fromUtf8("a\xEF\xBF\xBD"
                              "b"));
  // A character GBK cannot hold becomes '?', the rest survives.
  EXPECT_EQ(gbk::FromQString(QString::fromUtf8("x😀y")), "x?y");
}

// The record is read little-endian. Bytes 0–3 give window 7, bytes 4–7 give 0x12345678, and bytes
// 8–11 hold reserved (0) and tagged (1). Bytes 12–15 are 0x0320 = 800, and the four 0xFF bytes
// read as signed give height -1.
TEST(EmbedRecord, ReadsTheLittleEndianLayout) {
  const unsigned char bytes[20] = {0x07, 0, 0,    0,    0x78, 0x56, 0x34, 0x12, 0,    1,
                                   0,    0, 0x20, 0x03, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
  EmbedRecord r = EmbedRecord::Read(bytes);
  EXPECT_EQ(r.window, 7u);
  EXPECT_EQ(r.nativeHandle, 0x12345678u);
  EXPECT_EQ(r.reserved, 0);
  EXPECT_EQ(r.tagged, 1);
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, -1);
}

// Appends one tagged entry per callback, so one string shows both which messages arrived and in
// what order.
class RecordingSink : public HostMessageSink {
 public:
  void WindowOpened(const EmbedRecord& record) override { log += "open " + std::to_string(record.window) + ";"; }
  void WindowClosed(std::uint32_t native) override { log += "close " + std::to_string(native) + ";"; }
  void BeforeModuleCall(const std::string& module) override { log += "call " + module + ";"; }
  void HelpRequested(std::intptr_t) override { log += "help;"; }
  void WindowResized(int w, int h) override { log += "size " + std::to_string(w) + "x" + std::to_string(h) + ";"; }
  void StatusText(const std::string& text) override { log += "status " + text + ";"; }
  void AfterExchange() override { log += "exchange;"; }
  std::string log;
};

// A new-window record pointer is taken from either message argument, so both of the first two
// sends log "open 9" (the record's first byte is 9). With both arguments zero, nothing is logged.
// Message 9999 is unknown and ignored, which is why the log has no trailing entry.
TEST(HostMessageRouter, DecodesEveryMessageThroughThePublishedHandle) {
  RecordingSink sink;
  HostMessageRouter router(sink);
  unsigned char record[20] = {9};
  const char* status = "ready";
  const char* module = "Common";
  std::intptr_t handle = router.Handle();
  SendHostMessage(handle, NVMSG_NEW_WINDOW, 0, reinterpret_cast<std::intptr_t>(record));
  SendHostMessage(handle, NVMSG_NEW_WINDOW, reinterpret_cast<std::intptr_t>(record), 0);
  SendHostMessage(handle, NVMSG_NEW_WINDOW, 0, 0);
  SendHostMessage(handle, NVMSG_WINDOW_CLOSED, 0, 0);
  SendHostMessage(handle, NVMSG_BEFORE_CALL, reinterpret_cast<std::intptr_t>(module), 0);
  SendHostMessage(handle, NVMSG_HELP, 0, 0);
  SendHostMessage(handle, NVMSG_WINDOW_SIZE, 640, 480);
  SendHostMessage(handle, NVMSG_STATUS_TEXT, reinterpret_cast<std::intptr_t>(status), 0);
  SendHostMessage(handle, NVMSG_AFTER_EXCHANGE, 0, 0);
  SendHostMessage(handle, 9999, 1, 2);
  EXPECT_EQ(sink.log, "open 9;open 9;close 0;call Common;help;size 640x480;status ready;exchange;");
}

// The log-in answer gives user, display name, company and server time. SESSID is dropped from the
// stored answer. Without the NVLOGINZ section, reading fails.
TEST(LoginFacts, ReadsTheAnswerAndDropsTheSessionToken) {
  LoginFacts facts;
  ASSERT_TRUE(
      ReadLoginFacts("[CORPINFO]\r\nCORPNAM=ACME ;RELNBR=1 ;\r\n[NVLOGINZ]\r\nSESSID=abc ;SVRTIM=20260101120000 ;"
                     "USRALS=Op ;USRNAM=operator ;\r\n[VPAUTY]\r\nBUSCOD=N33010 ;OPRSTP=BUSOPR ;\r\n",
                     facts));
  EXPECT_EQ(facts.user, "operator");
  EXPECT_EQ(facts.userName, "Op");
  EXPECT_EQ(facts.corpName, "ACME");
  EXPECT_EQ(facts.serverTime, "20260101120000");
  EXPECT_EQ(facts.answer["NVLOGINZ"][0].count("SESSID"), 0u);
  EXPECT_EQ(facts.answer["VPAUTY"].size(), 1u);
  EXPECT_FALSE(ReadLoginFacts("[CORPINFO]\r\nCORPNAM=ACME ;\r\n", facts));
}

// tm_isdst = -1 lets mktime decide daylight saving, so `local` is the same local moment the server
// strings name. A server clock 1 min 30 s ahead gives 90, and 1 min behind gives -60. A string
// that is too short or has a non-digit gives 0.
TEST(ServerTime, DifferenceInSeconds) {
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  std::time_t local = std::mktime(&tm);
  EXPECT_EQ(ServerTimeDifference("20260101120130", local), 90);
  EXPECT_EQ(ServerTimeDifference("20260101115900", local), -60);
  EXPECT_EQ(ServerTimeDifference("2026010112", local), 0);
  EXPECT_EQ(ServerTimeDifference("2026010112013x", local), 0);
}

// The log-in button stays disabled until the fields are filled. A refused attempt leaves the
// dialog unaccepted and shows the bank's error. The password field is cleared after every attempt,
// and it always echoes as dots.
TEST(LoginDialog, StaysOpenAfterARefusalAndNeverKeepsThePassword) {
  QStringList attempts;
  LoginDialog dialog("bank", [&](const QString& user, const QString& password, QString& error) {
    attempts << user + "/" + password;
    if (password == "demo") return true;
    error = "FSSC001 refused";
    return false;
  });
  auto* user = dialog.findChild<QLineEdit*>("edUser");
  auto* password = dialog.findChild<QLineEdit*>("edPassword");
  auto* login = dialog.findChild<QPushButton*>("btnLogin");
  EXPECT_FALSE(login->isEnabled());
  user->setText(" operator ");
  password->setText("wrong");
  ASSERT_TRUE(login->isEnabled());
  login->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.findChild<QLabel*>("loginError")->text(), "FSSC001 refused");
  EXPECT_TRUE(password->text().isEmpty());
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText("demo");
  login->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(password->text().isEmpty());
  // The name goes to the bank as typed, blanks included: credentials are never changed.
  EXPECT_EQ(attempts, QStringList({" operator /wrong", " operator /demo"}));
}

}  // namespace

// QApplication is created first, because the dialog test builds real widgets.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
