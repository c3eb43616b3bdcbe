#pragma once
// A fresh demo bank in a temporary store, with helpers to log in and send transactions.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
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

// A gate the test opens by hand: whatever waits on it (a Hold fault, a hook) goes on only then,
// so a test decides the order of events instead of guessing delays. It opens at the latest when
// it goes out of scope, so that nothing is left waiting.
class Gate {
 public:
  Gate() : opened_(promise_.get_future().share()) {}
  ~Gate() { Open(); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  void Open() {
    std::call_once(once_, [this] { promise_.set_value(); });
  }
  std::shared_future<void> Opened() const { return opened_; }

 private:
  std::promise<void> promise_;
  std::shared_future<void> opened_;
  std::once_flag once_;
};

// Parses an answer text; fails the test when it is not a record set.
RecordSet Parsed(const std::string& text);

}  // namespace bankhost::test
