// The transaction channel against the real communication library and bank link, talking to a
// loopback bank server that speaks the wire protocol.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "comm/channel/exchangefailure.h"
#include "comm/channel/sdkcall.h"
#include "comm/channel/tnvcom.h"
#include "formats/tiniplus.h"
#include "gbk.h"
#include "nvcomlibrary.h"
#include "testcomhost.h"
#include "wireserver.h"

namespace {

// Builds one record-set section: a bracketed name line followed by each record line, every line
// ending in CRLF. An empty list gives the header alone, e.g. Section("QRYZ", {"N=1a ;"}) yields
// "[QRYZ]\r\nN=1a ;\r\n".
std::string Section(const std::string& name, const std::vector<std::string>& lines) {
  std::string text = "[" + name + "]\r\n";
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Both replies carry status 200 and differ only in the second field; the tests below expect a
// Refuse reply to surface as an exception whose message is the body.
WireReply Ok(std::string body) { return {200, "ok", std::move(body)}; }
WireReply Refuse(std::string body) { return {200, "error", std::move(body)}; }

// Fixture for the loopback tests: server_ and com_ stay null until a test calls Serve, so every
// test that touches com_ must serve first.
class ChannelTest : public ::testing::Test {
 protected:
  // Order matters: the server must exist to give its URL, the library connects to that URL, and
  // only then is the channel built over the library handle and the test host, which records
  // messages, lines and dialog answers.
  void Serve(WireServer::Script script) {
    server_ = std::make_unique<WireServer>(std::move(script));
    library_.Connect(server_->Url());
    com_ = std::make_unique<TNVCom>(library_.Handle(), host_);
  }

  // A fresh link drops the kept-alive connection, so the server stops at once.
  void TearDown() override {
    // Tests that reset server_ themselves have already dropped the link, so there is nothing left
    // to reconfigure.
    if (server_ != nullptr) {
      char err[NVCOM_ERR_LEN] = {};
      library_.Entry<NVComConfigure>(2)(server_->Url().c_str(), err);
    }
  }

  // The request body checked in the first test lists these fields as ENDDAT then STADAT, each as
  // "KEY=value ;".
  NVProperty Condition() { return {{"ENDDAT", "20201231"}, {"STADAT", "20201201"}}; }

  NVComLibrary library_;
  TestComHost host_;
  std::unique_ptr<WireServer> server_;
  std::unique_ptr<TNVCom> com_;
};

// One exchange end to end: the condition becomes a single record under the input section, the
// answer section becomes rows, the GBK bytes pass through unchanged, and the host sees one
// after-exchange message and one info line.
TEST_F(ChannelTest, SendsTheRecordSetTextAndReadsTheAnswerSection) {
  Serve([](const WireRequest&) { return Ok(Section("NTQRYFCTZ", {"AMOUNT=12.50 ;NAME=\xD6\xD0\xB9\xFA ;"})); });

  NVPropertyVector rows;
  EXPECT_TRUE(SdkCallRecords(*com_, "NTQRYFCT", "NTQRYFCTX", "NTQRYFCTZ", Condition(), rows));

  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("NAME"), "\xD6\xD0\xB9\xFA");
  const auto sent = server_->Transactions();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, "NTQRYFCT");
  EXPECT_EQ(sent[0].session, WireServer::kSession);
  EXPECT_EQ(sent[0].body, "[NTQRYFCTX]\r\nENDDAT=20201231 ;STADAT=20201201 ;\r\n");
  EXPECT_EQ(host_.Messages(NVMSG_AFTER_EXCHANGE), 1);
  ASSERT_EQ(host_.infoLines.size(), 1u);
  EXPECT_EQ(host_.infoLines[0], Gbk("即将发送请求") + "2002 NTQRYFCT");
}

