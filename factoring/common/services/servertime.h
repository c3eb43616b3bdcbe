#pragma once
// The bank's clock as the client knows it: the local clock corrected by the host value
// SYS:BASE:SERVERTIMEDIFFERENT (seconds the server is ahead of this machine). The services read
// the difference from their host (TFactoringServices::ServerTimeStamp).
#include <ctime>
#include <string>

namespace factoring {

// Fourteen digits YYYYMMDDhhmmss in local calendar time of `now` moved by `difference` seconds.
std::string ServerTimeStamp(std::time_t now, long difference);

}  // namespace factoring
