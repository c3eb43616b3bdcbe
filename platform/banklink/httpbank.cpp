// The bank over HTTP(S): nelvar-bankd's wire protocol (docs/platform.md).
#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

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

// A log-in value travels as one field of a record line, which cannot hold line breaks or " ;";
// blanks at either end are kept (the bank takes log-in fields as sent).
bool FitsRecordLine(std::string_view value) {
  return value.find_first_of("\r\n") == std::string_view::npos && value.find(" ;") == std::string_view::npos;
}

// The host part of "http://HOST:PORT" (brackets of an IPv6 address removed).
std::string HostOf(std::string_view target) {
  std::string_view rest = target.substr(target.find("://") + 3);
  if (rest.starts_with("[")) return std::string(rest.substr(1, rest.find(']') - 1));
  return std::string(rest.substr(0, rest.find_first_of(":/")));
}

// "localhost" and names under ".localhost" (any case, a final dot allowed) name this machine by
// definition: they are never looked up (the link pins them to the loopback addresses).
bool IsLocalhostName(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  std::string lower(host);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "localhost" || lower.ends_with(".localhost");
}

// Loopback by its literal address (127.0.0.0/8, ::1) or a localhost name; no name lookup.
bool IsLoopbackHost(const std::string& host) {
  if (IsLocalhostName(host)) return true;
  in_addr four{};
  if (inet_pton(AF_INET, host.c_str(), &four) == 1) return (ntohl(four.s_addr) >> 24) == 127;
  in6_addr six{};
  return inet_pton(AF_INET6, host.c_str(), &six) == 1 && IN6_IS_ADDR_LOOPBACK(&six);
}

// What one exchange has heard so far; the transfer callbacks fill it.
struct Exchange {
  std::string body;
  std::string verdict;  // the X-NV-Result header
  int attempts = 0;
  bool resendRefused = false;
  bool outOfMemory = false;
  bool requestStarted = false;
  std::chrono::steady_clock::time_point lastHeard;
};

// An announced length reserves the body at once, but no more than this: the header is the
// server's word, not a promise.
constexpr size_t kMostReservedBody = 64u << 20;
// One read takes a whole answer page (about 190 KB) or most of it.
constexpr long kReceiveBufferBytes = 512 * 1024;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  exchange.lastHeard = std::chrono::steady_clock::now();
  if (line.starts_with("HTTP/")) {
    // Each response (an interim one included) brings its own headers.
    exchange.verdict.clear();
  } else if (StartsWithNoCase(line, "X-NV-Result:")) {
    exchange.verdict = Trimmed(line.substr(12));
  } else if (StartsWithNoCase(line, "Content-Length:")) {
    const std::string_view value = Trimmed(line.substr(15));
    size_t length = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), length).ec == std::errc()) {
      try {
        exchange.body.reserve(std::min(length, kMostReservedBody));
      } catch (const std::bad_alloc&) {
        exchange.outOfMemory = true;
        return 0;
      }
    }
  }
  return line.size();
}

size_t OnBodyData(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.lastHeard = std::chrono::steady_clock::now();
  try {
    exchange.body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    exchange.outOfMemory = true;
    return 0;
  }
  return size * count;
}

