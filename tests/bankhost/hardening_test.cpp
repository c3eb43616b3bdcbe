// The bank against hostile or unlucky input: what its request reader refuses, log-in back-off
// and hashing outside the engine's lock, the journal's bounds and retention, the store's modes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "bankfixture.h"
#include "db.h"
#include "engineimpl.h"
#include "gbk.h"

namespace bankhost::test {
namespace {

bool PrintableGbk(const std::string& text) {
  return IsGbk(text) && std::none_of(text.begin(), text.end(), [](char c) {
           auto byte = static_cast<unsigned char>(c);
           return byte < 0x20 || byte == 0x7F;
         });
}

TEST(RequestReader, RefusesWhatCannotHaveBeenMeantAndNeverEchoesRawBytes) {
  struct Case {
    std::string text;
    std::string refusal;  // the code and text before the detail; empty: accepted
    std::string detail;
  };
  const Case cases[] = {
      // A value holding " ;" splits into a second field that overrides the real one.
      {"[X]\r\nBBKNBR=01 ;ZREMARK=x ;BBKNBR=99 ;\r\n", "NTER009 " + Gbk("字段重复(字段值不能含\" ;\"):"), "BBKNBR"},
      {"[X]\r\nA=1 ;A =2 ;\r\n", "NTER009 " + Gbk("字段重复(字段值不能含\" ;\"):"), "A"},
      {"[X\x01]\r\n[X]\r\nA=1 ;\r\n", "NTER003 " + Gbk("段名非法:"), "X?"},
      {"[\xB0]\r\n[X]\r\nA=1 ;\r\n", "NTER003 " + Gbk("段名非法:"), "?"},
      {"[X]\r\n\xFF\x01=1 ;\r\n", "NTER003 " + Gbk("字段名非法:"), "??"},
      {"[X]\r\nA=a\x01z ;\r\n", "NTER003 " + Gbk("包含非法字符:"), "A"},
      {"[X]\r\nA=a\x7Fz ;\r\n", "NTER003 " + Gbk("包含非法字符:"), "A"},
      {"[X]\r\nA=\xB0 ;\r\n", "NTER003 " + Gbk("包含非法字符:"), "A"},
      {"[Y]\r\nA=1 ;\r\n", "NTER001 " + Gbk("缺少输入段:"), "X"},
      // Tabs, and line breaks carried by their tokens, are values a user may write.
      {"[X]\r\nA=a\tb ;B=l1<+Rx7Ytsc/>l2 ;C=" + Gbk("银行") + " ;\r\n", "", ""},
      // The same name in two records, or in two sections, is no repetition.
      {"[X]\r\nA=1 ;\r\nA=2 ;\r\n[Z]\r\nA=3 ;\r\n", "", ""},
  };
  for (const Case& c : cases) {
    try {
      RecordSet set = ReadRequest(c.text, "X");
      EXPECT_TRUE(c.refusal.empty()) << c.text << " was accepted";
      EXPECT_TRUE(set.Has("X"));
    } catch (const BankError& error) {
      EXPECT_EQ(error.what(), c.refusal + c.detail) << c.text;
      EXPECT_TRUE(PrintableGbk(error.what())) << c.text;
    }
  }
}

class Hardening : public BankFixture {
 protected:
  // A clock the test moves by hand.
  EngineOptions WithClock() {
    EngineOptions options;
    options.kdfIterations = 1000;
    options.clock = [this] { return now_; };
    return options;
  }
  Result LoginAs(const std::string& user, const std::string& password, const std::string& peer) {
    return bank_->Login(user, password, peer);
  }
  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
};

// After a few failures in a row, one user name from one address is locked out for a while, the
// lock-out doubling: every attempt of that pair is then answered as a wrong password, unchecked,
// so that guessing runs no faster than the back-off. The same name from another address, and
// other names from the same address, are not affected.
TEST_F(Hardening, RepeatedFailedLogInsBackOffPerUserAndAddress) {
  EngineOptions options = WithClock();
  options.loginFreeFailures = 3;
  options.loginBackoffMs = 1000;
  OpenWith(options);
  const std::string refusal = "FSSC001 " + Gbk("用户名或密码错误");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LoginAs("operator", "guess", "10.0.0.1").text, refusal);
  EXPECT_EQ(LoginAs("operator", "demo", "10.0.0.1").text, refusal);  // locked: even the right password
  EXPECT_TRUE(LoginAs("operator", "demo", "10.0.0.2").ok);            // another address
  EXPECT_TRUE(LoginAs("approver", "demo", "10.0.0.1").ok);            // another name
  now_ += std::chrono::milliseconds(1001);
  EXPECT_FALSE(LoginAs("operator", "guess", "10.0.0.1").ok);  // the fourth failure: two seconds
  now_ += std::chrono::milliseconds(1500);
  EXPECT_EQ(LoginAs("operator", "demo", "10.0.0.1").text, refusal);
  now_ += std::chrono::milliseconds(600);
  EXPECT_TRUE(LoginAs("operator", "demo", "10.0.0.1").ok);  // a success clears the pair
  EXPECT_FALSE(LoginAs("operator", "guess", "10.0.0.1").ok);
  EXPECT_TRUE(LoginAs("operator", "demo", "10.0.0.1").ok);