TEST_F(ChannelTest, WrapperFormsShapeTheRequestAndClearTheirOutput) {
  Serve([](const WireRequest&) { return Ok(Section("OUTZ", {"A=1 ;", "A=2 ;"})); });

  NVProperty one{{"STALE", "x"}};
  SdkCallRecord(*com_, "TXONE", "TXONEX", "OUTZ", {{"K", "v"}}, one);
  // The answer holds A=1 and A=2; the single-record form keeps the first, and the STALE field the
  // caller left is gone.
  EXPECT_EQ(one, (NVProperty{{"A", "1"}}));

  NVPropertyVector list{{{"STALE", "x"}}};
  // Two input records become two record lines in one input section, as the second sent body shows.
  SdkCallList(*com_, "TXLIST", "TXLISTX", "OUTZ", {{{"K", "1"}}, {{"K", "2"}}}, list);
  EXPECT_EQ(list.size(), 2u);

  NVPropertyVector none{{{"STALE", "x"}}};
  // An empty input-section name makes the sent body empty, and an answer without MISSINGZ leaves
  // the output empty rather than keeping STALE.
  SdkCallRecords(*com_, "TXNONE", "", "MISSINGZ", {{"K", "v"}}, none);
  EXPECT_TRUE(none.empty());

  const auto sent = server_->Transactions();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].body, "[TXONEX]\r\nK=v ;\r\n");
  EXPECT_EQ(sent[1].body, "[TXLISTX]\r\nK=1 ;\r\nK=2 ;\r\n");
  EXPECT_EQ(sent[2].body, "");
}

