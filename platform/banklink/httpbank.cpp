// The bank over HTTP(S): nelvar-bankd's wire protocol (docs/platform.md).
#include <arpa/inet.h>
#include <httplib.h>

#include <cstdlib>
#include <mutex>

#include "bankbackend.h"

namespace nvbank {
namespace {

constexpr const char* kContentType = "text/plain; charset=GBK";

// A transaction code becomes part of the URL path, so only letters, digits and '_' may pass.
bool IsPlainCode(std::string_view code) {
  if (code.empty() || code.size() > 32) return false;
  for (unsigned char c : code) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A log-in value travels as one field of a record line, which cannot hold line breaks or " ;".
bool FitsRecordLine(std::string_view value) {
  return value.find_first_of("\r\n") == std::string_view::npos && value.find(" ;") == std::string_view::npos &&
         (value.empty() || value.back() != ' ');
}

// The host part of "http://HOST:PORT" (brackets of an IPv6 address removed).
std::string HostOf(std::string_view target) {
  std::string_view rest = target.substr(target.find("://") + 3);
  if (rest.starts_with("[")) return std::string(rest.substr(1, rest.find(']') - 1));
  return std::string(rest.substr(0, rest.find_first_of(":/")));
}

// Loopback by its literal address (127.0.0.0/8, ::1) or the name localhost; no name lookup.
bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr four{};
  if (inet_pton(AF_INET, host.c_str(), &four) == 1) return (ntohl(four.s_addr) >> 24) == 127;
  in6_addr six{};
  return inet_pton(AF_INET6, host.c_str(), &six) == 1 && IN6_IS_ADDR_LOOPBACK(&six);
}

class HttpBank final : public BankBackend {
 public:
  explicit HttpBank(std::string target) : target_(std::move(target)), client_(target_) {
    const long connectMs = EnvNumber("NVBANK_CONNECT_TIMEOUT_MS", 5000);
    const long answerMs = EnvNumber("NVBANK_ANSWER_TIMEOUT_MS", 60000);
    client_.set_connection_timeout(connectMs / 1000, (connectMs % 1000) * 1000);
    client_.set_read_timeout(answerMs / 1000, (answerMs % 1000) * 1000);
    client_.set_write_timeout(answerMs / 1000, (answerMs % 1000) * 1000);
    client_.set_keep_alive(true);
    // Headers and body go out in separate writes; without this each exchange waits on a
    // delayed acknowledgement.
    client_.set_tcp_nodelay(true);
    if (target_.starts_with("https://")) {
      client_.enable_server_certificate_verification(true);
      if (const char* ca = std::getenv("NVBANK_CA_FILE"); ca != nullptr && *ca != '\0') client_.set_ca_cert_path(ca);
    }
  }

  bool IsValid() const { return client_.is_valid(); }

  Reply Login(std::string_view user, std::string_view password) override {
    if (!FitsRecordLine(user) || !FitsRecordLine(password)) return {false, LinkError("NVBL002")};
    std::string body = "[NVLOGINX]\r\nPASSWD=";
    body.append(password).append(" ;USRNAM=").append(user).append(" ;\r\n");
    return Post("/v1/login", {}, body);
  }

  Reply Logout(std::string_view session) override {
    return Post("/v1/logout", {{"X-NV-Session", std::string(session)}}, {});
  }

  Reply Transact(std::string_view session, std::string_view code, std::string_view request) override {
    if (!IsPlainCode(code)) return {false, LinkError("NVBL003", {code})};
    return Post("/v1/tx/" + std::string(code), {{"X-NV-Session", std::string(session)}}, std::string(request));
  }

 private:
  Reply Post(const std::string& path, httplib::Headers headers, const std::string& body) {
    std::lock_guard lock(mutex_);
    httplib::Result result = client_.Post(path, headers, body, kContentType);
    if (!result) return {false, LinkFailure(result.error())};
    httplib::Response& response = result.value();
    if (response.status != 200) return {false, LinkError("NVBL004", {target_, std::to_string(response.status)})};
    const std::string verdict = response.get_header_value("X-NV-Result");
    if (verdict == "ok") return {true, std::move(response.body)};
    if (verdict == "error") return {false, response.body.empty() ? LinkError("NVBL005") : std::move(response.body)};
    return {false, LinkError("NVBL006", {target_})};
  }

  std::string LinkFailure(httplib::Error error) const {
    switch (error) {
      case httplib::Error::Connection:
      case httplib::Error::ConnectionTimeout:
        return LinkError("NVBL010", {target_});
      case httplib::Error::Read:
        return LinkError("NVBL011", {target_});
      case httplib::Error::Write:
        return LinkError("NVBL012", {target_});
      case httplib::Error::SSLConnection:
      case httplib::Error::SSLLoadingCerts:
      case httplib::Error::SSLServerVerification:
        return LinkError("NVBL013", {target_, httplib::to_string(error)});
      default:
        return LinkError("NVBL014", {target_, httplib::to_string(error)});
    }
  }

  std::string target_;
  std::mutex mutex_;
  httplib::Client client_;
};

}  // namespace

std::unique_ptr<BankBackend> MakeHttpBackend(std::string_view target, std::string& error) {
  std::string text(target);
  while (!text.empty() && text.back() == '/') text.pop_back();
  // Passwords and session tokens never cross a network in the clear unless a setting says so.
  const char* allow = std::getenv("NVBANK_ALLOW_PLAIN_HTTP");
  const bool plainAllowed = allow != nullptr && std::string_view(allow) == "1";
  if (text.starts_with("http://") && !plainAllowed && !IsLoopbackHost(HostOf(text))) {
    error = LinkError("NVBL007", {HostOf(text)});
    return nullptr;
  }
  auto bank = std::make_unique<HttpBank>(text);
  if (!bank->IsValid()) {
    error = LinkError("NVBL001", {text});
    return nullptr;
  }
  return bank;
}

}  // namespace nvbank
