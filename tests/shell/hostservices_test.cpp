// The host services through the real host context library and the real shared module "Common"
// in test mode.
#include <gtest/gtest.h>

#include "shell/core/hostservices.h"
#include "shell/core/questionfallback.h"
#include "testhost.h"

namespace {

// Fixture sharing one TestHost across the suite. It is a function-local static, created on first
// use and kept to process end, and each test resets it.
class HostServices : public ::testing::Test {
 protected:
  static TestHost& Host() {
    static TestHost host;
    return host;
  }
  void SetUp() override {
    Host().Reset();
    // Clears any fallback left by AskYesNo tests, so a callback cannot answer a later test's
    // question.
    SetQuestionFallback(nullptr);
  }
};

TEST_F(HostServices, ShowMsgSendsTheBoxRecordToCommandElevenAfterMessage1227) {
  // One ShowMsg call gives one dialog with command 11, a fixed title, and the second argument as
  // data. It also sends a single before-call message naming Common with 0 as its second value.
  ShowMsg("Plain words", "detail line", true);
  ASSERT_EQ(Host().DialogCount(), 1);
  EXPECT_EQ(Host().Dialog(0, "command"), "11");
  EXPECT_EQ(Host().Dialog(0, "text"), "Plain words");
  EXPECT_EQ(Host().Dialog(0, "title"), "Nelvar");
  EXPECT_EQ(Host().Dialog(0, "data"), "detail line");
  auto before = Host().Messages(NVMSG_BEFORE_CALL);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].text, "Common");
  EXPECT_EQ(before[0].second, 0);
  ShowMsg12("NVAC022");
  ASSERT_EQ(Host().DialogCount(), 2);
  EXPECT_EQ(Host().Dialog(1, "command"), "12");
  // rfind(code, 0) == 0 is a starts-with check. The shown text begins with the request code and
  // may carry more after it.
  EXPECT_EQ(Host().Dialog(1, "text").rfind("NVAC022", 0), 0u) << Host().Dialog(1, "text");
}

TEST_F(HostServices, ShowMsgNeverRaisesWhenCommonIsMissing) {
  // Without Common, ShowMsg neither raises nor records a dialog; the message is simply not shown.
  Host().UnregisterCommon();
  EXPECT_NO_THROW(ShowMsg("NVAC022"));
  EXPECT_EQ(Host().DialogCount(), 0);
}

TEST_F(HostServices, AskYesNoReadsTheAnswerAndFallsBackToThePlatformBox) {
  // Answers are consumed in the order they are pushed: mrYes gives true, then mrNo gives false.
  // Both questions go out as command 16 with a title starting NVFR003.
  Host().PushAnswer("mrYes");
  Host().PushAnswer("mrNo");
  EXPECT_TRUE(AskYesNo("Delete?"));
  EXPECT_FALSE(AskYesNo("Delete?"));
  EXPECT_EQ(Host().Dialog(0, "command"), "16");
  EXPECT_EQ(Host().Dialog(0, "title").rfind("NVFR003", 0), 0u);

  // Without Common the question goes to the fallback with the same NVFR003 title. With no fallback
  // set, AskYesNo answers false.
  Host().UnregisterCommon();
  std::string askedTitle;
  SetQuestionFallback([&](const std::string& title, const std::string&) {
    askedTitle = title;
    return true;
  });
  EXPECT_TRUE(AskYesNo("Delete?"));
  EXPECT_EQ(askedTitle.rfind("NVFR003", 0), 0u);
  SetQuestionFallback(nullptr);
  EXPECT_FALSE(AskYesNo("Delete?"));
}

TEST_F(HostServices, ShowMainStatusSendsMessage1234AndSurvivesAMissingMainWindow) {
  // The status text goes out once, with 0 as its second value. A failing host must not make
  // ShowMainStatus raise, and FailAll(nullptr) ends the failure mode.
  ShowMainStatus("Ready");
  auto status = Host().Messages(NVMSG_STATUS_TEXT);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].text, "Ready");
  EXPECT_EQ(status[0].second, 0);
  Host().FailAll("host down");
  EXPECT_NO_THROW(ShowMainStatus("Ready"));
  Host().FailAll(nullptr);
}

TEST_F(HostServices, MessageRequestRule) {
  // Without catalogue texts a request comes back as it stands; interface text is never composed.
  EXPECT_EQ(ComposeMessage("NVAC022x", true), "NVAC022x");
  // A request one character short also comes back unchanged. With false as the second argument the
  // result still begins with the request code.
  EXPECT_EQ(ComposeMessage("NVAC02", true), "NVAC02");
  EXPECT_EQ(ComposeMessage("NVAC022", false).rfind("NVAC022", 0), 0u);
  // Box text that is not a request code is passed through as it stands.
  EXPECT_EQ(ComposeBoxText("Hello", false), "Hello");
}