TEST(ChannelCharacters, AcceptsPrintableTextBreaksAndWholeGbkPairs) {
  struct Case {
    const char* name;
    std::string value;
    bool ok;
  };
  // The table pins the edges: printable ASCII, tab, CR, LF and form feed pass; the bar, other
  // control bytes and DEL fail; a byte of 0x80 or above must be a lead other than 0x80 and 0xFF,
  // followed by a trail byte; trails 0x40 and 0x80 and above pass, while 0x3F, 0x7F and 0xFF fail,
  // as does a lead with nothing after it.
  const Case cases[] = {
      {"plain", "ABC 123 ~!@#", true},
      {"breaks and tabs", "a\tb\rc\nd\fe", true},
      {"gbk pair", "\xD6\xD0\xB9\xFA", true},
      {"gbk trail below 0x80", "\x81\x40", true},
      {"empty", "", true},
      {"bar", "a|b", false},
      {"control 0x01", "a\x01", false},
      {"DEL", "a\x7F", false},
      {"lone lead at end", "ab\xD6", false},
      {"lead 0x80", "\x80\x41", false},
      {"lead 0xFF", "\xFF\x41", false},
      {"bad trail 0x7F", "\xD6\x7F", false},
      {"bad trail 0x3F", "\xD6\x3F", false},
      {"bad trail 0xFF", "\xD6\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TNVCom::IsAcceptableValue(c.value), c.ok) << c.name;
}

TEST_F(ChannelTest, RefusesAnIllegalValueBeforeSendingAndNamesIt) {
  Serve([](const WireRequest&) { return Ok(Section("TXZ", {"A=1 ;"})); });
  NVIniPlus request;
  // Two records; the second holds two bad values.
  request["TXX"] = {{{"GOOD", "fine"}}, {{"BAD", "x|y"}, {"WORSE", "\x01"}}};

  NVIniPlus answer;
  try {
    SdkCallSet(*com_, "TX", request, answer);
    FAIL() << "refused request was sent";
  } catch (const TException& e) {
    // The message ends with the offending value; only "x|y" is named, although WORSE also fails.
    EXPECT_EQ(e.Message(), Gbk("请求消息包含非法字符(不支持非可见字符及|):") + "x|y");
  }
  // The check happens before anything goes out: no transaction is recorded and no after-exchange
  // message is sent.
  EXPECT_TRUE(server_->Transactions().empty());
  EXPECT_EQ(host_.Messages(NVMSG_AFTER_EXCHANGE), 0);
}

// A value holding " ;" would set other fields of the request (ZREMARK=x ;BBKNBR=99 reaches the
// bank as BBKNBR=99), a line-break token would come back as a break: refused before sending,
// naming the field.
TEST_F(ChannelTest, RefusesAValueThatWouldChangeTheRecordBeforeSending) {
  Serve([](const WireRequest&) { return Ok(Section("TXZ", {"A=1 ;"})); });
  // The first value would forge a field, " ;" alone is the field separator, and the last two carry
  // the break-token shape that the TIniPlus test shows turning into CRLF.
  for (const std::string value : {"x ;BBKNBR=99", " ;", "a<+Rx7Ytsc/>b", "a<+Nx7Ytsc/>b"}) {
    NVIniPlus request;
    request["TXX"] = {{{"BBKNBR", "01"}, {"ZREMARK", value}}};
    NVIniPlus answer;
    try {
      SdkCallSet(*com_, "TX", request, answer);
      ADD_FAILURE() << value << " was sent";
    } catch (const TException& e) {
      EXPECT_EQ(e.Message().substr(0, 8), "NVCM007 ") << value;
      // The message starts with code NVCM007 and ends with " ;ZREMARK", so the refused field is
      // reported, not the BBKNBR the value would forge.
      EXPECT_EQ(e.Message().substr(e.Message().size() - 9), " ;ZREMARK") << value;
    }
  }
  EXPECT_TRUE(server_->Transactions().empty());
  // A semicolon, or a space before the end of a value, travels as it is.
  NVIniPlus fine;
  fine["TXX"] = {{{"ZREMARK", "a;b c; d "}}};
  NVIniPlus answer;
  SdkCallSet(*com_, "TX", fine, answer);
  ASSERT_EQ(server_->Transactions().size(), 1u);
}

// The host pages a query: pages 1-3 carry CLTDALCOD DALCOD=Y and the position to go on from in
// the input section; page 4 ends.
TEST_F(ChannelTest, FollowsContinuationPagesAndAppendsThemSectionBySection) {
  // The handler reads POS from the first QRYX record. A missing section or an empty POS means page
  // 1, otherwise the page is POS+1. For example, the first request has no POS, so the answer is
  // page 1 with POS=1; the channel sends that back and gets page 2.
  Serve([](const WireRequest& r) {
    NVIniPlus request;
    request.FromText(r.body);
    const std::string pos = request["QRYX"].empty() ? "" : request["QRYX"][0]["POS"];
    const int page = pos.empty() ? 1 : std::stoi(pos) + 1;
    std::string body = Section("QRYZ", {"N=" + std::to_string(page) + "a ;", "N=" + std::to_string(page) + "b ;"});
    // Pages 1 to 3 add the continuation marker and the QRYX position; page 4 has neither, so it
    // ends the call.
    if (page < 4) {
      body += Section("CLTDALCOD", {"DALCOD=Y ;"});
      body += Section("QRYX", {"POS=" + std::to_string(page) + " ;STADAT=20200101 ;"});
    }
    return Ok(body);
  });
  NVIniPlus request;
  request["QRYX"] = {{{"STADAT", "20200101"}}};
  request["OTHERX"] = {{{"K", "v"}}};

  NVIniPlus answer;
  ASSERT_TRUE(SdkCallSet(*com_, "QRY", request, answer));

  const auto sent = server_->Transactions();
  ASSERT_EQ(sent.size(), 4u);
  // The first request carries every input section. Later requests carry only the QRYX section the
  // host returned, verbatim, so OTHERX is not repeated.
  EXPECT_EQ(sent[0].body, "[OTHERX]\r\nK=v ;\r\n[QRYX]\r\nSTADAT=20200101 ;\r\n");
  EXPECT_EQ(sent[1].body, "[QRYX]\r\nPOS=1 ;STADAT=20200101 ;\r\n");
  EXPECT_EQ(sent[3].body, "[QRYX]\r\nPOS=3 ;STADAT=20200101 ;\r\n");
  std::vector<std::string> order;
  for (auto& row : answer["QRYZ"]) order.push_back(row["N"]);
  // Records append page by page in each page's order. CLTDALCOD accumulates too: one for each of
  // the three continuing pages, none from the last.
  EXPECT_EQ(order, (std::vector<std::string>{"1a", "1b", "2a", "2b", "3a", "3b", "4a", "4b"}));
  EXPECT_EQ(answer["CLTDALCOD"].size(), 3u);
  EXPECT_EQ(host_.Messages(NVMSG_AFTER_EXCHANGE), 4);
}

// A watch sees every page that announces another and can stop the call between pages: no
// further page is asked for, the answer is left empty and the call raises NVCM010.
TEST_F(ChannelTest, PageWatchCountsPagesAndRecordsAndStopsBetweenPages) {
  // This host never ends: every page continues with the next position, so only the watch can stop
  // the call.
  Serve([](const WireRequest& r) {
    NVIniPlus request;
    request.FromText(r.body);
    const int page = request["QRYX"][0]["POS"].empty() ? 1 : std::stoi(request["QRYX"][0]["POS"]) + 1;
    return Ok(Section("QRYZ", {"N=a ;", "N=b ;", "N=c ;"}) + Section("CLTDALCOD", {"DALCOD=Y ;"}) +
              Section("QRYX", {"POS=" + std::to_string(page) + " ;"}));
  });
  NVIniPlus request;
  // An empty POS makes the first answer page 1.
  request["QRYX"] = {{{"POS", ""}}};
  std::vector<TSdkProgress> seen;
  // The answer starts with a stale section; the stopped call must leave it empty.
  NVIniPlus answer{{"STALE", {{{"A", "1"}}}}};
  {
    // The watch returns true after pages 1 and 2 and false after page 3. Only three requests go
    // out, and the record counts are cumulative at three per page, e.g. 9 after page 3.
    TSdkPageWatch watch([&](const TSdkProgress& p) {
      seen.push_back(p);
      return p.pages < 3;
    });
    try {
      SdkCallSet(*com_, "QRY", request, answer);
      FAIL() << "a stopped call reported as success";
    } catch (const TException& e) {
      EXPECT_EQ(e.Message(), kSdkCancelled);
      EXPECT_EQ(e.Message().substr(0, 7), "NVCM010");
    }
  }
  EXPECT_TRUE(answer.empty());
  EXPECT_EQ(server_->Transactions().size(), 3u);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].code, "QRY");
  EXPECT_EQ(seen[0].pages, 1);
  EXPECT_EQ(seen[0].records, 3u);
  EXPECT_EQ(seen[2].pages, 3);
  EXPECT_EQ(seen[2].records, 9u);

  // Without a watch the same host is followed to the page limit as before: the watch is gone.
  EXPECT_TRUE(TSdkPageWatch::Continue({"QRY", 1, 0}));
}