// Called before the request goes out on a connection. libcurl sends a request again on a fresh
// connection when a kept-alive one fails before any answer byte; the bank may already have
// booked the first one, so a second attempt is refused and the exchange ends without an answer.
int OnRequestReady(void* user, char*, char*, int, int) {
  auto& exchange = *static_cast<Exchange*>(user);
  if (++exchange.attempts > 1) {
    exchange.resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  exchange.requestStarted = true;
  exchange.lastHeard = std::chrono::steady_clock::now();
  return CURL_PREREQFUNC_OK;
}

bool CurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct CurlEasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaders = std::unique_ptr<curl_slist, CurlListFree>;

bool Append(CurlHeaders& headers, const std::string& line) {
  curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
  if (grown == nullptr) return false;
  headers.release();
  headers.reset(grown);
  return true;
}

// One connection to the bank, kept alive between exchanges: one libcurl transfer handle driven
// through a multi handle of its own, which keeps the connection and lets the link watch how long
// the bank has been silent.
class HttpBank final : public BankBackend {
 public:
  explicit HttpBank(std::string target)
      : target_(std::move(target)),
        answerTimeout_(EnvNumber("NVBANK_ANSWER_TIMEOUT_MS", 60000)),
        url_(curl_url()),
        easy_(CurlReady() ? curl_easy_init() : nullptr),
        multi_(CurlReady() ? curl_multi_init() : nullptr) {
    if (!url_ || !easy_ || !multi_) return;
    if (curl_url_set(url_.get(), CURLUPART_URL, target_.c_str(), 0) != CURLUE_OK) return;
    char* host = nullptr;
    if (curl_url_get(url_.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return;
    const std::string hostName = host;
    curl_free(host);
    if (IsLocalhostName(hostName) && !PinToLoopback(hostName)) return;
    valid_ = Configure();
  }

  bool IsValid() const { return valid_; }

  Reply Login(std::string_view user, std::string_view password) override {
    if (!FitsRecordLine(user) || !FitsRecordLine(password)) return NotSent(LinkError("NVBL002"));
    std::string body = "[NVLOGINX]\r\nPASSWD=";
    body.append(password).append(" ;USRNAM=").append(user).append(" ;\r\n");
    return Post("/v1/login", std::nullopt, body);
  }

  Reply Logout(std::string_view session) override { return Post("/v1/logout", session, {}); }

  Reply Transact(std::string_view session, std::string_view code, std::string_view request) override {
    if (!IsPlainCode(code)) return NotSent(LinkError("NVBL003", {code}));
    return Post("/v1/tx/" + std::string(code), session, request);
  }

 private:
  bool Configure() {
    CURL* easy = easy_.get();
    const long connectMs = EnvNumber("NVBANK_CONNECT_TIMEOUT_MS", 5000);
    bool ok = curl_easy_setopt(easy, CURLOPT_CURLU, url_.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // The bank is reached directly, whatever proxy the environment names.
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs) == CURLE_OK;
    // Headers and body may go out in separate writes; without this each exchange waits on a
    // delayed acknowledgement.
    ok = ok && curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L) == CURLE_OK;
    // Large reads: an answer page arrives in a few system calls instead of dozens.
    ok = ok && curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText_) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBodyData) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnRequestReady) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (localhost_) ok = ok && curl_easy_setopt(easy, CURLOPT_RESOLVE, localhost_.get()) == CURLE_OK;
    if (const char* ca = std::getenv("NVBANK_CA_FILE"); ca != nullptr && *ca != '\0') {
      // The named authorities alone, not added to the system's.
      ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, ca) == CURLE_OK;
      ok = ok && curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    return ok;
  }

  // A localhost name goes to the loopback addresses without asking the resolver, which may not
  // know it (no /etc/hosts entry) or may answer another address.
  bool PinToLoopback(const std::string& host) {
    char* port = nullptr;
    if (curl_url_get(url_.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) return false;
    const std::string entry = host + ":" + port + ":127.0.0.1,[::1]";
    curl_free(port);
    return Append(localhost_, entry);
  }

  Reply Post(const std::string& path, std::optional<std::string_view> session, std::string_view body) {
    std::lock_guard lock(mutex_);
    CurlHeaders headers;
    // "Expect:" keeps libcurl from holding a larger body back until the server agrees.
    bool ok = Append(headers, std::string("Content-Type: ") + kContentType) && Append(headers, "Expect:");
    // libcurl drops a header whose value is empty unless it is written "Name;".
    if (session)
      ok = ok && Append(headers, session->empty() ? "X-NV-Session;" : "X-NV-Session: " + std::string(*session));
    if (!ok) return NotSent(LinkError("NVBL031"));

    Exchange exchange;
    CURL* easy = easy_.get();
    errorText_[0] = '\0';
    curl_url_set(url_.get(), CURLUPART_PATH, path.c_str(), 0);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &exchange);
    const Outcome outcome = Run(exchange);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);

    // Once the request was on its way, a failure leaves it unknown whether the bank has it;
    // only a failure before that proves it has not.
    const bool left = exchange.requestStarted;
    if (exchange.outOfMemory) return left ? NoAnswer(LinkError("NVBL031")) : NotSent(LinkError("NVBL031"));
    if (outcome.timedOut || exchange.resendRefused) return NoAnswer(LinkError("NVBL011", {target_}));
    if (outcome.code != CURLE_OK)
      return left ? NoAnswer(LostFailure(outcome.code)) : NotSent(LinkFailure(outcome.code));
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Not the bank's word (a gateway's, say): what became of the request is unknown.
    if (status != 200) return NoAnswer(LinkError("NVBL004", {target_, std::to_string(status)}));
    if (exchange.verdict == "ok") return {true, std::move(exchange.body)};
    if (exchange.verdict == "error") {
      return {false, exchange.body.empty() ? LinkError("NVBL005") : std::move(exchange.body)};
    }
    return NoAnswer(LinkError("NVBL006", {target_}));
  }

  struct Outcome {
    CURLcode code = CURLE_OK;
    bool timedOut = false;
  };

  // Drives one transfer to its end. Once the request is on its way, the bank may stay silent for
  // at most the answer time-out; every piece of the answer starts that wait afresh. Connecting is
  // bounded by the connect time-out alone.
  Outcome Run(Exchange& exchange) {
    CURLM* multi = multi_.get();
    CURL* easy = easy_.get();
    Outcome outcome;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return {CURLE_FAILED_INIT, false};
    while (true) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        outcome.code = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        for (CURLMsg* message = curl_multi_info_read(multi, &left); message != nullptr;
             message = curl_multi_info_read(multi, &left)) {
          if (message->msg == CURLMSG_DONE && message->easy_handle == easy) outcome.code = message->data.result;
        }
        break;
      }
      long waitMs = answerTimeout_;
      if (exchange.requestStarted) {
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  exchange.lastHeard);
        if (silent.count() >= answerTimeout_) {
          outcome.timedOut = true;
          break;
        }
        waitMs = answerTimeout_ - static_cast<long>(silent.count());
      }
      // libcurl shortens the wait to its own next deadline (the connect time-out).
      if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min(waitMs, 1000L * 60 * 60)), nullptr) !=
          CURLM_OK) {
        outcome.code = CURLE_FAILED_INIT;
        break;
      }
    }
    // A transfer removed before its end takes its connection with it.
    curl_multi_remove_handle(multi, easy);
    return outcome;
  }

  // A failure after the request left: libcurl may have tried a fresh connection for it and failed
  // to connect, which must not read as "never sent".
  std::string LostFailure(CURLcode code) const {
    const std::string text = LinkFailure(code);
    if (text.starts_with("NVBL010") || text.starts_with("NVBL013")) return LinkError("NVBL011", {target_});
    return text;
  }

  std::string LinkFailure(CURLcode code) const {
    const std::string reason = errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(code);
    switch (code) {
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
      case CURLE_OPERATION_TIMEDOUT:  // only connecting has a deadline of libcurl's
        return LinkError("NVBL010", {target_});
      case CURLE_RECV_ERROR:
      case CURLE_GOT_NOTHING:
      case CURLE_PARTIAL_FILE:
      case CURLE_SEND_FAIL_REWIND:
        return LinkError("NVBL011", {target_});
      case CURLE_SEND_ERROR:
        return LinkError("NVBL012", {target_});
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_ENGINE_NOTFOUND:
      case CURLE_SSL_ENGINE_SETFAILED:
      case CURLE_SSL_ENGINE_INITFAILED:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_CRL_BADFILE:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      case CURLE_SSL_INVALIDCERTSTATUS:
      case CURLE_SSL_CLIENTCERT:
      case CURLE_USE_SSL_FAILED:
        return LinkError("NVBL013", {target_, reason});
      default:
        return LinkError("NVBL014", {target_, reason});
    }
  }

  std::string target_;
  long answerTimeout_;
  std::mutex mutex_;
  std::unique_ptr<CURLU, CurlUrlFree> url_;
  CurlHeaders localhost_;  // the resolve entry of a localhost name; kept while the handle lives
  std::unique_ptr<CURL, CurlEasyFree> easy_;
  std::unique_ptr<CURLM, CurlMultiFree> multi_;
  char errorText_[CURL_ERROR_SIZE] = {};
  bool valid_ = false;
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
