// The one date rule of the module: eight digits that form a real calendar date, nothing else.
#include <gtest/gtest.h>

#include "formats/nvdate.h"

// Valid: a leap day and the first and last years; invalid: wrong lengths, a non-leap 29 February,
// month 13, day 00, 31 April, a non-digit and a leading blank.
TEST(NvDate, OnlyRealCalendarDatesAreDates) {
  for (const char* date : {"20240229", "20201230", "00010101", "99991231"}) EXPECT_TRUE(nvdate::IsDate(date)) << date;
  for (const char* text : {"", "2024022", "202402290", "20230229", "20241301", "20240000", "2024-02-2", "2024022a",
                           " 20240229", "20240431"})
    EXPECT_FALSE(nvdate::IsDate(text)) << text;
}

TEST(NvDate, AddsDaysAcrossMonthsYearsAndLeapDays) {
  struct Case {
    const char* date;
    int days;
    const char* result;
  } cases[] = {{"20201230", 3, "20210102"},   {"20240228", 1, "20240229"},
               {"20230228", 1, "20230301"},   {"20240301", -1, "20240229"},
               {"20260115", -30, "20251216"}, {"20230231", 1, ""},
               {"99991231", 1, ""},           {"bad", 1, ""}};
  // AddDays returns "" when the start is not a date or when the result passes 99991231.
  for (const Case& c : cases) EXPECT_EQ(nvdate::AddDays(c.date, c.days), c.result) << c.date << " " << c.days;
  // The result is signed, the second date minus the first; with an invalid date it gives a value
  // that tests false.
  EXPECT_EQ(nvdate::DaysBetween("20201230", "20210102"), 3);
  EXPECT_EQ(nvdate::DaysBetween("20210102", "20201230"), -3);
  EXPECT_FALSE(nvdate::DaysBetween("20210230", "20210301"));
}