TEST(PageWatch, TheInnermostWatchIsAskedAndTheOuterOneReturnsWhenItEnds) {
  int outerCalls = 0;
  TSdkPageWatch outer([&](const TSdkProgress&) {
    ++outerCalls;
    return true;
  });
  {
    // While inner is in scope, it alone answers Continue; outer is not asked.
    TSdkPageWatch inner([](const TSdkProgress&) { return false; });
    EXPECT_FALSE(TSdkPageWatch::Continue({"QRY", 1, 0}));
  }
  EXPECT_TRUE(TSdkPageWatch::Continue({"QRY", 1, 0}));
  // Outer is asked only by the Continue made after inner was destroyed.
  EXPECT_EQ(outerCalls, 1);
}

TEST_F(ChannelTest, GivesUpOnAContinuationThatNeverEnds) {
  // Every answer continues with POS=1, so the paging never ends.
  Serve([](const WireRequest&) { return Ok(Section("CLTDALCOD", {"DALCOD=Y ;"}) + Section("QRYX", {"POS=1 ;"})); });
  NVIniPlus request;
  request["QRYX"] = {{{"POS", "0"}}};
  NVIniPlus answer;
  try {
    SdkCallSet(*com_, "QRY", request, answer);
    FAIL() << "endless continuation reported as success";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message().substr(0, 7), "NVCM005");
  }
  EXPECT_TRUE(answer.empty());
  // The limit counts requests, including the first, and a call stopped by the limit leaves the
  // answer empty.
  EXPECT_EQ(server_->Transactions().size(), static_cast<size_t>(kSdkMaxPages));
}

TEST_F(ChannelTest, ExpiredLoginFailsAndEveryLaterCallFailsWithoutSending) {
  // A refusal carrying the FSSC019 session code.
  const std::string expired = "FSSC019 " + Gbk("会话已超时，请重新登录");
  Serve([&](const WireRequest&) { return Refuse(expired); });
  NVPropertyVector rows;

  try {
    SdkCallRecords(*com_, "NTQRYFCT", "NTQRYFCTX", "NTQRYFCTZ", Condition(), rows);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), expired);
  }
  // The refusal marks the host's session as timed out and logs one error line made of a fixed
  // prefix and the bank's text.
  EXPECT_TRUE(host_.sessionOutOfTime);
  ASSERT_EQ(host_.errorLines.size(), 1u);
  EXPECT_EQ(host_.errorLines[0], Gbk("主机报错") + expired);

  try {
    SdkCallRecords(*com_, "NTQRYFCT", "NTQRYFCTX", "NTQRYFCTZ", Condition(), rows);
    FAIL();
  } catch (const TException& e) {
    // Once the session is marked, the next call fails at once with a fixed text of its own, not
    // the bank's. The counts below show that nothing was sent.
    EXPECT_EQ(e.Message(), Gbk("会话超时，请重新登录"));
  }
  EXPECT_EQ(server_->Transactions().size(), 1u);
  EXPECT_EQ(host_.Messages(NVMSG_AFTER_EXCHANGE), 1);
}

