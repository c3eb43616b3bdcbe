// The log writer: line format, size check, encipherment, failures, concurrency.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "comm/crypt/tnvcrypt.h"
#include "formats/base64.h"
#include "params/log.h"
#include "params/tlog.h"

namespace {

// Each test edits config_ before or after making a log; only ID, LOGPATH and MAXSIZE are set by
// default, so PASSWORD is absent unless a test adds it.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps this directory apart from other test processes running at the same
    // moment; TearDown removes it with everything inside.
    dir_ = std::filesystem::temp_directory_path() / ("kxlog_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    config_ = {{"ID", "U01"}, {"LOGPATH", (dir_ / "nv.log").string()}, {"MAXSIZE", "0x100000"}};
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  TLog MakeLog(TLog::Encipher encipher = {}) {
    // The log gets a callable, not a copy. Whenever the log calls it, it returns config_ as it
    // stands then, which is how later edits to LOGPATH reach an existing log. The lambda captures
    // this, so the TLog must not outlive the fixture.
    return TLog([this] { return config_; }, std::move(encipher));
  }

  NVString Read(const NVString& path) const {
    std::ifstream in(path, std::ios::binary);
    // A file that is missing gives an empty string, because the failed stream yields no
    // characters.
    return NVString(std::istreambuf_iterator<char>(in), {});
  }

  std::vector<NVString> Lines() const {
    std::vector<NVString> lines;
    const NVString text = Read(config_.at("LOGPATH"));
    size_t start = 0;
    // Splits only on CR LF, so a bare LF stays inside a line; start ends just past the last CR LF,
    // which the following check compares with the text size.
    for (size_t end; (end = text.find("\r\n", start)) != NVString::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
  }

  std::filesystem::path dir_;
  NVProperty config_;
};

// Matches the 22-character time stamp at the head of every decoded line: two brackets, four
// digits, five two-digit groups, five colons and one space.
const std::regex kTime(R"(\[\d{4}:\d{2}:\d{2}: \d{2}:\d{2}:\d{2}\])");

}  // namespace

// On disk each line is the Base64 of the composed text. A message with no tag gets no tag
// brackets, while an empty tag still writes [].
TEST_F(LogTest, LineOnDiskIsBase64OfTheComposedText) {
  TLog log = MakeLog();
  log.Info("hello \xD6\xD0");
  log.Error("NTQRYFCT", "failed");
  log.Info("", "empty tag");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  const NVString first = Base64::Decode(lines[0]);
  // Asserting more than 22 bytes first means a short line fails here instead of substr throwing
  // out_of_range.
  ASSERT_GT(first.size(), 22u);
  EXPECT_TRUE(std::regex_match(first.substr(0, 22), kTime)) << first;
  EXPECT_EQ(first.substr(22), "[U01][INFO]hello \xD6\xD0");
  EXPECT_EQ(Base64::Decode(lines[1]).substr(22), "[U01][ERROR][NTQRYFCT]failed");
  EXPECT_EQ(Base64::Decode(lines[2]).substr(22), "[U01][INFO][]empty tag");
}

TEST_F(LogTest, PasswordEnciphersTheLine) {
  // The handle from this call feeds TNVCrypt; RTLD_LOCAL keeps the library's symbols out of the
  // global namespace.
  void* lib = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr);
  TNVCrypt crypt(lib, "Kestrine");
  config_["PASSWORD"] = "logpw";
  // The encipher callable receives the composed text and the PASSWORD value; its output is
  // Base64-encoded on disk, so the test decodes before it decrypts.
  TLog log = MakeLog([&](const NVString& t, const NVString& p) { return crypt.SymkeyEncrypt(t, p); });
  log.Info("tag", "secret");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  const NVString cipher = Base64::Decode(lines[0]);
  // The plain message must not survive anywhere inside the cipher bytes.
  EXPECT_EQ(cipher.find("secret"), NVString::npos);
  EXPECT_EQ(crypt.SymkeyDecrypt(cipher, "logpw").substr(22), "[U01][INFO][tag]secret");
}

// With PASSWORD set, both a log with no encipher and one whose encipher throws must write nothing,
// so the file is never created.
TEST_F(LogTest, LineThatCannotBeEncipheredIsDroppedNotWrittenInClear) {
  config_["PASSWORD"] = "logpw";
  MakeLog().Info("secret");
  // If Info let this exception escape, the test would end with an uncaught exception.
  TLog failing = MakeLog([](const NVString&, const NVString&) -> NVString { throw std::runtime_error("x"); });
  failing.Info("secret");
  EXPECT_FALSE(std::filesystem::exists(config_.at("LOGPATH")));
}

TEST_F(LogTest, UnusablePathOrConfigLosesTheLineSilently) {
  // The parent directories do not exist, and the log does not create them, so opening fails.
  config_["LOGPATH"] = (dir_ / "no" / "such" / "dir" / "nv.log").string();
  EXPECT_NO_THROW(MakeLog().Info("lost"));
  EXPECT_FALSE(std::filesystem::exists(config_.at("LOGPATH")));
  // A configuration callable that throws must be absorbed too, leaving the line lost.
  TLog throwing([]() -> NVProperty { throw std::runtime_error("host gone"); }, {});
  EXPECT_NO_THROW(throwing.Error("lost"));
}