// Each row resets the host, so DialogCount counts only that row's CheckDates call. In leap year
// 2024, 20240101 to 20240409 is 31+29+31+8 = 99 days and passes under 100. 20240410 is 100 days
// and is refused, so a span equal to maxDays fails. With maxDays 0 equal dates pass, while with
// maxDays 1 a one-day span is refused.
TEST_F(HostServices, CheckDatesTable) {
  struct Case {
    const char* begin;
    const char* end;
    int maxDays;
    bool ok;
    const char* shown;  // the message request shown, or null
  } cases[] = {
      {"20240101", "20240101", 0, true, nullptr},      {"20240101", "20240409", 100, true, nullptr},  // 99 days
      {"20240101", "20240410", 100, false, "NVAC025"},                                                // 100 days
      {"20240102", "20240101", 0, false, "NVAC022"},   {"20231231", "20240101", 1, false, "NVAC025"},
      {"20240230", "20240301", 100, false, "NVAC026"},  // not a date: refused, never raised
      {"", "20240301", 0, false, "NVAC026"},
  };
  for (const auto& c : cases) {
    Host().Reset();
    EXPECT_EQ(CheckDates(c.begin, c.end, c.maxDays, "dates"), c.ok) << c.begin << ".." << c.end;
    if (c.shown == nullptr) {
      EXPECT_EQ(Host().DialogCount(), 0);
      continue;
    }
    ASSERT_EQ(Host().DialogCount(), 1);
    std::string text = Host().Dialog(0, "text");
    EXPECT_EQ(text.rfind(c.shown, 0), 0u) << text;
    // The fourth CheckDates argument is passed through as the dialog's data.
    EXPECT_EQ(Host().Dialog(0, "data"), "dates");
    if (std::string(c.shown) == "NVAC025") {
      // Only the span refusal is expected to quote the limit; for example, 1 appears in the text
      // for the 20231231 row.
      EXPECT_NE(text.find(std::to_string(c.maxDays)), std::string::npos) << text;
    }
  }
}

TEST_F(HostServices, PermissionLookups) {
  // Three rows share N33010 across modes S01 and S02, and one row belongs to another business.
  // GetModals and GetBusMod each need a match on BUSCOD, and an unknown code gives empty text.
  NVPropertyVector rights = {
      {{"BUSCOD", "N33010"}, {"BUSMOD", "S01"}, {"MODALS", "Mode one"}, {"OPRSTP", "BUSOPR"}},
      {{"BUSCOD", "N33010"}, {"BUSMOD", "S01"}, {"MODALS", "Mode one"}, {"OPRSTP", "BUSAUT"}},
      {{"BUSCOD", "N33010"}, {"BUSMOD", "S02"}, {"MODALS", "Mode two"}, {"OPRSTP", "BUSQRY"}},
      {{"BUSCOD", "N20000"}, {"BUSMOD", "S09"}, {"MODALS", "Other"}, {"OPRSTP", "BUSOPR"}},
  };
  THostContext::Instance().SetRecords("SYS:USER:VPAUTY", rights);
  EXPECT_EQ(GetModals("N33010", "S02"), "Mode two");
  EXPECT_EQ(GetModals("N99999", "S01"), "");
  EXPECT_EQ(GetBusMod("N33010", "Mode one"), "S01");
  NVPropertyVector modes;
  // With true only the first row comes back; with false two of the three N33010 rows do.
  GetUserBusinessModes("N33010", modes, true);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0], rights[0]);
  modes.clear();
  GetUserBusinessModes("N33010", modes, false);
  EXPECT_EQ(modes.size(), 2u);
}

TEST_F(HostServices, CommonDateAndBusinessModeCalls) {
  // The date call goes out as command 4 with the start date and the flag as "true", and returns
  // the queued answer. The mode call goes out as command 2 with MODALS taken from the rights row,
  // M1.
  THostContext::Instance().SetRecords("SYS:USER:VPAUTY", {{{"BUSCOD", "N33010"}, {"BUSMOD", "S01"}, {"MODALS", "M1"}}});
  Host().PushAnswer("20240315");
  EXPECT_EQ(CallCommonDate("20240101", true), "20240315");
  EXPECT_EQ(Host().Dialog(0, "command"), "4");
  EXPECT_EQ(Host().Dialog(0, "DateTime"), "20240101");
  EXPECT_EQ(Host().Dialog(0, "Date"), "true");
  CallCommonBusMode("N33010", "S01");
  EXPECT_EQ(Host().Dialog(1, "command"), "2");
  EXPECT_EQ(Host().Dialog(1, "MODALS"), "M1");
  // A call to the Finance module raises TException rather than returning an error code.
  EXPECT_THROW(CallOtherModule("Finance", "1", ""), TException);
}

}  // namespace