  // The embedded bank has no addresses: there a user name backs off on its own.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(LoginAs("both", "guess", "").ok);
  EXPECT_EQ(LoginAs("both", "demo", "").text, refusal);
}

// A stranger failing once a second for ten minutes never keeps the user out: each of the user's
// own log-ins goes through, while the stranger's attempts are mostly answered unchecked.
TEST_F(Hardening, ACorrectLogInSucceedsWhileAStrangerFailsOnceASecond) {
  EngineOptions options = WithClock();
  int hashed = 0;
  options.whileHashing = [&] { ++hashed; };
  OpenWith(options);
  int userLogIns = 0;
  int strangerChecked = 0;
  for (int second = 0; second < 600; ++second) {
    const int before = hashed;
    EXPECT_FALSE(LoginAs("operator", "guess" + std::to_string(second), "203.0.113.7").ok);
    strangerChecked += hashed - before;
    if (second % 10 == 5) {
      Result own = LoginAs("operator", "demo", "10.0.0.1");
      EXPECT_TRUE(own.ok) << "second " << second << ": " << own.text;
      userLogIns += own.ok ? 1 : 0;
    }
    now_ += std::chrono::seconds(1);
  }
  EXPECT_EQ(userLogIns, 60);
  // Five free failures, then one check per lock-out: 1, 2, 4, ... seconds, then every minute.
  EXPECT_LE(strangerChecked, 5 + 7 + 10);
  EXPECT_EQ(LoginAs("operator", "demo", "203.0.113.7").text, "FSSC001 " + Gbk("用户名或密码错误"));
}

// Only a much higher rate of failures locks more than a pair: many addresses failing on one name
// lock that name out for everyone until their window ends, and one address failing on many
// names locks that address out.
TEST_F(Hardening, MuchHigherFailureRatesLockANameOrAnAddressForAWhile) {
  EngineOptions options = WithClock();
  options.loginWideFailures = 20;
  options.loginWideWindowMs = 60000;
  OpenWith(options);
  const std::string refusal = "FSSC001 " + Gbk("用户名或密码错误");
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(LoginAs("operator", "x", "198.51.100." + std::to_string(i)).ok);
  EXPECT_TRUE(LoginAs("operator", "demo", "10.0.0.1").ok);  // 19 in a minute: below the limit
  EXPECT_FALSE(LoginAs("operator", "x", "198.51.100.99").ok);
  EXPECT_EQ(LoginAs("operator", "demo", "10.0.0.1").text, refusal);
  EXPECT_TRUE(LoginAs("approver", "demo", "10.0.0.1").ok);
  now_ += std::chrono::seconds(61);
  EXPECT_TRUE(LoginAs("operator", "demo", "10.0.0.1").ok);

  for (int i = 0; i < 20; ++i) EXPECT_FALSE(LoginAs("nobody" + std::to_string(i), "x", "192.0.2.1").ok);
  EXPECT_EQ(LoginAs("both", "demo", "192.0.2.1").text, refusal);
  EXPECT_TRUE(LoginAs("both", "demo", "192.0.2.2").ok);
  now_ += std::chrono::seconds(61);
  EXPECT_TRUE(LoginAs("both", "demo", "192.0.2.1").ok);
}

// Password hashing runs outside the engine's locks: while a failing log-in is held in the middle
// of its hash, another user's queries and log-ins are answered.
TEST_F(Hardening, ALogInBeingHashedHoldsUpNoOtherUser) {
  std::atomic<bool> holdNext{false};
  std::promise<void> held;
  std::future<Result> attacker;
  // Declared after the attacker, so that it opens before the attacker's future waits for it.
  Gate gate;
  EngineOptions options;
  options.kdfIterations = 1000;
  options.seed = "demo";
  options.whileHashing = [&] {
    if (!holdNext.exchange(false)) return;
    held.set_value();
    gate.Opened().wait();
  };
  OpenWith(options);
  std::string session = Login("viewer");
  holdNext = true;
  attacker = std::async(std::launch::async, [&] { return bank_->Login("nobody", "wrong", "10.0.0.1"); });
  ASSERT_EQ(held.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  // Run beside the held log-in; a lock held across the hash would keep them waiting for ever.
  auto others = std::async(std::launch::async, [&] {
    Ask(session, "NTIVCINF", "NTFTSQRYX", {{"SELNBR", "E0755001"}});
    return bank_->Login("approver", "demo").ok;
  });
  bool answered = others.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  gate.Open();
  ASSERT_TRUE(answered) << "a query or log-in waited for another user's password hash";
  EXPECT_TRUE(others.get());
  EXPECT_EQ(attacker.get().text, "FSSC001 " + Gbk("用户名或密码错误"));
}

// A request is read outside the engine's lock: while a large request of a user without rights is
// held in the middle of being read, another user's query is answered.
TEST_F(Hardening, ALargeRequestBeingReadHoldsUpNoOtherUser) {
  std::atomic<bool> holdNext{false};
  std::promise<void> held;
  std::future<Result> large;
  // Declared after the request, so that it opens before the request's future waits for it.
  Gate gate;
  EngineOptions options;
  options.kdfIterations = 1000;
  options.whileReading = [&] {
    if (!holdNext.exchange(false)) return;
    held.set_value();
    gate.Opened().wait();
  };
  OpenWith(options);
  std::string viewer = Login("viewer");
  std::string other = Login("operator");
  std::string big = "[NTFCTAPPX]\r\nBUSMOD=EXP01 ;\r\n[PAD]\r\n";
  while (big.size() < 3900000) big += "A=" + std::string(1000, 'x') + " ;\r\n";
  holdNext = true;
  large = std::async(std::launch::async, [&] { return bank_->Transact(viewer, "NTFCTAPP", big); });
  ASSERT_EQ(held.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  auto query = std::async(std::launch::async, [&] {
    return Ask(other, "NTIVCINF", "NTFTSQRYX", {{"SELNBR", "E0755001"}}).Section("NTIVCIFSZ").size();
  });
  bool answered = query.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  gate.Open();
  ASSERT_TRUE(answered) << "a query waited for another user's request to be read";
  EXPECT_EQ(query.get(), 19u);
  EXPECT_EQ(large.get().text.substr(0, 7), "NTER003");  // more than 2,000 records in a section
}

// Each session has a budget of requests and of bytes: beyond either a request is refused with its
// own code before it is read (its journal row holds no request text), another user goes on, and
// the budget refills with time.
TEST_F(Hardening, ASessionBeyondItsBudgetIsRefusedAndOthersGoOn) {
  EngineOptions options = WithClock();
  options.sessionRequestBurst = 5;
  options.sessionRequestsPerSecond = 1;
  options.sessionByteBurst = 100000;
  options.sessionBytesPerSecond = 1000;
  OpenWith(options);
  std::string viewer = Login("viewer");
  std::string other = Login("operator");
  const std::string small = "[NTQRYFCTX]\r\nSELNBR= ;\r\n";
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(bank_->Transact(viewer, "NTQRYFCT", small).ok) << i;
  const std::string tooOften = "NTER019 " + Gbk("请求过于频繁，请稍后再试");
  EXPECT_EQ(bank_->Transact(viewer, "NTQRYFCT", small).text, tooOften);
  EXPECT_EQ(bank_->Journal(0, 10000).back().request, "");
  EXPECT_TRUE(bank_->Transact(other, "NTQRYFCT", small).ok);  // another session's own budget
  now_ += std::chrono::seconds(1);
  EXPECT_TRUE(bank_->Transact(viewer, "NTQRYFCT", small).ok);  // one more a second
  EXPECT_EQ(bank_->Transact(viewer, "NTQRYFCT", small).text, tooOften);

  // Bytes: 100,000 at once, then 1,000 a second; a request larger than what is left is refused.
  now_ += std::chrono::seconds(10);
  std::string large = small + "[PAD]\r\n";
  while (large.size() < 60000) large += "A=" + std::string(1000, 'x') + " ;\r\n";
  EXPECT_TRUE(bank_->Transact(viewer, "NTQRYFCT", large).ok);
  const std::string tooMuch = "NTER020 " + Gbk("请求数据量超过会话限额，请稍后再试");
  EXPECT_EQ(bank_->Transact(viewer, "NTQRYFCT", large).text, tooMuch);
  EXPECT_TRUE(bank_->Transact(other, "NTQRYFCT", large).ok);
  now_ += std::chrono::seconds(30);
  EXPECT_TRUE(bank_->Transact(viewer, "NTQRYFCT", large).ok);
}

TEST_F(Hardening, JournalKeepsNoBodyWithoutASessionAndABoundedPrefixOfEachText) {
  EngineOptions options;
  options.kdfIterations = 1000;
  options.journalTextLimit = 1000;
  OpenWith(options);
  std::string big = "[NTFTSQRYX]\r\n";
  while (big.size() < 300000) big += "SELNBR=E0755001 ;BUYNAM=" + std::string(900, 'B') + " ;\r\n";
  bank_->Transact("forged-token", "NTIVCINF", big);
  std::vector<JournalEntry> entries = bank_->Journal(0, 10);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].request, "");
  EXPECT_NE(entries[0].answer.find("FSSC019"), std::string::npos);

  std::string session = Login("viewer");
  Result answered = bank_->Transact(session, "NTIVCINF", big);
  ASSERT_TRUE(answered.ok) << answered.text;
  JournalEntry last = bank_->Journal(0, 10).back();
  EXPECT_EQ(last.request, big.substr(0, 1000) + "...(" + std::to_string(big.size()) + " bytes)");
  EXPECT_LE(last.answer.size(), 1100u);
}

TEST_F(Hardening, JournalRowsOlderThanTheRetentionGoAtOpen) {
  bank_.reset();
  {
    Db db(db_);
    db.Exec(
        "INSERT INTO journal(at, code, usrnam, ok, request, answer) VALUES('20000101000000', 'OLD', '', 1, '', '')");
  }
  EngineOptions keepAll;
  keepAll.kdfIterations = 1000;
  keepAll.journalKeepDays = 0;
  OpenWith(keepAll);
  EXPECT_EQ(bank_->Journal(0, 10).front().code, "OLD");
  EngineOptions ninetyDays;
  ninetyDays.kdfIterations = 1000;
  OpenWith(ninetyDays);
  std::vector<JournalEntry> entries = bank_->Journal(0, 10);
  EXPECT_TRUE(entries.empty() || entries.front().code != "OLD");
}

TEST_F(Hardening, StoreFilesAreTheOwnersOnly) {
  std::string session = Login("operator");
  Ask(session, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}});
  for (const std::string& file : {db_, db_ + "-wal", db_ + "-shm"}) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }
}

TEST_F(Hardening, HasSessionTellsLiveSessionsWithoutTheEnginesLock) {
  std::string session = Login("operator");
  EXPECT_TRUE(bank_->HasSession(session));
  EXPECT_FALSE(bank_->HasSession("forged"));
  EXPECT_FALSE(bank_->HasSession(Login("expired")));
  bank_->Logout(session);
  EXPECT_FALSE(bank_->HasSession(session));
}

}  // namespace
}  // namespace bankhost::test
