#pragma once
// A bank server for tests: speaks the wire protocol of docs/platform.md on a loopback port and
// answers transactions through a script, recording every request it received.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct WireReply {
  int status = 200;
  std::string verdict = "ok";  // the X-NV-Result header; empty: none sent
  std::string body;
};

struct WireRequest {
  std::string code;
  std::string session;
  std::string body;
};

class WireServer {
 public:
  using Script = std::function<WireReply(const WireRequest&)>;

  // Plain HTTP, or HTTPS with the given PEM certificate and key.
  explicit WireServer(Script script, const std::string& certFile = {}, const std::string& keyFile = {})
      : script_(std::move(script)),
        server_(MakeServer(certFile, keyFile)),
        scheme_(certFile.empty() ? "http" : "https") {
    httplib::Server& server = *server_;
    server.Post("/v1/login", [this](const httplib::Request& req, httplib::Response& res) {
      Record({"", "", req.body});
      res.set_header("X-NV-Result", "ok");
      std::lock_guard lock(mutex_);
      res.set_content(loginAnswer, "text/plain; charset=GBK");
    });
    server.Get("/v1/health",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.Post("/v1/logout", [this](const httplib::Request& req, httplib::Response& res) {
      Record({"LOGOUT", req.get_header_value("X-NV-Session"), ""});
      res.set_header("X-NV-Result", "ok");
    });
    server.Post(R"(/v1/tx/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      WireRequest request{req.matches[1], req.get_header_value("X-NV-Session"), req.body};
      Record(request);
      WireReply reply = script_(request);
      res.status = reply.status;
      if (!reply.verdict.empty()) res.set_header("X-NV-Result", reply.verdict);
      res.set_content(reply.body, "text/plain; charset=GBK");
    });
    server.set_tcp_nodelay(true);
    // Stopping waits for idle keep-alive connections; tests drop theirs first (see ~WireServer).
    server.set_keep_alive_timeout(1);
    // Like nelvar-bankd, the connection stays open for any number of requests (the library would
    // close it after five), so a paged query is measured on one connection, as with the bank.
    server.set_keep_alive_max_count(100000);
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Callers end their client's connection first (a new nvbank_configure does), or stopping waits
  // out the keep-alive time.
  ~WireServer() {
    server_->stop();
    thread_.join();
  }

  std::string Url() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

  std::vector<WireRequest> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // Transactions only (log-in and log-out left out).
  std::vector<WireRequest> Transactions() {
    std::vector<WireRequest> result;
    for (auto& r : Requests())
      if (!r.code.empty() && r.code != "LOGOUT") result.push_back(r);
    return result;
  }

  void SetLoginAnswer(std::string text) {
    std::lock_guard lock(mutex_);
    loginAnswer = std::move(text);
  }

  inline static const std::string kSession = "5e55101d00000000000000000000000000000000000000000000000000000001";

 private:
  static std::unique_ptr<httplib::Server> MakeServer(const std::string& certFile, const std::string& keyFile) {
    if (certFile.empty()) return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
  }

  void Record(WireRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }

  Script script_;
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<WireRequest> requests_;
  std::string loginAnswer = "[CORPINFO]\r\nCLTNBR=C1 ;\r\n[NVLOGINZ]\r\nSESSID=" + kSession + " ;USRNAM=demo ;\r\n";
};
