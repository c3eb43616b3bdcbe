/*
 * Sends one HTTP or HTTPS request with cpp-httplib. The URL is split into an origin and a path,
 * and the time-outs are read in milliseconds from the environment. For https the server
 * certificate is verified, with an optional CA file. An empty body sends a GET and any other body
 * a POST. Every failure comes back as a WebReply with ok false and a catalogue failure text, not
 * as an exception.
 */
#include "webrequest.h"

#include <httplib.h>

#include <charconv>
#include <cstdlib>

#include "nvplatform/failuretext.h"

namespace nvcom {
namespace {

// The fallback is used when the variable is unset, empty, negative or not a whole number. For
// example, "2500" gives 2500, while "2.5" gives the fallback because parsing stops at the dot.
long EnvMillis(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  long parsed = 0;
  const char* end = value + std::char_traits<char>::length(value);
  auto [ptr, ec] = std::from_chars(value, end, parsed);
  return ec == std::errc() && ptr == end && parsed >= 0 ? parsed : fallback;
}

}  // namespace

WebReply WebRequest(const std::string& url, const std::string& body) {
  const bool https = url.starts_with("https://");
  if (!https && !url.starts_with("http://")) return {false, nvplatform::FailureText("NVCO010", {url})};
  // The scheme check above guarantees that "://" is found.
  const size_t hostStart = url.find("://") + 3;
  const size_t pathStart = url.find('/', hostStart);
  const std::string origin = pathStart == std::string::npos ? url : url.substr(0, pathStart);
  const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);

  httplib::Client client(origin);
  if (!client.is_valid()) return {false, nvplatform::FailureText("NVCO014", {url})};
  const long connectMs = EnvMillis("NVBANK_CONNECT_TIMEOUT_MS", 5000);
  const long answerMs = EnvMillis("NVBANK_ANSWER_TIMEOUT_MS", 60000);
  // The milliseconds are split into seconds and microseconds, so 2500 becomes 2 s and 500000 µs.
  client.set_connection_timeout(connectMs / 1000, (connectMs % 1000) * 1000);
  client.set_read_timeout(answerMs / 1000, (answerMs % 1000) * 1000);
  if (https) {
    client.enable_server_certificate_verification(true);
    if (const char* ca = std::getenv("NVBANK_CA_FILE"); ca != nullptr && *ca != '\0') client.set_ca_cert_path(ca);
  }
  httplib::Result result = body.empty() ? client.Get(path) : client.Post(path, body, "text/plain; charset=GBK");
  if (!result) return {false, nvplatform::FailureText("NVCO011", {origin, httplib::to_string(result.error())})};
  // Any status outside 200 to 299, 3xx included, is a failure that reports the status code.
  if (result->status < 200 || result->status > 299)
    return {false, nvplatform::FailureText("NVCO012", {origin, std::to_string(result->status)})};
  return {true, result->body};
}

}  // namespace nvcom