TEST_F(ChannelTest, HostRefusalIsRaisedWithItsTextAndMessage1260IsSent) {
  Serve([](const WireRequest&) { return Refuse("NTER002 TRXNBR"); });
  NVProperty out;
  try {
    SdkCallRecord(*com_, "NTAPPLY", "NTAPPLYX", "NTAPPLYZ", Condition(), out);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "NTER002 TRXNBR");
  }
  // A refusal with any other code is raised with its text but leaves the session flag unset.
  EXPECT_FALSE(host_.sessionOutOfTime);
  EXPECT_EQ(host_.Messages(NVMSG_AFTER_EXCHANGE), 1);
}

// Answers the channel must not take for a success.
TEST_F(ChannelTest, MalformedAnswersBecomeErrors) {
  // Captured by reference, so each case sets the body the running server returns.
  std::string next;
  Serve([&](const WireRequest&) { return Ok(next); });
  struct Case {
    std::string body;
    std::string code;
  };
  const Case cases[] = {
      {"", "NVBL036"},                      // the link refuses an empty answer
      {"no sections here\r\n", "NVCM003"},  // not a record-set text
      {"[QRYZ]\r\nA=1 ;B=", "NVCM004"},     // cut short inside the last record
  };
  for (const Case& c : cases) {
    next = c.body;
    NVIniPlus answer;
    try {
      SdkCallSet(*com_, "QRY", {}, answer);
      ADD_FAILURE() << "accepted: " << c.body;
    } catch (const TException& e) {
      EXPECT_EQ(e.Message().substr(0, 7), c.code) << e.Message();
    }
    // Each failure leaves the answer empty rather than half filled.
    EXPECT_TRUE(answer.empty());
  }
  // Every case still produces an after-exchange message, because the exchange itself took place.
  EXPECT_EQ(host_.Messages(NVMSG_AFTER_EXCHANGE), 3);
}

TEST_F(ChannelTest, LostBankIsAnErrorNotAnEmptyAnswer) {
  Serve([](const WireRequest&) { return Ok(Section("Z", {"A=1 ;"})); });
  char err[NVCOM_ERR_LEN] = {};
  // Dropping the link first lets the server stop, so the next request finds nothing listening.
  library_.Entry<NVComConfigure>(2)(server_->Url().c_str(), err);  // drop the kept-alive connection
  server_.reset();                                                 // the bank goes away between two queries
  NVPropertyVector rows{{{"STALE", "x"}}};
  try {
    SdkCallRecords(*com_, "NTQRYFCT", "NTQRYFCTX", "NTQRYFCTZ", Condition(), rows);
    FAIL() << "a dead bank answered";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message().substr(0, 7), "NVBL010") << e.Message();
  }
  // The STALE row is cleared even though the call fails.
  EXPECT_TRUE(rows.empty());
  EXPECT_FALSE(host_.sessionOutOfTime);
  // The after-exchange message is sent for a failed connection too, and the session flag stays
  // unset.
  EXPECT_EQ(host_.Messages(NVMSG_AFTER_EXCHANGE), 1);
  ASSERT_EQ(host_.errorLines.size(), 1u);
  EXPECT_EQ(host_.errorLines[0].substr(0, 8), Gbk("主机报错"));
}

