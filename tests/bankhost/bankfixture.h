#pragma once
// A fresh demo bank in a temporary store, with helpers to log in and send transactions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bankhost/engine.h"
#include "recordset.h"

namespace bankhost::test {

class BankFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Reopens the store with other options (page size, seed).
  void Open(int pageSize = 500, const std::string& seed = "demo");
  // Reopens the store with these options (the store path is the fixture's).
  void OpenWith(EngineOptions options);

  // Logs in with the seed password; fails the test when refused.
  std::string Login(const std::string& user);
  Result Send(const std::string& session, const std::string& code, const RecordSet& request);
  // One record in one section; the answer parsed (the test fails when the bank refuses).
  RecordSet Ask(const std::string& session, const std::string& code, const std::string& section,
                const bankhost::Record& input);
  // The error text of a refused transaction (the test fails when it succeeds).
  std::string Refused(const std::string& session, const std::string& code, const std::string& section,
                      const bankhost::Record& input);

  std::filesystem::path dir_;
  std::string db_;
  std::unique_ptr<Engine> bank_;
};

// Parses an answer text; fails the test when it is not a record set.
RecordSet Parsed(const std::string& text);

}  // namespace bankhost::test
