// The bank's small helpers where a slip would corrupt data: GBK checks and matching, amounts.
#include <gtest/gtest.h>

#include "gbk.h"
#include "money.h"

namespace bankhost {
namespace {

TEST(Gbk, AcceptsPairsAndRefusesBrokenBytes) {
  EXPECT_TRUE(IsGbk("ABC \t"));
  EXPECT_TRUE(IsGbk("\xB0\xA1"));  // a Chinese character
  EXPECT_TRUE(IsGbk("\x81\x40"));  // lowest trail byte
  EXPECT_FALSE(IsGbk("\xB0"));     // lead byte at the end
  EXPECT_FALSE(IsGbk("\x80"));     // not a lead byte
  EXPECT_FALSE(IsGbk("\xFF\xA1"));
  EXPECT_FALSE(IsGbk("\xB0\x7F"));  // trail byte out of range
  EXPECT_FALSE(IsGbk("\xB0\x30"));
}

TEST(Gbk, ContainsNeverMatchesAcrossCharacters) {
  const std::string twice = "\xB0\xA1\xB0\xA1";  // two characters
  EXPECT_TRUE(GbkContains(twice, "\xB0\xA1"));
  EXPECT_FALSE(GbkContains(twice, "\xA1\xB0"));  // the middle bytes span two characters
  EXPECT_TRUE(GbkContains("ACME TRADING", "TRAD"));
  EXPECT_TRUE(GbkContains("x", ""));
  EXPECT_FALSE(GbkContains("", "x"));
  EXPECT_EQ(Gbk("银行"), "\xD2\xF8\xD0\xD0");
}

TEST(Money, ReadsPlainAndGroupedAmountsAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<Money> value;
  } cases[] = {
      {"0", 0},
      {"1234.5", 12345000},
      {"1,234.50", 12345000},
      {"-1", -10000},
      {"0.0001", 1},
      {"12.34500", 123450},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.23456", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMoney(c.text), c.value) << c.text;
  EXPECT_EQ(FormatMoney(12345000), "1234.50");
  EXPECT_EQ(FormatMoney(-10000), "-1.00");
  EXPECT_EQ(FormatMoney(50), "0.01");  // rounds half up
  EXPECT_EQ(FormatMoney(10000000000, "JPY"), "1000000");
}

}  // namespace
}  // namespace bankhost