TEST_F(LogTest, SizeCheckDropsTheOlderHalfAtALineBoundary) {
  const NVString path = config_.at("LOGPATH");
  // 1500 bytes: lines of 100 bytes (98 + CR LF); the first CR at or after 500 ends line 5.
  NVString text;
  for (int i = 0; i < 15; ++i) text += NVString(98, static_cast<char>('a' + i)) + "\r\n";
  ASSERT_EQ(text.size(), 1500u);
  std::ofstream(path, std::ios::binary) << text;
  // Here the limit is 1000 and the file is 1500 bytes. The kept part starts after that CR LF, at
  // byte 600, so 9 of the 15 lines remain.
  EXPECT_TRUE(TLog::TrimFile(path, 1000));
  EXPECT_EQ(Read(path), text.substr(600));

  std::ofstream(path, std::ios::binary) << text;
  // A size equal to the limit counts as within it, so a 1500-byte file under a 1500-byte limit
  // stays whole.
  EXPECT_TRUE(TLog::TrimFile(path, 1500));
  EXPECT_EQ(Read(path), text);  // not larger than the limit

  // With no CR anywhere there is no line boundary to cut at; TrimFile still returns true.
  const NVString noBreak(1500, 'x');
  std::ofstream(path, std::ios::binary) << noBreak;
  EXPECT_TRUE(TLog::TrimFile(path, 1000));
  EXPECT_EQ(Read(path), noBreak);  // no CR after the half: unchanged
}

// The 10 expected lines are the 9 old lines that survive the cut, as in the TrimFile case, plus
// the new one.
TEST_F(LogTest, WritingAppliesTheSizeCheckFirst) {
  config_["MAXSIZE"] = "1000";
  NVString text;
  for (int i = 0; i < 15; ++i) text += NVString(98, 'z') + "\r\n";
  std::ofstream(config_.at("LOGPATH"), std::ios::binary) << text;
  MakeLog().Info("after");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(Base64::Decode(lines.back()).substr(22), "[U01][INFO]after");
  // ParseMaxSize takes a 0x prefix, so 0x3E8 gives 1000. An empty text gives 0.
  EXPECT_EQ(TLog::ParseMaxSize("0x3E8"), 1000);
  EXPECT_EQ(TLog::ParseMaxSize(""), 0);
}

// The log keeps its file open between lines; a file renamed or removed under it, or another
// path in the configuration, must not swallow the lines that follow.
TEST_F(LogTest, LinesFollowThePathWhenTheFileIsRenamedRemovedOrMoved) {
  // The log may hold the old file open, so each step checks where the next line lands.
  const NVString path = config_.at("LOGPATH");
  auto messages = [this](const NVString& file) {
    std::vector<NVString> out;
    const NVString text = Read(file);
    // The decoded text is cut at 33 bytes: a 22-byte stamp plus "[U01]" (5) plus "[INFO]" (6).
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != NVString::npos; start = end + 2)
      out.push_back(Base64::Decode(text.substr(start, end - start)).substr(33));  // after "[time][U01][INFO]"
    return out;
  };
  TLog log = MakeLog();
  log.Info("one");
  // After the rename, the next line must create a fresh file at the configured path, and the
  // renamed file keeps only "one".
  std::filesystem::rename(path, path + ".old");
  log.Info("two");
  EXPECT_EQ(messages(path + ".old"), std::vector<NVString>{"one"});
  EXPECT_EQ(messages(path), std::vector<NVString>{"two"});
  // After removal the file is recreated for the following line.
  std::filesystem::remove(path);
  log.Info("three");
  EXPECT_EQ(messages(path), std::vector<NVString>{"three"});
  // The log reads LOGPATH again through the callable, so "four" goes to the new path while the old
  // file keeps only "three".
  config_["LOGPATH"] = path + ".other";
  log.Info("four");
  EXPECT_EQ(messages(path + ".other"), std::vector<NVString>{"four"});
  EXPECT_EQ(messages(path), std::vector<NVString>{"three"});
}

// Two threads write 300 lines each of over 200 message bytes under a 20000-byte limit, so trims
// overlap the writes. Every surviving line must still decode to one whole message.
TEST_F(LogTest, ConcurrentThreadsWriteWholeLines) {
  config_["MAXSIZE"] = "20000";  // cuts happen while the threads write
  TLog log = MakeLog();
  // Each thread uses its own letter as both tag and body, so a line that mixes two writers cannot
  // match its expected text.
  auto worker = [&log](char c) {
    for (int i = 0; i < 300; ++i) log.Info(NVString(1, c), NVString(200, c));
  };
  std::thread a(worker, 'a');
  std::thread b(worker, 'b');
  a.join();
  b.join();
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  for (const NVString& line : lines) {
    const NVString text = Base64::Decode(line);
    ASSERT_GT(text.size(), 22u) << line;
    // The last byte names the writer; the whole decoded line must then equal the text that writer
    // composes.
    const char c = text.back();
    EXPECT_EQ(text.substr(22), "[U01][INFO][" + NVString(1, c) + "]" + NVString(200, c));
  }
}

// Log::Info writes nothing before Install and nothing after Release, so only the middle message
// reaches the file.
TEST_F(LogTest, ProcessWideServiceWritesOnlyWhenInstalled) {
  Log::Info("nowhere");
  // The installed TLog captures this, so Release must happen inside the test, before the fixture
  // goes away.
  Log::Install(std::make_unique<TLog>([this] { return config_; }, TLog::Encipher{}));
  Log::Info("Kestrine.InitModule Done");
  Log::Release();
  Log::Info("after release");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Base64::Decode(lines[0]).substr(22), "[U01][INFO]Kestrine.InitModule Done");
}