// A failure says where its request got to: refused by the bank, never sent, or sent without a
// usable answer (the bank may have done it). Callers that do not ask see the same TException.
TEST_F(ChannelTest, EachFailureSaysWhereTheRequestGotTo) {
  // The promise holds the server's reply for the time-out case until it is released after the
  // loop. The environment value is set only around Serve, so the connection made there is the one
  // that carries the 300 ms answer time-out.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  WireReply next;
  bool hold = false;
  ::setenv("NVBANK_ANSWER_TIMEOUT_MS", "300", 1);
  Serve([&](const WireRequest&) {
    // When hold is set, the handler blocks and the channel gives up after 300 ms with NVBL011.
    // Delivery is Unknown because the request did reach the server.
    if (hold) released.wait();
    return next;
  });
  ::unsetenv("NVBANK_ANSWER_TIMEOUT_MS");
  struct Case {
    const char* what;
    WireReply reply;
    bool hold;
    const char* code;
    TDelivery delivery;
  };
  const Case cases[] = {
      {"refused", Refuse("NTER017 duplicate"), false, "NTER017", TDelivery::Refused},
      {"not a record set", Ok("no sections here\r\n"), false, "NVCM003", TDelivery::Unknown},
      {"answer later than the time-out", Ok(Section("Z", {"A=1 ;"})), true, "NVBL011", TDelivery::Unknown},
  };
  for (const Case& c : cases) {
    next = c.reply;
    hold = c.hold;
    NVIniPlus answer;
    try {
      SdkCallSet(*com_, "NTFCTAPP", {}, answer);
      ADD_FAILURE() << c.what;
    } catch (const TExchangeFailure& e) {
      EXPECT_EQ(e.Message().substr(0, 7), c.code) << c.what << ": " << e.Message();
      EXPECT_EQ(e.Delivery(), c.delivery) << c.what;
    }
  }
  // Releasing the blocked handler lets it return, so the server can stop when it is reset.
  release.set_value();

  char err[NVCOM_ERR_LEN] = {};
  library_.Entry<NVComConfigure>(2)(server_->Url().c_str(), err);
  // With no listener, the failure is NVBL010 and the request counts as never sent.
  server_.reset();  // nothing listens: the request cannot leave
  NVIniPlus answer;
  try {
    SdkCallSet(*com_, "NTFCTAPP", {}, answer);
    FAIL() << "a dead bank answered";
  } catch (const TExchangeFailure& e) {
    EXPECT_EQ(e.Message().substr(0, 7), "NVBL010") << e.Message();
    EXPECT_EQ(e.Delivery(), TDelivery::NotSent);
  }
}

// Where the library does not say, the failure's text does; any other exception is read so too.
TEST(ChannelDelivery, ReadFromTheTextWhenTheLibraryDoesNotSay) {
  // Codes NVBL010, NVBL013 and NVBL003 mean the request never left. NVBL011, NVBL012, NVBL004,
  // NVCM004 and NVBL036 mean it may have arrived. Any other code, such as a bank refusal or an
  // expired session, is read as refused.
  const std::pair<const char*, TDelivery> cases[] = {
      {"NVBL010 ;http://127.0.0.1:1", TDelivery::NotSent},
      {"NVBL013 ;https://bank ;bad cert", TDelivery::NotSent},
      {"NVBL003 ;TX/Y", TDelivery::NotSent},
      {"NVBL011 ;http://127.0.0.1:1", TDelivery::Unknown},
      {"NVBL012 ;http://127.0.0.1:1", TDelivery::Unknown},
      {"NVBL004 ;http://bank ;502", TDelivery::Unknown},
      {"NVCM004 cut short", TDelivery::Unknown},
      {"NVBL036", TDelivery::Unknown},
      {"NTER017 duplicate", TDelivery::Refused},
      {"FSSC019 expired", TDelivery::Refused},
  };
  for (const auto& [text, delivery] : cases) {
    EXPECT_EQ(DeliveryOfText(text), delivery) << text;
    // A plain TException carrying the same text is classified the same way.
    EXPECT_EQ(DeliveryOf(TException(text)), delivery) << text;
  }
  EXPECT_EQ(DeliveryOf(TExchangeFailure("NVBL010 ;x", TDelivery::Unknown)), TDelivery::Unknown)
      << "the library's word goes before the text";
}

TEST_F(ChannelTest, AsksTheCertificatePasswordOnlyForSignedCodes) {
  Serve([](const WireRequest&) { return Ok(Section("Z", {"A=1 ;"})); });
  // Only NTAPPLY is listed as a signed code.
  host_.sysParams["SIGNEDPRID"] = {{"NTAPPLY", "1"}};
  NVIniPlus answer;

  SdkCallSet(*com_, "NTQRYFCT", {}, answer);
  EXPECT_EQ(host_.passwordAsked, 0);

  host_.dialogAnswers = {"mrOk"};
  SdkCallSet(*com_, "NTAPPLY", {}, answer);
  EXPECT_EQ(host_.passwordAsked, 1);

  host_.dialogAnswers = {"mrCancel"};
  try {
    SdkCallSet(*com_, "NTAPPLY", {}, answer);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), Gbk("您已取消操作"));
  }
  // The cancelled call is not sent: only the NTQRYFCT call and the first NTAPPLY reach the server.
  EXPECT_EQ(server_->Transactions().size(), 2u);
}

