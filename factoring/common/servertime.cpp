/*
 * Gives the bank's date and time by adding the host's clock difference to the local clock, and
 * moves YYYYMMDD dates by whole days through the C calendar functions.
 */
#include "servertime.h"

#include <cstdio>

#include "formats/texception.h"
#include "shell/hostcontext.h"

namespace factoring {

std::string ServerTimeStamp(std::time_t now, long difference) {
  // The difference is in seconds, so 30 gives a stamp 30 seconds ahead of the local clock.
  std::time_t server = now + difference;
  std::tm local{};
  localtime_r(&server, &local);
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string ServerTimeStamp() {
  long difference = 0;
  try {
    // The key is read only when a host is bound and has it; a read that raises TException falls
    // back to 0.
    if (THostContext::IsBound() && THostContext::Instance().HasKey("SYS:BASE:SERVERTIMEDIFFERENT"))
      difference = THostContext::Instance().GetInt("SYS:BASE:SERVERTIMEDIFFERENT");
  } catch (const TException&) {
    difference = 0;  // without the host's value the local clock is the best guess
  }
  return ServerTimeStamp(std::time(nullptr), difference);
}

std::string ServerDate() { return ServerTimeStamp().substr(0, 8); }

std::string AddDays(const std::string& date, int days) {
  // Anything other than exactly eight digits gives an empty text.
  if (date.size() != 8 || date.find_first_not_of("0123456789") != std::string::npos) return std::string();
  std::tm day{};
  day.tm_year = std::stoi(date.substr(0, 4)) - 1900;
  day.tm_mon = std::stoi(date.substr(4, 2)) - 1;
  // The day may leave the month; mktime normalises it, so day 31 plus 1 becomes day 1 of the next
  // month.
  day.tm_mday = std::stoi(date.substr(6, 2)) + days;
  day.tm_hour = 12;  // away from midnight so a daylight-saving shift cannot change the day
  day.tm_isdst = -1;
  // A date mktime cannot represent gives an empty text.
  if (std::mktime(&day) == -1) return std::string();
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  return text;
}

}  // namespace factoring
