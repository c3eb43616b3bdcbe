// The built nelvar-client started offscreen, as scripts and other areas' tests start it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>

#include "clienttestenv.h"

namespace {

// Outcome of one client process; exitCode stays -1 and err reads "timed out" when the process did
// not finish in time.
struct ClientRun {
  int exitCode = -1;
  QString out;
  QString err;
};

class ClientCommandLine : public ::testing::Test {
 protected:
  // Each suite using this fixture, ClientScripting included, gets one temporary directory kept
  // through all its tests; it is XDG_DATA_HOME and holds the bank database and the files tests
  // write.
  static void SetUpTestSuite() { dir_ = new std::string(clienttest::MakeTempDir()); }

  void SetUp() override {
    // Skips rather than fails when the client or its libraries have not been built.
    std::string missing = clienttest::MissingLibraries();
    if (!missing.empty()) GTEST_SKIP() << "not built yet: " << missing;
  }

  // Runs the client on the test module, or, with a `config` file, on the modules it lists.
  static ClientRun Start(QStringList args, const std::string& config = "") {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // offscreen lets the Qt client run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", QString::fromStdString(*dir_));
    // With a config file the modules come from that file, so --module is not added.
    if (!config.empty()) env.insert("NELVAR_CLIENT_CONFIG", QString::fromStdString(config));
    process.setProcessEnvironment(env);
    if (config.empty()) args << "--module" << QString::fromStdString(clienttest::TestModule());
    // Every run in a suite points at the same bank file in the shared directory.
    args << "--bank" << QString::fromStdString("embedded:" + *dir_ + "/bank.db");
    // KX_CLIENT_EXE must be set in the environment to the client binary.
    process.start(QString::fromStdString(std::getenv("KX_CLIENT_EXE")), args);
    ClientRun run;
    // A run gets 60 seconds; after that the process is killed and reaped, and the result keeps
    // exitCode -1.
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      run.err = "timed out";
      return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  static std::string* dir_;
};

std::string* ClientCommandLine::dir_ = nullptr;

TEST_F(ClientCommandLine, PrintsTheMenuOfEachRole) {
  // Only the --utf8 run is searched for Chinese text; the runs without it are matched on ASCII
  // parts only.
  ClientRun utf8 = Start({"--user", "operator", "--password", "demo", "--print-menu", "--utf8"});
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err.toStdString();
  EXPECT_TRUE(utf8.out.contains(QString::fromUtf8("MENU=//表单(&F) ;COMMAND=3"))) << utf8.out.toStdString();
  ClientRun op = Start({"--user", "operator", "--password", "demo", "--print-menu"});
  ASSERT_EQ(op.exitCode, 0) << op.err.toStdString();
  // The trailing space keeps COMMAND=2 from also matching COMMAND=20; the operator has 2 but not
  // 8, and the approver the reverse.
  EXPECT_TRUE(op.out.contains("COMMAND=2 ")) << op.out.toStdString();
  EXPECT_FALSE(op.out.contains("COMMAND=8 "));
  ClientRun ap = Start({"--user", "approver", "--password", "demo", "--print-menu"});
  ASSERT_EQ(ap.exitCode, 0) << ap.err.toStdString();
  EXPECT_TRUE(ap.out.contains("KEY=N33010Auth ;COMMAND=8"));
  EXPECT_FALSE(ap.out.contains("COMMAND=2 "));
}

TEST_F(ClientCommandLine, OpenPassesTheCommandTextUnchangedAndReportsTheWindow) {
  // The parameter carries literal backslash sequences; the output gives the opened window's class,
  // tag and size, then CallFunc=0.
  ClientRun run = Start({"--user", "operator", "--password", "demo", "--open", "0x18", "--param",
                         "[data]\\r\\nINTTY1=E01 ;TRXNBR=T9 ;\\r\\n", "--print-opened"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "opened TTestNoticeFrm tag=0 width=480 height=320\nCallFunc=0\n");
  ClientRun unknown = Start({"--user", "operator", "--password", "demo", "--open", "abc", "--print-opened"});
  // A command that cannot be parsed opens nothing and prints only CallFunc=2.
  EXPECT_EQ(unknown.out, "CallFunc=2\n");
}

TEST_F(ClientCommandLine, ClicksAndSavesTheWindow) {
  std::string picture = *dir_ + "/apply.png";
  // The clicks run in order before the screenshot; a PNG over 1000 bytes shows that something was
  // drawn.
  ClientRun run = Start({"--user", "operator", "--password", "demo", "--open", "2", "--click", "chkRefuse", "--click",
                         "btnStatus", "--screenshot", QString::fromStdString(picture)});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_TRUE(std::filesystem::exists(picture));
  EXPECT_GT(std::filesystem::file_size(picture), 1000u);
  ClientRun missing = Start({"--user", "operator", "--password", "demo", "--open", "2", "--click", "btnNope"});
  // Clicking a control that does not exist ends the run with code 4 and names the control on
  // stderr.
  EXPECT_EQ(missing.exitCode, 4);
  EXPECT_TRUE(missing.err.contains("btnNope"));
}

// The scripting window of the test module (command 3): its currency box fills only once the
// window has loaded, so every step below also shows that the steps waited for it.
class ClientScripting : public ClientCommandLine {
 protected:
  static ClientRun Form(QStringList steps) {
    // Every scripting run logs in as operator and opens command 3 before the given steps.
    QStringList args{"--user", "operator", "--password", "demo", "--open", "3"};
    return Start(args + steps);
  }
};

TEST_F(ClientScripting, StepsFillEveryKindOfControlInOrderAndPrintWhatTheWindowShows) {
  // cbxCcy prints empty before any set; a set may name an entry by its code (EUR shows EUR-欧元) or
  // by its full text (USD-美元); lvRows takes row indexes and lvChecks a row's text.
  ClientRun run = Form({"--print-text", "cbxCcy",       "--set",        "edName=Acme",  "--set",
                        "cbxCcy=EUR",   "--print-text", "cbxCcy",       "--set",        "cbxCcy=USD-美元",
                        "--print-text", "cbxCcy",       "--set",        "cbxCcy=USD",   "--set",
                        "chkFlag=1",    "--set",        "rbtnSecond=1", "--set",        "dtDate=2026-03-31",
                        "--set",        "lvRows=0,2",   "--set",        "lvChecks=EF2", "--print-text",
                        "edName",       "--print-text", "chkFlag",      "--print-text", "rbtnFirst",
                        "--print-text", "dtDate",       "--print-list", "lvRows"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // rbtnFirst reads 0 because choosing rbtnSecond cleared it; the list prints its header and every
  // row, tab-separated.
  EXPECT_EQ(run.out, QString::fromUtf8("cbxCcy: \n"
                                       "cbxCcy: EUR-欧元\n"
                                       "cbxCcy: USD-美元\n"
                                       "edName: Acme\n"
                                       "chkFlag: 1\n"
                                       "rbtnFirst: 0\n"
                                       "dtDate: 2026-03-31\n"
                                       "编号\t金额\n"
                                       "EF1\t100.00\n"
                                       "EF2\t200.00\n"
                                       "EF3\t300.00\n"));
}

TEST_F(ClientScripting, AStepThatCannotBeDoneEndsTheRunWithCode4AndOneLine) {
  struct Case {
    QStringList steps;
    const char* reason;
  };
  // Each case is one step that must fail, followed by a print that must never run.
  const Case cases[] = {
      {{"--set", "edNope=1"}, "no control named edNope"},
      {{"--set", "cbxCcy=JPY"}, "cbxCcy: has no entry \"JPY\""},
      {{"--set", "chkFlag=yes"}, "chkFlag: takes 1 or 0"},
      {{"--set", "rbtnFirst=0"}, "rbtnFirst: is cleared by choosing another radio button"},
      {{"--set", "dtDate=1999-12-31"}, "dtDate: takes dates from 2000-01-01"},
      {{"--set", "dtDate=31.12.2026"}, "dtDate: takes a date YYYY-MM-DD"},
      {{"--set", "edName=far too long a name"}, "edName: takes at most 10 characters"},
      {{"--set", "lvRows=7"}, "lvRows: has no row 7 (it has 3)"},
      {{"--set", "lvRows=EF9"}, "lvRows: has no row that reads \"EF9\""},
      {{"--click", "btnPrint"}, "btnPrint is disabled"},
      {{"--set", "sidePanel=9"}, "sidePanel: has no page \"9\""},
      {{"--print-list", "edName"}, "edName is not a list"},
  };
  for (const Case& c : cases) {
    ClientRun run = Form(c.steps + QStringList{"--print-text", "edName"});
    EXPECT_EQ(run.exitCode, 4) << c.steps.join(' ').toStdString();
    // The reason must appear once, on exactly one nelvar-client: line, and nothing may reach
    // stdout.
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
    EXPECT_EQ(run.err.count("nelvar-client:"), 1) << run.err.toStdString();
    EXPECT_EQ(run.out, "") << "the steps after the failed one ran";
  }
}

TEST_F(ClientScripting, QuestionsAreAnsweredAndEveryDialogIsPrinted) {
  // Without --answer the question is declined, so no submitted message follows it.
  ClientRun declined = Form({"--print-messages", "--set", "edName=Acme", "--click", "btnSubmit"});
  ASSERT_EQ(declined.exitCode, 0) << declined.err.toStdString();
  EXPECT_EQ(declined.out, QString::fromUtf8("question: 提交?\n"));

  // With yes, the button can be clicked by its caption with or without the &S marker; each click
  // asks again, but only the first prints the submitted message.
  ClientRun accepted =
      Form({"--print-messages", "--answer", "yes", "--set", "edName=Acme", "--set", "cbxCcy=USD", "--click",
            QString::fromUtf8("提交(&S)"), "--click", QString::fromUtf8("提交"), "--print-text", "lblName"});
  ASSERT_EQ(accepted.exitCode, 0) << accepted.err.toStdString();
  EXPECT_EQ(accepted.out, QString::fromUtf8("question: 提交?\n"
                                            "message: 已提交 Acme/USD\n"
                                            "question: 提交?\n"
                                            "lblName: 客户名称\n"));
}

TEST_F(ClientScripting, FileDialogsTakeTheAnswerFilesInOrderAndCancelAfterThem) {
  // The single --answer-file feeds the first file dialog; the second finds none left and is
  // cancelled, so lblFile ends empty.
  ClientRun run = Form({"--print-messages", "--answer-file", "/tmp/in-1.csv", "--click", "btnImport", "--print-text",
                        "lblFile", "--click", "btnImport", "--print-text", "lblFile"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "file: Import\nlblFile: /tmp/in-1.csv\nfile: Import\nlblFile: \n");
}

TEST_F(ClientScripting, StepsAddressTheModalWindowAStepOpenedAndLeftoversAreClosed) {
  // Steps after btnNote go to the modal window it opened, and 确定 returns to the main window; the
  // second modal is still open when --print-text * shows edNote empty, and the run still exits 0.
  ClientRun run = Form({"--click", "btnNote", "--set", "edNote=seen", "--click", QString::fromUtf8("确定"),
                        "--print-text", "lblNote", "--click", "btnNote", "--print-text", "*"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "lblNote: seen\nedNote: \n");
}

// The window reads its notes back only after the modal window has closed, inside the click that
// opened it: the step after the closing one must wait for that click to return.
TEST_F(ClientScripting, TheStepAfterAModalWindowClosesSeesTheWindowRefreshed) {
  struct Case {
    QStringList steps;
    const char* listed;
  };
  const Case cases[] = {
      {{"--click", "btnNote", "--set", "edNote=seen", "--click", QString::fromUtf8("确定")}, "备注\nseen\n"},
      {{"--answer", "yes", "--click", "btnNote", "--set", "edNote=seen", "--click", QString::fromUtf8("放弃")},
       "备注\n(放弃)\n"},
      // The same click opens a second modal window after the first closes; the steps go on in it.
      {{"--click", "btnNote", "--set", "edNote=first", "--click", "btnMore", "--set", "edNote=second", "--click",
        "btnOk"},
       "备注\nfirst\nsecond\n"},
  };
  for (const Case& c : cases) {
    // The trailing --print-list shows the list as the step after the closing one sees it.
    ClientRun run = Form(c.steps + QStringList{"--print-list", "lvNotes"});
    ASSERT_EQ(run.exitCode, 0) << c.steps.join(' ').toStdString() << "\n" << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), c.listed) << c.steps.join(' ').toStdString();
  }
}

TEST_F(ClientScripting, EveryStatusTextIsPrintedAndAnUnknownCommandSaysSo) {
  // Command 77 does not exist in the test module; the status line says so and the run still exits
  // 0.
  ClientRun run = Start({"--user", "operator", "--password", "demo", "--open", "77", "--print-messages"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.startsWith(QString::fromUtf8("status: 模块 TestModule 没有命令 77\n"))) << run.out.toStdString();
  ClientRun status = Start({"--user", "operator", "--password", "demo", "--open", "2", "--print-messages", "--click",
                            "btnStatus", "--print-text", "statusText"});
  ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
  // The status text is printed once as a message and once as the statusText control.
  EXPECT_EQ(status.out, QString::fromUtf8("status: 查询完成\nstatusText: 查询完成\n"));
}

TEST_F(ClientScripting, CertificatePromptIsAnsweredFromTheFileAndCancelledWithoutIt) {
  // Without a password file the certificate prompt is cancelled, and the window reports mrCancel.
  ClientRun without = Form({"--click", "btnSign", "--print-text", "lblSign"});
  ASSERT_EQ(without.exitCode, 0) << without.err.toStdString();
  EXPECT_EQ(without.out, "lblSign: mrCancel\n");
  std::string file = *dir_ + "/cert.txt";
  std::ofstream(file) << "sandbox-cert\n";
  ClientRun with =
      Form({"--cert-password-file", QString::fromStdString(file), "--click", "btnSign", "--print-text", "lblSign"});
  ASSERT_EQ(with.exitCode, 0) << with.err.toStdString();
  EXPECT_EQ(with.out, "lblSign: mrOk\n");
  // A file holding only a newline counts as no password: exit code 1 and a "holds no password"
  // error.
  std::ofstream(file, std::ios::trunc) << "\n";
  ClientRun empty = Form({"--cert-password-file", QString::fromStdString(file), "--click", "btnSign"});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_TRUE(empty.err.contains("holds no password")) << empty.err.toStdString();
}

// A bank that cannot be reached is named in the user's language, from the catalogue the client
// finds beside its own folder (no setting points to it here), with the bank's address.
TEST_F(ClientCommandLine, AnUnreachableBankIsReportedInTheUsersLanguage) {
  const std::string registry = *dir_ + "/language-registry.ini";
  const struct {
    const char* language;
    QString expected;
  } cases[] = {
      {"", QString::fromUtf8("NVBL010: 无法连接银行（http://127.0.0.1:1）。")},
      {"繁體中文", QString::fromUtf8("NVBL010: 無法連線銀行（http://127.0.0.1:1）。")},
      {"English", QStringLiteral("NVBL010: Cannot connect to the bank at http://127.0.0.1:1.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The file named by NELVAR_REGISTRY_FILE supplies Language under the Application key; an empty
    // value yields the simplified-Chinese text.
    std::ofstream(registry, std::ios::trunc) << "[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage=" << c.language << "\n";
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", QString::fromStdString(*dir_));
    env.insert("NELVAR_REGISTRY_FILE", QString::fromStdString(registry));
    env.remove("NELVAR_COMMON_APPDATA");
    process.setProcessEnvironment(env);
    // Nothing is expected to answer on port 1 of localhost, so the login fails; the run gets up to
    // 120 seconds and must end with code 1.
    process.start(QString::fromStdString(std::getenv("KX_CLIENT_EXE")),
                  {"--bank", "http://127.0.0.1:1", "--user", "operator", "--password", "demo", "--print-menu"});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(c.expected)) << err.toStdString();
  }
}

TEST_F(ClientScripting, PasswordFileLogsInWithoutThePasswordOnTheCommandLine) {
  std::string file = *dir_ + "/password.txt";
  std::ofstream(file) << "demo\n";
  ClientRun run = Start({"--user", "operator", "--password-file", QString::fromStdString(file), "--print-menu"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("COMMAND=2 "));
  std::ofstream(file, std::ios::trunc) << "wrong\n";
  ClientRun refused = Start({"--user", "operator", "--password-file", QString::fromStdString(file), "--print-menu"});
  EXPECT_EQ(refused.exitCode, 1);
  // The refused password must not be echoed on stderr.
  EXPECT_FALSE(refused.err.contains("wrong"));
}

// The text of a PDF file, through pdftotext (the print library's tests need it too).
QString PdfText(const std::string& pdf) {
  // '-' sends the text to stdout; a timeout is recorded as a test failure, but whatever output
  // exists is still returned.
  QProcess process;
  process.start("pdftotext", {QString::fromStdString(pdf), "-"});
  EXPECT_TRUE(process.waitForFinished(120000)) << "pdftotext did not finish: " << pdf;
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(ClientScripting, PrintsTheWindowsListOrPageToPdf) {
  std::string listPdf = *dir_ + "/list.pdf";
  ClientRun list = Form({"--print-to-pdf", QString::fromStdString(listPdf)});
  ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
  QString text = PdfText(listPdf);
  EXPECT_TRUE(text.contains(QString::fromUtf8("测试表单"))) << text.toStdString();
  // pdftotext may give the first character of 金额 as a radical look-alike, so both forms pass.
  EXPECT_TRUE(text.contains(QString::fromUtf8("金额")) || text.contains(QString::fromUtf8("⾦额")))
      << text.toStdString();
  EXPECT_TRUE(text.contains("300.00")) << text.toStdString();

  std::string page = *dir_ + "/notice.html";
  // Command 4 shows the page named by --param; the page declares gbk, so the client must decode
  // its bytes for 通知 to reach the PDF.
  std::ofstream(page) << "<html><head><meta charset=\"gbk\"><title>Notice</title></head>"
                         "<body><p>\xCD\xA8\xD6\xAA NOTICE-PAGE</p></body></html>";  // GBK "notice"
  std::string pagePdf = *dir_ + "/page.pdf";
  ClientRun shown = Start({"--user", "operator", "--password", "demo", "--open", "4", "--param",
                           QString::fromStdString(page), "--print-to-pdf", QString::fromStdString(pagePdf)});
  ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  text = PdfText(pagePdf);
  EXPECT_TRUE(text.contains(QString::fromUtf8("通知 NOTICE-PAGE"))) << text.toStdString();

  ClientRun nothing = Start({"--user", "operator", "--password", "demo", "--open", "2", "--print-to-pdf",
                             QString::fromStdString(*dir_ + "/none.pdf")});
  // Command 2's window has neither a page nor a list, so printing to PDF ends with code 5.
  EXPECT_EQ(nothing.exitCode, 5);
  EXPECT_TRUE(nothing.err.contains("shows no page and no list")) << nothing.err.toStdString();
}

TEST_F(ClientScripting, AnExpiredSessionIsReportedAndTheRunGoesOn) {
  // The expired user logs in, the session-timeout status is printed, and opening command 1 still
  // ends with code 0.
  ClientRun run = Start({"--user", "expired", "--password", "demo", "--print-messages", "--open", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QString::fromUtf8("status: 会话已超时"))) << run.out.toStdString();
}

TEST_F(ClientScripting, HelpAndBadOptionsAnswerWithoutADisplay) {
  // Each run has every display variable removed: --help prints usage on stdout with code 0, and an
  // unknown option, a bad --answer or a --set without '=' print usage on stderr with code 2.
  for (QStringList args : {QStringList{"--help"}, QStringList{"--frobnicate"}, QStringList{"--answer", "maybe"},
                           QStringList{"--set", "novalue"}}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(std::getenv("KX_CLIENT_EXE")), args);
    ASSERT_TRUE(process.waitForFinished(30000));
    bool help = args.front() == "--help";
    EXPECT_EQ(process.exitCode(), help ? 0 : 2) << args.join(' ').toStdString();
    QString printed = QString::fromUtf8(help ? process.readAllStandardOutput() : process.readAllStandardError());
    EXPECT_TRUE(printed.contains("usage: nelvar-client")) << printed.toStdString();
  }
}

TEST_F(ClientCommandLine, LoadsTheModulesItsSettingsList) {
  std::string config = *dir_ + "/client.ini";
  // List names the module by its base name; the error for nosuchmodule shows the client looking
  // for lib<name>.so.
  std::ofstream(config) << "[Modules]\nList=kx_client_testmodule\n";
  ClientRun run = Start({"--user", "both", "--password", "demo", "--print-menu"}, config);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The menu starts with the module's INFO section, with CRLF line ends.
  EXPECT_TRUE(run.out.startsWith("[INFO]\r\nMODULE_NAME=TestModule\r\n")) << run.out.toStdString();
  std::ofstream(config) << "[Modules]\nList=nosuchmodule\n";
  ClientRun none = Start({"--user", "both", "--password", "demo", "--print-menu"}, config);
  // A module that fails to load prints no menu at all.
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(none.err.contains("libnosuchmodule.so")) << none.err.toStdString();
}

TEST_F(ClientCommandLine, RefusedLogInEndsWithTheBanksText) {
  // A wrong password ends with code 1 and the bank's FSSC001 code, without echoing the password.
  ClientRun run = Start({"--user", "operator", "--password", "nope", "--print-menu"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("FSSC001")) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("nope"));
}

}  // namespace

namespace {

// The real module, when it has been built: the operator's and the approver's menus.
TEST(ClientWithKestrine, MenusOfOperatorAndApprover) {
  std::string module = clienttest::LibDir() + "/libkestrine.so";
  // Skipped unless libkestrine.so is in the library folder and the platform libraries are built.
  if (!std::filesystem::exists(module) || !clienttest::MissingLibraries().empty()) {
    GTEST_SKIP() << "libkestrine.so or the platform libraries are not built";
  }
  std::string dir = clienttest::MakeTempDir();
  // Each call starts a fresh client for one user, passing no --module, and returns its stdout; a
  // run over 120 seconds is recorded as a failure.
  auto menu = [&](const char* user) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir));
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(std::getenv("KX_CLIENT_EXE")),
                  {"--bank", QString::fromStdString("embedded:" + dir + "/bank.db"), "--user", user, "--password",
                   "demo", "--print-menu"});
    EXPECT_TRUE(process.waitForFinished(120000)) << "the client did not finish for " << user;
    return process.readAllStandardOutput().toStdString();
  };
  std::string op = menu("operator");
  std::string ap = menu("approver");
  EXPECT_NE(op.find("MODULE_NAME=Kestrine\r\n"), std::string::npos) << op;
  // The spaces and semicolons around COMMAND=n keep n from matching a longer number: operator has
  // 1 but not 8, approver has 8 and 7 but not 1.
  EXPECT_NE(op.find(" ;COMMAND=1 ;"), std::string::npos);
  EXPECT_EQ(op.find(" ;COMMAND=8 ;"), std::string::npos);
  EXPECT_EQ(op.find("KEY=N33010Auth"), std::string::npos);
  EXPECT_NE(ap.find(" ;COMMAND=8 ;"), std::string::npos) << ap;
  EXPECT_NE(ap.find("KEY=N33010Auth ;COMMAND=8"), std::string::npos);
  EXPECT_EQ(ap.find(" ;COMMAND=1 ;"), std::string::npos);
  EXPECT_NE(ap.find(" ;COMMAND=7 ;"), std::string::npos);
}

}  // namespace
