/*
 * Gives each test its own store directory under the system temp path, named by process id and a
 * process-wide counter so that concurrent processes and successive tests stay apart. It then opens
 * the engine there with demo defaults. The helpers build one-section requests, send them through
 * the engine and record unexpected answers as non-fatal gtest failures. They still return a value
 * after such a failure.
 */
#include "bankfixture.h"

#include <unistd.h>
#include <atomic>

namespace bankhost::test {

void BankFixture::SetUp() {
  static std::atomic<int> counter{0};
  dir_ = std::filesystem::temp_directory_path() /
         ("kx-bank-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir_);
  db_ = (dir_ / "bank.db").string();
  Open();
}

void BankFixture::TearDown() {
  // Releases the engine before deleting the directory that holds its store.
  bank_.reset();
  std::filesystem::remove_all(dir_);
}

void BankFixture::Open(int pageSize, const std::string& seed) {
  EngineOptions options;
  options.seed = seed;
  options.pageSize = pageSize;
  options.kdfIterations = 1000;
  OpenWith(options);
}

void BankFixture::OpenWith(EngineOptions options) {
  // The old engine is destroyed before the new one opens the same path, so two engines never hold
  // the store at once.
  bank_.reset();
  options.dbPath = db_;
  bank_ = Engine::Open(options);
}

std::string BankFixture::Login(const std::string& user) {
  Result result = bank_->Login(user, "demo");
  EXPECT_TRUE(result.ok) << result.text;
  RecordSet answer = Parsed(result.text);
  // at(0) throws when the answer has no NVLOGINZ record, and gtest reports that as a failure of
  // the test.
  return FieldOf(answer.Section("NVLOGINZ").at(0), "SESSID");
}

Result BankFixture::Send(const std::string& session, const std::string& code, const RecordSet& request) {
  return bank_->Transact(session, code, request.ToText());
}

RecordSet BankFixture::Ask(const std::string& session, const std::string& code, const std::string& section,
                           const bankhost::Record& input) {
  RecordSet request;
  request.Add(section, input);
  Result result = Send(session, code, request);
  // EXPECT rather than ASSERT: a refusal marks the test failed, but its text still goes on to
  // Parsed.
  EXPECT_TRUE(result.ok) << code << ": " << result.text;
  return Parsed(result.text);
}

std::string BankFixture::Refused(const std::string& session, const std::string& code, const std::string& section,
                                 const bankhost::Record& input) {
  RecordSet request;
  request.Add(section, input);
  Result result = Send(session, code, request);
  EXPECT_FALSE(result.ok) << code << " unexpectedly answered";
  return result.text;
}

RecordSet Parsed(const std::string& text) {
  RecordSet set;
  // Shows at most the first 200 characters of text that does not parse.
  EXPECT_TRUE(set.Parse(text)) << "not a record set: " << text.substr(0, 200);
  return set;
}

}  // namespace bankhost::test