TEST_F(ChannelTest, NoPasswordWhenLoginModeOrCheckedKeyMakesItUnneeded) {
  Serve([](const WireRequest&) { return Ok(Section("Z", {"A=1 ;"})); });
  host_.sysParams["SIGNEDPRID"] = {{"NTAPPLY", "1"}};
  NVIniPlus answer;

  // In this login mode, with no certificate in use, no password is asked.
  host_.texts["SYS:LOGIN:EWM"] = "Y";
  host_.certInUse = false;
  SdkCallSet(*com_, "NTAPPLY", {}, answer);
  EXPECT_EQ(host_.passwordAsked, 0);

  host_.texts.clear();
  host_.certInUse = true;
  // A key marked as already checked, with a key number present, also skips the password.
  host_.keys.insert("SYS:APP:CERTHASCHECK");
  host_.keyNo = "K0001";
  SdkCallSet(*com_, "NTAPPLY", {}, answer);
  EXPECT_EQ(host_.passwordAsked, 0);

  host_.keyNo.clear();  // checked before, but no key present now
  host_.dialogAnswers = {"mrOk"};
  SdkCallSet(*com_, "NTAPPLY", {}, answer);
  EXPECT_EQ(host_.passwordAsked, 1);
}

// Binding fails with NVFR036 both for a loaded library that lacks the ordinals and for a null
// handle.
TEST(ChannelInit, MissingRequiredOrdinalFailsWithNVFR036) {
  TestComHost host;
  void* other = ::dlopen((LibDir() + "/libnvbanklink.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(other, nullptr);
  for (void* handle : {other, static_cast<void*>(nullptr)}) {
    try {
      TNVCom com(handle, host);
      ADD_FAILURE() << "bound a library without the ordinals";
    } catch (const TException& e) {
      EXPECT_EQ(e.Message(), "NVFR036");
    }
  }
  ::dlclose(other);
}

TEST(ChannelSpeed, FormatsWholeThousandsAndTheHundredsDigit) {
  NVComLibrary library;
  TestComHost host;
  TNVCom com(library.Handle(), host);
  EXPECT_EQ(com.GetSpeed(), "0.0KB");
  // Whole thousands, then the hundreds digit, truncated: 999 gives "0.9KB" rather than rounding
  // up, 12345 gives "12.3KB", and a negative speed gives an empty text.
  const std::pair<int, const char*> cases[] = {{-1, ""}, {999, "0.9KB"}, {12345, "12.3KB"}, {1000, "1.0KB"}};
  for (auto [speed, text] : cases) {
    com.SetSpeed(speed);
    EXPECT_EQ(com.GetSpeed(), text) << speed;
  }
}

// The call made before InitThreadGlobalData fails with NVCO001 and sends nothing. Passing an owner
// other than the channel's own gives NVCO005. Only the argument-free preparation makes the later
// call work, so exactly one transaction arrives.
TEST_F(ChannelTest, WorkerThreadMustBePreparedFirst) {
  Serve([](const WireRequest&) { return Ok(Section("Z", {"A=1 ;"})); });
  std::string unprepared, prepared, wrongOwner;
  std::thread([&] {
    NVIniPlus answer;
    try {
      SdkCallSet(*com_, "TX", {}, answer);
    } catch (const TException& e) {
      unprepared = e.Message();
    }
    try {
      com_->InitThreadGlobalData(com_->OwnerThread() + 1);
    } catch (const TException& e) {
      wrongOwner = e.Message();
    }
    com_->InitThreadGlobalData();
    SdkCallSet(*com_, "TX", {}, answer);
    prepared = answer["Z"].empty() ? "" : answer["Z"][0]["A"];
  }).join();
  EXPECT_EQ(unprepared.substr(0, 7), "NVCO001");
  EXPECT_EQ(wrongOwner.substr(0, 7), "NVCO005");
  EXPECT_EQ(prepared, "1");
  EXPECT_EQ(server_->Transactions().size(), 1u);
}

TEST_F(ChannelTest, TIniPlusAndBase64FormsCarryTheirTexts) {
  Serve([](const WireRequest& r) {
    // The B64 code echoes the request body back, so the decoded answer must equal the value sent.
    if (r.code == "B64") return Ok(r.body);  // echo
    return Ok(Section("TZ", {"V=a<+Rx7Ytsc/>b ;"}));
  });
  TIniPlus request, answer;
  request.PutField("TX", "K", "v");
  com_->Comm(2002, "TI", request, answer, false);
  // The break token in the answer arrives as CRLF in the TIniPlus field.
  EXPECT_EQ(answer.GetField("TZ", "V"), "a\r\nb");

  NVString echoed;
  // The value holds a bar and a control byte that plain values refuse; in base64 form it is
  // accepted.
  com_->CommBase64(2002, "B64", "\xD6\xD0|\x01", echoed);
  EXPECT_EQ(echoed, "\xD6\xD0|\x01");
  // The second transaction is the base64 call, and its body is the encoded text, not the raw
  // bytes.
  EXPECT_EQ(server_->Transactions()[1].body, "1tB8AQ==");
}

TEST_F(ChannelTest, LessUsedOperationsRaiseTheLibrarysText) {
  Serve([](const WireRequest&) { return Ok(Section("Z", {"A=1 ;"})); });
  NVString text;
  try {
    com_->GetFile("x.ini", text, false);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message().substr(0, 7), "NVCO004");
  }
  // Com sends raw text and returns the answer text as it came.
  com_->Com(2002, "TX", "[TXX]\r\nA=1 ;\r\n", text);
  EXPECT_EQ(text, "[Z]\r\nA=1 ;\r\n");
  com_->TestCom(server_->Url() + "/v1/health", text);
  EXPECT_EQ(text, "ok");
  EXPECT_THROW(com_->RequestUrl(server_->Url() + "/nowhere", text), TException);
}

}  // namespace

