// The bank's small helpers where a slip would corrupt data: GBK checks and matching, amounts.
#include <gtest/gtest.h>

#include <stdexcept>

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

TEST(Money, ReadsPlainAndGroupedAmountsAndRefusesEverythingElse) {
  struct Case {
    const char* text;
    AmountText status;
    Money value;
  } cases[] = {
      {"0", AmountText::Ok, 0},
      {"1234.5", AmountText::Ok, 12345000},
      {"1,234.50", AmountText::Ok, 12345000},
      {"1,234,567", AmountText::Ok, 12345670000},
      {"-1", AmountText::Ok, -10000},
      {"0.0001", AmountText::Ok, 1},
      {"12.34500", AmountText::Ok, 123450},
      {"007.10", AmountText::Ok, 71000},
      // Commas only as thousands grouping: these were once read as 15, 1005 and 10.
      {"1,5", AmountText::Malformed, 0},
      {"100,5", AmountText::Malformed, 0},
      {"1,,,0", AmountText::Malformed, 0},
      {"1234,567", AmountText::Malformed, 0},
      {",123", AmountText::Malformed, 0},
      {"1,234.5,6", AmountText::Malformed, 0},
      {"", AmountText::Malformed, 0},
      {" 5", AmountText::Malformed, 0},
      {"5 ", AmountText::Malformed, 0},
      {"+5", AmountText::Malformed, 0},
      {"--5", AmountText::Malformed, 0},
      {"1e3", AmountText::Malformed, 0},
      {"0x10", AmountText::Malformed, 0},
      {"5.", AmountText::Ok, 50000},
      {".5", AmountText::Ok, 5000},
      {".", AmountText::Malformed, 0},
      {"-.", AmountText::Malformed, 0},
      {"1,234.", AmountText::Ok, 12340000},
      {",.5", AmountText::Malformed, 0},
      {"1.2.3", AmountText::Malformed, 0},
      {"-", AmountText::Malformed, 0},
      {"abc", AmountText::Malformed, 0},
      {"1.23456", AmountText::TooPrecise, 0},
      {"0.00001", AmountText::TooPrecise, 0},
      {"900000000000000", AmountText::Ok, 9000000000000000000},
      {"900000000000000.0001", AmountText::OutOfRange, 0},
      {"99999999999999999999", AmountText::OutOfRange, 0},
      {"0000000000000000000000001", AmountText::Ok, 10000},
  };
  for (const Case& c : cases) {
    AmountRead read = ReadAmount(c.text);
    EXPECT_EQ(read.status, c.status) << c.text;
    if (c.status == AmountText::Ok) {
      EXPECT_EQ(read.value, c.value) << c.text;
      EXPECT_EQ(ParseMoney(c.text), c.value) << c.text;
    } else {
      EXPECT_EQ(ParseMoney(c.text), std::nullopt) << c.text;
    }
  }
}

// Amounts are written exactly in their currency's unit; a value that would need rounding is
// never written (the caller has a fault), and shares are cut to the unit, never rounded up.
TEST(Money, WritesExactlyAndCutsSharesToTheUnit) {
  EXPECT_EQ(FormatMoney(12345000), "1234.50");
  EXPECT_EQ(FormatMoney(-10000), "-1.00");
  EXPECT_EQ(FormatMoney(100), "0.01");
  EXPECT_EQ(FormatMoney(10000000000, "JPY"), "1000000");
  EXPECT_EQ(FormatMoney(10000, "65"), "1");
  EXPECT_THROW(FormatMoney(50), std::logic_error);
  EXPECT_THROW(FormatMoney(5000, "JPY"), std::logic_error);
  EXPECT_TRUE(IsWholeUnits(100, "USD"));
  EXPECT_FALSE(IsWholeUnits(100, "JPY"));
  EXPECT_EQ(PercentOf(100, 80 * kMoneyUnit, "USD"), 0);            // 80% of 0.01 is 0.008: 0.00
  EXPECT_EQ(PercentOf(9900, 80 * kMoneyUnit, "USD"), 7900);        // 0.792 -> 0.79
  EXPECT_EQ(PercentOf(150000, 80 * kMoneyUnit, "JPY"), 120000);    // 15 yen -> 12 yen
  EXPECT_EQ(PercentOf(130000, 80 * kMoneyUnit, "JPY"), 100000);    // 10.4 yen -> 10 yen
  EXPECT_EQ(PercentOf(kMaxMoney, 200 * kMoneyUnit, "USD"), std::nullopt);
}

}  // namespace
}  // namespace bankhost
