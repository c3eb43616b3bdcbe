#include "bankserver.h"

#include <httplib.h>

#include <map>
#include <optional>

#include "recordset.h"

namespace bankhost {
namespace {

constexpr const char* kContentType = "text/plain; charset=GBK";

void Answer(httplib::Response& res, const Result& result) {
  if (result.drop) {
    // A dropped connection: the status line goes out, the promised body never does.
    res.set_content_provider(64, kContentType, [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  res.status = 200;
  res.set_header("X-NV-Result", result.ok ? "ok" : "error");
  res.set_content(result.text, kContentType);
}

bool IsLoopback(const std::string& address) {
  return address == "127.0.0.1" || address == "::1" || address.rfind("127.", 0) == 0 ||
         address == "::ffff:127.0.0.1";
}

std::optional<FaultKind> KindOf(const std::string& name) {
  static const std::map<std::string, FaultKind> kinds = {
      {"ERROR", FaultKind::Error},         {"DELAY", FaultKind::Delay},         {"DROP", FaultKind::Drop},
      {"MALFORMED", FaultKind::Malformed}, {"TRUNCATED", FaultKind::Truncated}, {"EXPIRE", FaultKind::ExpireSession}};
  auto it = kinds.find(name);
  if (it == kinds.end()) return std::nullopt;
  return it->second;
}

int Number(const std::string& text, int fallback) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("-0123456789") != std::string::npos) return fallback;
  return std::stoi(text);
}

}  // namespace

BankServer::BankServer(Engine& engine, ServerOptions options) : engine_(engine), options_(std::move(options)) {}

BankServer::~BankServer() { Stop(); }

bool BankServer::Bind() {
  if (!options_.certFile.empty() || !options_.keyFile.empty()) {
    auto ssl = std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
    if (!ssl->is_valid()) return false;
    server_ = std::move(ssl);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  int threads = options_.threads;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server_->set_payload_max_length(8 * 1024 * 1024);
  // Small answers must not wait for delayed acknowledgements.
  server_->set_tcp_nodelay(true);
  Routes();
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.bind);
    return port_ > 0;
  }
  port_ = options_.port;
  return server_->bind_to_port(options_.bind, options_.port);
}

void BankServer::Serve() {
  if (server_) server_->listen_after_bind();
}

void BankServer::Stop() {
  if (server_) server_->stop();
}

void BankServer::Routes() {
  server_->Get("/v1/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/plain");
  });
  server_->Post("/v1/login", [this](const httplib::Request& req, httplib::Response& res) {
    RecordSet set;
    const Records& records = set.Parse(req.body) ? set.Section("NVLOGINX") : set.Section("");
    if (records.empty()) {
      Answer(res, engine_.Login("", ""));
      return;
    }
    Answer(res, engine_.Login(FieldOf(records.front(), "USRNAM"), FieldOf(records.front(), "PASSWD")));
  });
  server_->Post("/v1/logout", [this](const httplib::Request& req, httplib::Response& res) {
    Answer(res, engine_.Logout(req.get_header_value("X-NV-Session")));
  });
  server_->Post(R"(/v1/tx/([A-Za-z0-9]{1,16}))", [this](const httplib::Request& req, httplib::Response& res) {
    Answer(res, engine_.Transact(req.get_header_value("X-NV-Session"), req.matches[1].str(), req.body));
  });
  if (!options_.admin) return;
  server_->Post("/v1/admin/fault", [this](const httplib::Request& req, httplib::Response& res) {
    if (!IsLoopback(req.remote_addr)) {
      res.status = 403;
      return;
    }
    RecordSet set;
    if (!set.Parse(req.body) || set.Section("FAULT").empty()) {
      res.status = 400;
      return;
    }
    const Record& fault = set.Section("FAULT").front();
    if (FieldOf(fault, "KIND") == "CLEAR") {
      engine_.ClearFaults();
      res.set_content("cleared", "text/plain");
      return;
    }
    std::optional<FaultKind> kind = KindOf(FieldOf(fault, "KIND"));
    if (!kind || FieldOf(fault, "CODE").empty()) {
      res.status = 400;
      return;
    }
    engine_.InjectFault({FieldOf(fault, "CODE"), *kind, FieldOf(fault, "TEXT"), Number(FieldOf(fault, "DELAY"), 0),
                         Number(FieldOf(fault, "TIMES"), -1)});
    res.set_content("injected", "text/plain");
  });
}

}  // namespace bankhost