// The channel against the sandbox bank's engine inside the bank link.
class EmbeddedBankTest : public ::testing::Test {
 protected:
  // The path is computed once per process: the directory is created and any old store removed, so
  // the first Open starts fresh and later tests in the process reuse the same store.
  static std::string StorePath() {
    static const std::string path = [] {
      std::string dir = std::string(KX_BINARY_DIR) + "/tests/comm/embedded";
      std::filesystem::create_directories(dir);
      std::filesystem::remove(dir + "/bank.db");
      return dir + "/bank.db";
    }();
    return path;
  }

  // The page size is set only around Connect. Each Open replaces the connection and the channel,
  // so a test can reopen the store with a different page size.
  void Open(const char* user, int pageSize) {
    ::setenv("NVBANK_PAGE_SIZE", std::to_string(pageSize).c_str(), 1);
    library_.Connect("embedded:" + StorePath(), user, "demo");
    ::unsetenv("NVBANK_PAGE_SIZE");
    com_ = std::make_unique<TNVCom>(library_.Handle(), host_);
  }

  NVComLibrary library_;
  TestComHost host_;
  std::unique_ptr<TNVCom> com_;
};

TEST_F(EmbeddedBankTest, PagedAnswerEqualsTheWholeAnswer) {
  Open("operator", 500);
  NVPropertyVector whole;
  SdkCallRecords(*com_, "NTCUSACC", "NTCUSACCX1", "NTCUSACCZ1", {{"BBKNBR", ""}}, whole);
  ASSERT_GE(whole.size(), 2u);

  // A page size of 1 makes the bank page the same query one record at a time.
  Open("operator", 1);
  NVPropertyVector paged;
  SdkCallRecords(*com_, "NTCUSACC", "NTCUSACCX1", "NTCUSACCZ1", {{"BBKNBR", ""}}, paged);
  EXPECT_EQ(paged, whole);
  // The paged call needs one exchange per record plus one more, e.g. 3 exchanges for 2 records.
  EXPECT_EQ(host_.Messages(NVMSG_AFTER_EXCHANGE), static_cast<int>(whole.size()) + 1);
}

TEST_F(EmbeddedBankTest, ExpiredSessionStopsTheChannel) {
  // Logging in as "expired" gives a session the bank treats as timed out.
  Open("expired", 500);
  NVPropertyVector rows;
  EXPECT_THROW(SdkCallRecords(*com_, "NTCUSACC", "NTCUSACCX1", "NTCUSACCZ1", {{"BBKNBR", ""}}, rows), TException);
  EXPECT_TRUE(host_.sessionOutOfTime);
  try {
    SdkCallRecords(*com_, "NTCUSACC", "NTCUSACCX1", "NTCUSACCZ1", {{"BBKNBR", ""}}, rows);
    FAIL();
  } catch (const TException& e) {
    // As with the loopback server, the second call fails with the channel's fixed session text.
    EXPECT_EQ(e.Message(), Gbk("会话超时，请重新登录"));
  }
}
