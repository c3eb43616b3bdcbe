#pragma once
// What the end-to-end tests that drive nelvar-client by its scripting options share: a fresh
// folder and sandbox bank per test, one client run as a user (signing with any certificate
// password, as the sandbox takes), the bank's journal, and the records of an answer text.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "bankhost/engine.h"
#include "formats/nvproperty.h"

namespace scripted {

std::string Gbk(const char* utf8);

struct ClientRun {
  int exitCode = -1;
  QStringList out;  // standard output, a line each
  QString err;
  bool Said(const char* utf8) const { return out.join('\n').contains(QString::fromUtf8(utf8)); }
};

class ScriptedClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the client logged in as `user` against this test's bank, with `steps` after the log-in
  // options.
  ClientRun RunClient(const char* user, const QStringList& steps) const;

  std::string Bank() const { return dir_ + "/bank.db"; }
  // The journal's exchanges of transaction `code`, oldest first.
  std::vector<bankhost::JournalEntry> Journal(const std::string& code) const;
  // The records of `section` in a record-set text.
  static NVPropertyVector Section(const std::string& text, const char* section);

  std::string dir_;
};

}  // namespace scripted
