#pragma once
// The bank's clock as the client knows it: the local clock corrected by the host value
// SYS:BASE:SERVERTIMEDIFFERENT (seconds the server is ahead of this machine).
#include <ctime>
#include <string>

namespace factoring {

// Fourteen digits YYYYMMDDhhmmss in local calendar time; `now` and `difference` are explicit
// for tests.
std::string ServerTimeStamp(std::time_t now, long difference);
// The module's view: the host's difference (0 when the host has none).
std::string ServerTimeStamp();
// The first eight digits of the stamp.
std::string ServerDate();
// A YYYYMMDD date moved by `days` (negative: back); empty for a text that is not a date.
std::string AddDays(const std::string& date, int days);

}  // namespace factoring
