/*
 * Formats the server's clock as YYYYMMDDhhmmss: the difference shifts now before localtime_r
 * breaks it into local calendar fields.
 */
#include "factoring/common/services/servertime.h"

#include <cstdio>

namespace factoring {

std::string ServerTimeStamp(std::time_t now, long difference) {
  std::time_t server = now + difference;
  std::tm local{};
  localtime_r(&server, &local);
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace factoring
