/*
 * Runs the client as a separate process against an embedded bank file in a per-test temporary
 * directory, then reads back what that bank recorded. SetUp must run first: it creates the
 * directory and the certificate password file that RunClient passes, or skips the test when
 * libraries are missing. RunClient starts the executable named by KX_CLIENT_EXE offscreen, with
 * the login arguments followed by the script steps. Journal and Section then pick out the bank's
 * entries for one code and split an answer's section into rows.
 */
#include "scriptedclient.h"

#include <iconv.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "clienttestenv.h"
#include "formats/tiniplus.h"

namespace scripted {

// Converts UTF-8 to GBK bytes with iconv. GBK needs at most as many bytes as UTF-8 does (for
// example, a 3-byte CJK character becomes 2 bytes), so a buffer of twice the size is ample. The
// final resize keeps only the bytes that were written.
std::string Gbk(const char* utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  std::string in(utf8);
  std::string out(in.size() * 2 + 4, '\0');
  char* from = in.data();
  size_t fromLeft = in.size();
  char* to = out.data();
  size_t toLeft = out.size();
  iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  out.resize(out.size() - toLeft);
  return out;
}

void ScriptedClientTest::SetUp() {
  const std::string missing = clienttest::MissingLibraries();
  // When the skip happens, dir_ stays empty, so TearDown has nothing to remove.
  if (!missing.empty()) GTEST_SKIP() << "not built yet: " << missing;
  dir_ = clienttest::MakeTempDir();
  std::ofstream(dir_ + "/cert.txt") << "demo\n";
}

void ScriptedClientTest::TearDown() {
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

ClientRun ScriptedClientTest::RunClient(const char* user, const QStringList& steps) const {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_DATA_HOME", QString::fromStdString(dir_));
  process.setProcessEnvironment(env);
  const QStringList args{"--user",
                         user,
                         "--password",
                         "demo",
                         "--cert-password-file",
                         QString::fromStdString(dir_ + "/cert.txt"),
                         "--bank",
                         QString::fromStdString("embedded:" + Bank())};
  process.start(QString::fromStdString(std::getenv("KX_CLIENT_EXE")), args + steps);
  ClientRun run;
  // Waits up to 180 s. On a timeout the process is killed and reaped, and exitCode keeps its
  // default.
  if (!process.waitForFinished(180000)) {
    process.kill();
    process.waitForFinished();
    run.err = "timed out";
    return run;
  }
  run.exitCode = process.exitCode();
  // Standard output is split into lines, and empty lines are dropped.
  run.out = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

std::vector<bankhost::JournalEntry> ScriptedClientTest::Journal(const std::string& code) const {
  std::vector<bankhost::JournalEntry> found;
  for (auto& entry : bankhost::Engine::ReadJournal(Bank(), 100000))
    if (entry.code == code) found.push_back(entry);
  return found;
}

NVPropertyVector ScriptedClientTest::Section(const std::string& text, const char* section) {
  TIniPlus records;
  records.LoadStream(text);
  NVPropertyVector rows;
  for (int i = 0; i < records.GetSectionSize(section); ++i) {
    NVProperty row;
    records.GetProperty(row, section, i);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace scripted
