// The built nelvar-client started offscreen, as scripts and other areas' tests start it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>

#include "clienttestenv.h"

namespace {

struct ClientRun {
  int exitCode = -1;
  QString out;
  QString err;
};

class ClientCommandLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new std::string(clienttest::MakeTempDir()); }

  void SetUp() override {
    std::string missing = clienttest::MissingLibraries();
    if (!missing.empty()) GTEST_SKIP() << "not built yet: " << missing;
  }

  // Runs the client on the test module, or, with a `config` file, on the modules it lists.
  static ClientRun Start(QStringList args, const std::string& config = "") {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", QString::fromStdString(*dir_));
    if (!config.empty()) env.insert("NELVAR_CLIENT_CONFIG", QString::fromStdString(config));
    process.setProcessEnvironment(env);
    if (config.empty()) args << "--module" << QString::fromStdString(clienttest::TestModule());
    args << "--bank" << QString::fromStdString("embedded:" + *dir_ + "/bank.db");
    process.start(QString::fromStdString(std::getenv("KX_CLIENT_EXE")), args);
    ClientRun run;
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
  ClientRun op = Start({"--user", "operator", "--password", "demo", "--print-menu"});
  ASSERT_EQ(op.exitCode, 0) << op.err.toStdString();
  EXPECT_TRUE(op.out.contains("COMMAND=2 ")) << op.out.toStdString();
  EXPECT_FALSE(op.out.contains("COMMAND=8 "));
  ClientRun ap = Start({"--user", "approver", "--password", "demo", "--print-menu"});
  ASSERT_EQ(ap.exitCode, 0) << ap.err.toStdString();
  EXPECT_TRUE(ap.out.contains("KEY=N33010Auth ;COMMAND=8"));
  EXPECT_FALSE(ap.out.contains("COMMAND=2 "));
}

TEST_F(ClientCommandLine, OpenPassesTheCommandTextUnchangedAndReportsTheWindow) {
  ClientRun run = Start({"--user", "operator", "--password", "demo", "--open", "0x18", "--param",
                   "[data]\\r\\nINTTY1=E01 ;TRXNBR=T9 ;\\r\\n", "--print-opened"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "opened TTestNoticeFrm tag=0 width=480 height=320\nCallFunc=0\n");
  ClientRun unknown = Start({"--user", "operator", "--password", "demo", "--open", "abc", "--print-opened"});
  EXPECT_EQ(unknown.out, "CallFunc=2\n");
}

TEST_F(ClientCommandLine, ClicksAndSavesTheWindow) {
  std::string picture = *dir_ + "/apply.png";
  ClientRun run = Start({"--user", "operator", "--password", "demo", "--open", "2", "--click", "chkRefuse",
                   "--click", "btnStatus", "--screenshot", QString::fromStdString(picture)});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  ASSERT_TRUE(std::filesystem::exists(picture));
  EXPECT_GT(std::filesystem::file_size(picture), 1000u);
  ClientRun missing = Start({"--user", "operator", "--password", "demo", "--open", "2", "--click", "btnNope"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_TRUE(missing.err.contains("btnNope"));
}

TEST_F(ClientCommandLine, LoadsTheModulesItsSettingsList) {
  std::string config = *dir_ + "/client.ini";
  std::ofstream(config) << "[Modules]\nList=kx_client_testmodule\n";
  ClientRun run = Start({"--user", "both", "--password", "demo", "--print-menu"}, config);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.startsWith("[INFO]\r\nMODULE_NAME=TestModule\r\n")) << run.out.toStdString();
  std::ofstream(config) << "[Modules]\nList=nosuchmodule\n";
  ClientRun none = Start({"--user", "both", "--password", "demo", "--print-menu"}, config);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(none.err.contains("libnosuchmodule.so")) << none.err.toStdString();
}

TEST_F(ClientCommandLine, RefusedLogInEndsWithTheBanksText) {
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
  if (!std::filesystem::exists(module) || !clienttest::MissingLibraries().empty()) {
    GTEST_SKIP() << "libkestrine.so or the platform libraries are not built";
  }
  std::string dir = clienttest::MakeTempDir();
  auto menu = [&](const char* user) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir));
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(std::getenv("KX_CLIENT_EXE")),
                  {"--bank", QString::fromStdString("embedded:" + dir + "/bank.db"), "--user", user,
                   "--password", "demo", "--print-menu"});
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
  };
  std::string op = menu("operator");
  std::string ap = menu("approver");
  EXPECT_NE(op.find("MODULE_NAME=Kestrine\r\n"), std::string::npos) << op;
  EXPECT_NE(op.find(" ;COMMAND=1 ;"), std::string::npos);
  EXPECT_EQ(op.find(" ;COMMAND=8 ;"), std::string::npos);
  EXPECT_EQ(op.find("KEY=N33010Auth"), std::string::npos);
  EXPECT_NE(ap.find(" ;COMMAND=8 ;"), std::string::npos) << ap;
  EXPECT_NE(ap.find("KEY=N33010Auth ;COMMAND=8"), std::string::npos);
  EXPECT_EQ(ap.find(" ;COMMAND=1 ;"), std::string::npos);
  EXPECT_NE(ap.find(" ;COMMAND=7 ;"), std::string::npos);
}

}  // namespace
