// The sandbox bank over HTTP(S): the wire protocol, faults that only a connection can show,
// the admin endpoint, and the nelvar-bankd process (signals, journal command).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include "bankfixture.h"
#include "bankserver.h"
#include "db.h"
#include "gbk.h"

namespace bankhost::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long a test waits for something that must happen before it calls the bank broken; far
// beyond what any honest run needs, so that only a fault reaches it.
constexpr std::chrono::seconds kPatience{60};

// Waits for a condition of the server (a count reached).
template <typename Condition>
bool WaitUntil(Condition condition) {
  auto deadline = Clock::now() + kPatience;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

// A plain TCP connection to the server, for clients that misbehave.
class RawSocket {
 public:
  explicit RawSocket(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawSocket() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const std::string& text) {
    EXPECT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }
  // True when the server closed the connection (what it sent first is read).
  bool ClosedByServer() {
    auto deadline = Clock::now() + kPatience;
    char buffer[4096];
    while (Clock::now() < deadline) {
      pollfd one{fd_, POLLIN, 0};
      if (::poll(&one, 1, 100) <= 0) continue;
      ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return true;
      received_.append(buffer, static_cast<size_t>(got));
    }
    return false;
  }
  const std::string& Received() const { return received_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
};

class Http : public BankFixture {
 protected:
  void Start(ServerOptions options = {}) {
    options.port = 0;
    server_ = std::make_unique<BankServer>(*bank_, options);
    ASSERT_TRUE(server_->Bind());
    thread_ = std::thread([this] { server_->Serve(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
  }
  void TearDown() override {
    if (server_) server_->Stop();
    if (thread_.joinable()) thread_.join();
    BankFixture::TearDown();
  }
  std::string HttpLogin(const std::string& user) {
    auto res =
        client_->Post("/v1/login", "[NVLOGINX]\r\nPASSWD=demo ;USRNAM=" + user + " ;\r\n", "text/plain; charset=GBK");
    EXPECT_TRUE(res);
    return FieldOf(Parsed(res->body).Section("NVLOGINZ").at(0), "SESSID");
  }
  httplib::Result Tx(const std::string& session, const std::string& code, const std::string& body) {
    return client_->Post(("/v1/tx/" + code).c_str(), {{"X-NV-Session", session}}, body, "text/plain; charset=GBK");
  }

  // True when /v1/health is answered on a fresh connection. The tests that ask give the bank
  // a header deadline far beyond the client's patience, so that a bank blocked by other
  // connections cannot answer in time however fast the machine is.
  bool HealthAnswered() {
    httplib::Client fresh("127.0.0.1", server_->Port());
    fresh.set_read_timeout(kPatience);
    auto health = fresh.Get("/v1/health");
    return health && health->status == 200;
  }

  std::unique_ptr<BankServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(Http, SpeaksTheWireProtocol) {
  Start();
  auto health = client_->Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);

  auto refused = client_->Post("/v1/login", "[NVLOGINX]\r\nPASSWD=x ;USRNAM=operator ;\r\n", "text/plain");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 200);
  EXPECT_EQ(refused->get_header_value("X-NV-Result"), "error");
  EXPECT_EQ(refused->body.substr(0, 7), "FSSC001");
  EXPECT_EQ(client_->Post("/v1/login", "garbage", "text/plain")->get_header_value("X-NV-Result"), "error");

  std::string session = HttpLogin("operator");
  ASSERT_EQ(session.size(), 64u);
  auto answer = Tx(session, "NTIVCINF", "[NTFTSQRYX]\r\nSELNBR=E0755001 ;\r\n");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->get_header_value("X-NV-Result"), "ok");
  EXPECT_EQ(answer->get_header_value("Content-Type"), "text/plain; charset=GBK");
  EXPECT_EQ(Parsed(answer->body).Section("NTIVCIFSZ").size(), 19u);

  auto noSession = client_->Post("/v1/tx/NTIVCINF", "[NTFTSQRYX]\r\nSELNBR=E0755001 ;\r\n", "text/plain");
  EXPECT_EQ(noSession->get_header_value("X-NV-Result"), "error");
  EXPECT_NE(noSession->body.find("FSSC019"), std::string::npos);

  auto logout = client_->Post("/v1/logout", {{"X-NV-Session", session}}, "", "text/plain");
  EXPECT_EQ(logout->get_header_value("X-NV-Result"), "ok");
  EXPECT_NE(Tx(session, "NTIVCINF", "[NTFTSQRYX]\r\nSELNBR= ;\r\n")->body.find("FSSC019"), std::string::npos);
  EXPECT_EQ(client_->Post("/v1/admin/fault", "[FAULT]\r\nCODE=* ;KIND=ERROR ;\r\n", "text/plain")->status, 404);
}

TEST_F(Http, DroppedConnectionAndAdminFaults) {
  ServerOptions options;
  options.admin = true;
  Start(options);
  std::string session = HttpLogin("operator");
  auto inject = [&](const std::string& fields) {
    auto res = client_->Post("/v1/admin/fault", "[FAULT]\r\n" + fields + "\r\n", "text/plain");
    return res ? res->status : -1;
  };
  EXPECT_EQ(inject("CODE=NTIVCINF ;KIND=DROP ;TIMES=1 ;"), 200);
  auto dropped = Tx(session, "NTIVCINF", "[NTFTSQRYX]\r\nSELNBR= ;\r\n");
  EXPECT_FALSE(dropped && dropped->has_header("X-NV-Result") && dropped->body.size() > 0);
  EXPECT_EQ(inject("CODE=NTIVCINF ;KIND=ERROR ;TEXT=FSSC500 busy ;"), 200);
  auto busy = Tx(session, "NTIVCINF", "[NTFTSQRYX]\r\nSELNBR= ;\r\n");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->get_header_value("X-NV-Result"), "error");
  EXPECT_EQ(busy->body, "FSSC500 busy");
  EXPECT_EQ(inject("KIND=CLEAR ;CODE=* ;"), 200);
  EXPECT_EQ(Tx(session, "NTIVCINF", "[NTFTSQRYX]\r\nSELNBR= ;\r\n")->get_header_value("X-NV-Result"), "ok");
  EXPECT_EQ(inject("CODE=NTIVCINF ;KIND=NOSUCH ;"), 400);
}

// Clients that never finish their header hold no worker: the bank answers others while all of
// them are still connected, and each of them is closed at the header deadline.
std::vector<std::unique_ptr<RawSocket>> SlowClients(int port, int count) {
  std::vector<std::unique_ptr<RawSocket>> slow;
  for (int i = 0; i < count; ++i) {
    slow.push_back(std::make_unique<RawSocket>(port));
    EXPECT_TRUE(slow.back()->Connected());
    slow.back()->Send("POST /v1/tx/NTQRYFCT HTTP/1.1\r\nHost: bank\r\nX-NV-Ses");
  }
  return slow;
}

TEST_F(Http, SlowHeadersDoNotBlockTheBank) {
  ServerOptions options;
  options.threads = 2;
  options.headerTimeoutMs = 3600 * 1000;
  Start(options);
  auto slow = SlowClients(server_->Port(), 8);
  ASSERT_TRUE(WaitUntil([&] { return server_->Stats().connections >= 8; }));
  EXPECT_TRUE(HealthAnswered());
  EXPECT_GE(server_->Stats().connections, 8);
}

TEST_F(Http, SlowHeadersAreClosedAtTheirDeadline) {
  ServerOptions options;
  options.threads = 2;
  options.headerTimeoutMs = 300;
  Start(options);
  auto slow = SlowClients(server_->Port(), 8);
  for (auto& socket : slow) EXPECT_TRUE(socket->ClosedByServer());
  EXPECT_TRUE(WaitUntil([&] { return server_->Stats().connections == 0; }));
}

TEST_F(Http, IdleConnectionsDoNotBlockTheBankAndAPeerKeepsAtMostItsCap) {
  ServerOptions options;
  options.maxPerPeer = 16;
  options.headerTimeoutMs = 3600 * 1000;
  Start(options);
  std::vector<std::unique_ptr<RawSocket>> idle;
  for (int i = 0; i < 80; ++i) idle.push_back(std::make_unique<RawSocket>(server_->Port()));
  ASSERT_TRUE(WaitUntil([&] { return server_->Stats().connections == 16; }));
  EXPECT_TRUE(HealthAnswered());
  // The peer's oldest connections made room for the newer ones.
  EXPECT_TRUE(idle.front()->ClosedByServer());
  EXPECT_LE(server_->Stats().connections, 16);
}

// With every worker busy and the queue full, a further request is answered 503 at once.
// A request held at a closed gate occupies the only worker and a second fills the queue; a
// third is answered 503 while the gate is still closed, so it never waited for a worker.
TEST_F(Http, AFullQueueAnswersBusyAtOnce) {
  ServerOptions options;
  options.threads = 1;
  options.queueLimit = 1;
  Start(options);
  std::string session = HttpLogin("viewer");
  auto request = [&] {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(kPatience);
    auto res =
        client.Post("/v1/tx/NTQRYFCT", {{"X-NV-Session", session}}, "[NTQRYFCTX]\r\nSELNBR= ;\r\n", "text/plain");
    return res ? res->status : -1;
  };
  std::future<int> first;
  std::future<int> second;
  // Declared after the requests, so that it opens (also when an assertion ends the test early)
  // before their destructors wait for them.
  Gate gate;
  bank_->InjectFault({"NTQRYFCT", FaultKind::Hold, "", 0, 1, gate.Opened()});
  // The log-in's worker may still be finishing after its answer arrived.
  ASSERT_TRUE(WaitUntil([&] { return server_->Stats().busy == 0; }));
  first = std::async(std::launch::async, request);
  ASSERT_TRUE(WaitUntil([&] { return server_->Stats().busy == 1; }));
  second = std::async(std::launch::async, request);
  ASSERT_TRUE(WaitUntil([&] { return server_->Stats().queued == 1; }));
  EXPECT_EQ(request(), 503);
  EXPECT_EQ(server_->Stats().busy, 1) << "the held request is still at its gate";
  gate.Open();
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
}

// A body too large, chunked, is refused before it is read; without a live session it is answered
// without being read at all, and its journal row holds no body.
TEST_F(Http, BodiesAreLimitedBeforeTheyAreRead) {
  Start();
  const std::string chunk = "[NTQRYFCTX]\r\n" + std::string(64 * 1024, 'A');
  auto chunked = [&](const std::string& session) {
    size_t sent = 0;
    return client_->Post(
        "/v1/tx/NTQRYFCT", {{"X-NV-Session", session}},
        [&](size_t, httplib::DataSink& sink) {
          if (sent >= 9 * 1024 * 1024) {
            sink.done();
            return true;
          }
          sent += chunk.size();
          return sink.write(chunk.data(), chunk.size());
        },
        "text/plain");
  };
  auto forged = chunked("forged-token");
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->get_header_value("X-NV-Result"), "error");
  EXPECT_EQ(forged->body.substr(0, 7), "FSSC019");
  JournalEntry row = bank_->Journal(0, 1000).back();
  EXPECT_EQ(row.code, "NTQRYFCT");
  EXPECT_EQ(row.request, "");

  std::string session = HttpLogin("viewer");
  auto tooLarge = chunked(session);
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->body, "NTER003 " + Gbk("请求过长"));
  auto announced =
      client_->Post("/v1/tx/NTQRYFCT", {{"X-NV-Session", session}}, std::string(5 * 1024 * 1024, 'B'), "text/plain");
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->body, "NTER003 " + Gbk("请求过长"));
  // Nothing of either body reached the journal.
  for (const JournalEntry& entry : bank_->Journal(0, 1000)) EXPECT_LT(entry.request.size(), 70000u);
}

TEST_F(Http, MalformedRequestsAreRefused) {
  Start();
  const std::pair<std::string, const char*> cases[] = {
      {"GET /v1/health HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", "400"},
      {"GET /v1/health HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", "400"},
      {"GET /v1/health HTTP/1.1\r\n folded: header\r\n\r\n", "400"},
      {"GET /v1/health HTTP/2.0\r\n\r\n", "400"},
      {"POST /v1/login HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "501"},
      {"GET /v1/health HTTP/1.1\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", "431"},
  };
  for (const auto& [request, status] : cases) {
    RawSocket socket(server_->Port());
    socket.Send(request);
    EXPECT_TRUE(socket.ClosedByServer());
    EXPECT_EQ(socket.Received().substr(0, 12), std::string("HTTP/1.1 ") + status) << request.substr(0, 60);
  }
}

// A TCP connection from a given loopback address (127.0.0.0/8 is all this machine's), or -1.
int ConnectFrom(const std::string& source, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<uint16_t>(port));
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// An honest client on one kept-alive connection, as the bank link keeps it: request after
// request, each answer read whole.
class KeptAlive {
 public:
  KeptAlive(const std::string& source, int port, std::string session)
      : fd_(ConnectFrom(source, port)), session_(std::move(session)) {}
  ~KeptAlive() {
    if (fd_ >= 0) ::close(fd_);
  }
  // True when the bank answered the transaction ok on this same connection.
  bool Transact(const std::string& code, const std::string& body) {
    std::string request = "POST /v1/tx/" + code + " HTTP/1.1\r\nHost: bank\r\nX-NV-Session: " + session_ +
                          "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
    if (fd_ < 0 || !SendAll(request)) return false;
    std::string answer;
    size_t headerEnd = std::string::npos;
    size_t length = 0;
    char buffer[65536];
    while (headerEnd == std::string::npos || answer.size() < headerEnd + 4 + length) {
      ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return false;  // closed before the whole answer
      answer.append(buffer, static_cast<size_t>(got));
      if (headerEnd == std::string::npos && (headerEnd = answer.find("\r\n\r\n")) != std::string::npos) {
        size_t at = answer.find("Content-Length: ");
        if (at == std::string::npos || at > headerEnd) return false;
        length = std::stoul(answer.substr(at + 16));
      }
    }
    return answer.starts_with("HTTP/1.1 200") && answer.find("X-NV-Result: ok") < headerEnd;
  }

 private:
  bool SendAll(const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
      ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  int fd_;
  std::string session_;
};

// A peer that keeps opening connections that never send a request, as many as its cap allows,
// opening the next one whenever the bank closed one of them.
void Churn(const std::string& source, int port, int keep, const std::atomic<bool>& stop) {
  std::vector<int> open;
  while (!stop) {
    while (static_cast<int>(open.size()) < keep) {
      int fd = ConnectFrom(source, port);
      if (fd < 0) break;
      open.push_back(fd);
    }
    std::vector<pollfd> fds;
    for (int fd : open) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    for (const pollfd& one : fds) {
      if (one.revents == 0) continue;
      ::close(one.fd);
      std::erase(open, one.fd);
    }
  }
  for (int fd : open) ::close(fd);
}

// With the connection table full and connections churning from many addresses, the bank makes
// room by closing connections that never sent a request: honest clients uploading 1 MB requests
// and querying on kept-alive connections lose none of them, in the middle of a request or
// between two.
TEST_F(Http, HonestUploadsAndKeptAliveQueriesSurviveConnectionChurn) {
  ServerOptions options;
  options.maxConnections = 48;
  options.maxPerPeer = 8;
  options.threads = 4;
  options.headerTimeoutMs = 3600 * 1000;  // only making room may close a connection here
  options.idleTimeoutMs = 3600 * 1000;
  Start(options);
  const int port = server_->Port();
  const std::string session = HttpLogin("operator");
  const std::string query = "[NTQRYFCTX]\r\nSELNBR= ;\r\n";
  std::string upload = query + "[PAD]\r\n";
  while (upload.size() < 1024 * 1024) upload += "A=" + std::string(1000, 'x') + " ;\r\n";

  // The honest clients are connected, and have been answered once, before the churn starts.
  std::vector<std::unique_ptr<KeptAlive>> honest;
  for (int i = 0; i < 4; ++i) {
    honest.push_back(std::make_unique<KeptAlive>("127.0.0." + std::to_string(2 + i), port, session));
    ASSERT_TRUE(honest.back()->Transact("NTQRYFCT", query));
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> churn;
  for (int i = 0; i < 24; ++i) churn.emplace_back(Churn, "127.0.1." + std::to_string(1 + i), port, 8, std::cref(stop));
  const std::uint64_t evictedBefore = server_->Stats().evicted;
  ASSERT_TRUE(WaitUntil([&] { return server_->Stats().evicted >= evictedBefore + 200; }));

  // Each honest client works until it has done its share and the churn has gone on meanwhile.
  std::atomic<int> failures{0};
  std::atomic<int> uploads{0};
  std::atomic<int> queries{0};
  const std::uint64_t evictedAtStart = server_->Stats().evicted;
  auto churnedEnough = [&] { return server_->Stats().evicted >= evictedAtStart + 1000; };
  auto deadline = Clock::now() + kPatience;
  std::vector<std::thread> work;
  for (int i = 0; i < 4; ++i) {
    work.emplace_back([&, i] {
      const bool uploader = i < 2;
      for (int n = 0; (n < (uploader ? 10 : 200) || !churnedEnough()) && Clock::now() < deadline; ++n) {
        if (!honest[static_cast<size_t>(i)]->Transact("NTQRYFCT", uploader ? upload : query)) {
          ++failures;
          return;
        }
        ++(uploader ? uploads : queries);
      }
    });
  }
  for (std::thread& thread : work) thread.join();
  stop = true;
  for (std::thread& thread : churn) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_GE(uploads, 20);
  EXPECT_GE(queries, 400);
  EXPECT_TRUE(churnedEnough()) << "the churn made room only " << server_->Stats().evicted - evictedAtStart
                               << " times while the honest clients worked";
}

TEST_F(Http, PlainHttpOnlyOnLoopbackUnlessAskedFor) {
  ServerOptions options;
  options.bind = "0.0.0.0";
  options.port = 0;
  BankServer refused(*bank_, options);
  EXPECT_FALSE(refused.Bind());
  EXPECT_NE(refused.Error().find("--plain-http"), std::string::npos) << refused.Error();
  options.plainHttp = true;
  BankServer allowed(*bank_, options);
  EXPECT_TRUE(allowed.Bind()) << allowed.Error();
  EXPECT_TRUE(IsLoopbackAddress("127.0.0.1"));
  EXPECT_TRUE(IsLoopbackAddress("127.1.2.3"));
  EXPECT_TRUE(IsLoopbackAddress("::1"));
  EXPECT_TRUE(IsLoopbackAddress("[::1]"));
  EXPECT_TRUE(IsLoopbackAddress("::ffff:127.0.0.1"));
  EXPECT_FALSE(IsLoopbackAddress("0.0.0.0"));
  EXPECT_FALSE(IsLoopbackAddress("10.1.2.3"));
  EXPECT_FALSE(IsLoopbackAddress("::"));
  // localhost names are loopback by definition, whatever the resolver knows of them (a machine
  // whose /etc/hosts lacks localhost, or a resolver that knows nothing of *.localhost).
  for (const char* name : {"localhost", "LocalHost", "localhost.", "bank.localhost", "a.b.LOCALHOST."}) {
    EXPECT_TRUE(IsLocalhostName(name)) << name;
    EXPECT_TRUE(IsLoopbackAddress(name)) << name;
  }
  for (const char* name : {"localhost.example", "notlocalhost", "localhost..", ".localhostx"}) {
    EXPECT_FALSE(IsLocalhostName(name)) << name;
  }
  options.plainHttp = false;
  options.bind = "bank.localhost";
  BankServer named(*bank_, options);
  ASSERT_TRUE(named.Bind()) << named.Error();
  httplib::Client client("127.0.0.1", named.Port());
  std::thread serve([&] { named.Serve(); });
  auto health = client.Get("/v1/health");
  named.Stop();
  serve.join();
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

// The user name and password reach the engine exactly as sent: blanks are part of them, so
// " demo " is not "demo" and " operator" is nobody.
TEST_F(Http, LogInFieldsAreTakenAsSent) {
  EngineOptions options;
  options.kdfIterations = 1000;
  options.seedPassword = " pass word ";
  bank_.reset();
  for (const std::string& file : {db_, db_ + "-wal", db_ + "-shm"}) std::filesystem::remove(file);
  OpenWith(options);
  Start();
  auto login = [&](const std::string& line) {
    auto res = client_->Post("/v1/login", "[NVLOGINX]\r\n" + line + "\r\n", "text/plain; charset=GBK");
    return res ? res->get_header_value("X-NV-Result") : std::string("no answer");
  };
  EXPECT_EQ(login("PASSWD= pass word  ;USRNAM=viewer ;"), "ok");
  EXPECT_EQ(login("PASSWD=pass word ;USRNAM=viewer ;"), "error");
  EXPECT_EQ(login("PASSWD= pass word  ;USRNAM= viewer ;"), "error");
  EXPECT_EQ(login("PASSWD= pass word  ;USRNAM=viewer  ;"), "error");
}

TEST_F(Http, ServesHttpsWithAGivenCertificate) {
  std::string cert = (dir_ / "cert.pem").string();
  std::string key = (dir_ / "key.pem").string();
  std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert +
                        " -days 1 -subj /CN=localhost >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ServerOptions options;
  options.certFile = cert;
  options.keyFile = key;
  options.port = 0;
  server_ = std::make_unique<BankServer>(*bank_, options);
  ASSERT_TRUE(server_->Bind());
  thread_ = std::thread([this] { server_->Serve(); });
  httplib::SSLClient tls("127.0.0.1", server_->Port());
  tls.enable_server_certificate_verification(false);
  auto res = tls.Post("/v1/login", "[NVLOGINX]\r\nPASSWD=demo ;USRNAM=viewer ;\r\n", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("X-NV-Result"), "ok");
  httplib::Client plain("127.0.0.1", server_->Port());
  EXPECT_FALSE(plain.Get("/v1/health"));

  ServerOptions broken = options;
  broken.keyFile = cert;
  EXPECT_FALSE(BankServer(*bank_, broken).Bind());
}

// The real process: it starts on a free port, answers, stops cleanly on SIGTERM, and its
// journal command prints what happened without the password.
TEST(BankDaemon, StopsOnSigtermAndPrintsItsJournal) {
  const char* binDir = std::getenv("KX_BIN_DIR");
  ASSERT_NE(binDir, nullptr);
  std::string binary = std::string(binDir) + "/nelvar-bankd";
  std::string db = std::filesystem::temp_directory_path() / ("kx-bankd-" + std::to_string(getpid()) + ".db");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(binary.c_str(), binary.c_str(), "--port", "0", "--db", db.c_str(), "--kdf-iterations", "1000",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
  std::string banner = line;
  int port = std::stoi(banner.substr(banner.rfind(':') + 1));
  httplib::Client client("127.0.0.1", port);
  auto login = client.Post("/v1/login", "[NVLOGINX]\r\nPASSWD=demo ;USRNAM=viewer ;\r\n", "text/plain");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->get_header_value("X-NV-Result"), "ok");
  std::string session = FieldOf(Parsed(login->body).Section("NVLOGINZ").at(0), "SESSID");
  auto control = client.Post("/v1/tx/NTQRYFCT", {{"X-NV-Session", session}},
                             "[NTQRYFCTX]\r\nSELNBR=a\x01\x1B[2Jb ;\r\n", "text/plain");
  ASSERT_TRUE(control);
  EXPECT_EQ(control->body.substr(0, 7), "NTER003");
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fclose(stream);

  std::string command = binary + " journal --db " + db;
  FILE* journal = popen(command.c_str(), "r");
  std::string text;
  while (fgets(line, sizeof line, journal) != nullptr) text += line;
  EXPECT_EQ(pclose(journal), 0);
  EXPECT_NE(text.find("LOGIN user=viewer ok"), std::string::npos) << text;
  EXPECT_EQ(text.find("demo"), std::string::npos);
  // Raw control bytes of a request never reach the terminal: they are shown escaped.
  EXPECT_NE(text.find("SELNBR=a\\x01\\x1B[2Jb ;"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x01'), std::string::npos);
  EXPECT_EQ(text.find('\x1B'), std::string::npos);
  std::filesystem::remove(db);
  std::filesystem::remove(db + "-wal");
  std::filesystem::remove(db + "-shm");
}

// A nelvar-bankd process started with `args`: its banner's port once it listens, or its exit.
struct Daemon {
  pid_t pid = -1;
  int port = -1;      // when it listens
  int exitCode = -1;  // when it ended instead
};

Daemon StartDaemon(const std::vector<std::string>& args) {
  const char* binDir = std::getenv("KX_BIN_DIR");
  EXPECT_NE(binDir, nullptr);
  std::string binary = std::string(binDir ? binDir : ".") + "/nelvar-bankd";
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  Daemon daemon;
  daemon.pid = fork();
  if (daemon.pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    std::vector<char*> argv{binary.data()};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[256] = {};
  if (fgets(line, sizeof line, stream) != nullptr && std::string(line).find("listening") != std::string::npos) {
    std::string banner = line;
    daemon.port = std::stoi(banner.substr(banner.rfind(':') + 1));
  } else {
    int status = 0;
    waitpid(daemon.pid, &status, 0);
    daemon.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    daemon.pid = -1;
  }
  fclose(stream);
  return daemon;
}

void StopDaemon(Daemon& daemon) {
  if (daemon.pid < 0) return;
  kill(daemon.pid, SIGTERM);
  int status = 0;
  waitpid(daemon.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  daemon.pid = -1;
}

// Two processes creating the same new store at once both start: one creates and seeds it while
// the other waits, then uses it.
TEST(BankDaemon, TwoProcessesCreatingOneStoreBothStart) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx-bankd-two-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "bank.db").string();
  // The production work factor: seeding takes long enough for the second to start meanwhile.
  const std::vector<std::string> args = {"--port", "0", "--db", db};
  std::future<Daemon> first = std::async(std::launch::async, StartDaemon, args);
  std::future<Daemon> second = std::async(std::launch::async, StartDaemon, args);
  std::vector<Daemon> daemons = {first.get(), second.get()};
  for (Daemon& daemon : daemons) {
    ASSERT_GT(daemon.port, 0) << "exit " << daemon.exitCode;
    httplib::Client client("127.0.0.1", daemon.port);
    client.set_read_timeout(kPatience);
    auto login = client.Post("/v1/login", "[NVLOGINX]\r\nPASSWD=demo ;USRNAM=viewer ;\r\n", "text/plain");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->get_header_value("X-NV-Result"), "ok");
  }
  for (Daemon& daemon : daemons) StopDaemon(daemon);
  Db store(db);
  Stmt users = store.Prepare("SELECT count(*) FROM users");
  users.Step();
  EXPECT_EQ(users.Int(0), 6);  // seeded once
  std::filesystem::remove_all(dir);
}

// An address the bank may not or cannot listen on ends the process before any store is made.
TEST(BankDaemon, ARefusedAddressCreatesNoStore) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx-bankd-bind-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "bank.db").string();
  Daemon publicPlain = StartDaemon({"--bind", "0.0.0.0", "--port", "0", "--db", db});
  EXPECT_EQ(publicPlain.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(db));

  int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  Daemon busyPort = StartDaemon({"--port", std::to_string(ntohs(address.sin_port)), "--db", db});
  ::close(taken);
  EXPECT_EQ(busyPort.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(db));
  std::filesystem::remove_all(dir);
}

// Every business a killed bank process committed has its journal row: both commit together.
TEST(BankDaemon, AKilledProcessLeavesEveryCommittedBusinessWithItsJournalRow) {
  const char* binDir = std::getenv("KX_BIN_DIR");
  ASSERT_NE(binDir, nullptr);
  std::string binary = std::string(binDir) + "/nelvar-bankd";
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx-bankd-kill-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string db = (dir / "bank.db").string();
  for (int run = 0; run < 3; ++run) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(binary.c_str(), binary.c_str(), "--port", "0", "--db", db.c_str(), "--kdf-iterations", "1000",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
    std::string banner = line;
    int port = std::stoi(banner.substr(banner.rfind(':') + 1));
    httplib::Client client("127.0.0.1", port);
    auto login = client.Post("/v1/login", "[NVLOGINX]\r\nPASSWD=demo ;USRNAM=operator ;\r\n", "text/plain");
    ASSERT_TRUE(login);
    std::string session = FieldOf(Parsed(login->body).Section("NVLOGINZ").at(0), "SESSID");
    // Submissions run on two connections; the process dies while they are under way.
    std::atomic<int> answered{0};
    std::atomic<int> lanesEnded{0};
    auto submit = [&, run](int lane) {
      httplib::Client own("127.0.0.1", port);
      for (int i = 0; i < 400; ++i) {
        std::string ref = "K" + std::to_string(run) + "-" + std::to_string(lane) + "-" + std::to_string(i);
        auto res = own.Post("/v1/tx/NTIVCTRS", {{"X-NV-Session", session}},
                            "[NTFNTAPPX]\r\nBUSMOD=EXP01 ;CONNUM=EF2026000003 ;YURREF=" + ref +
                                " ;\r\n[NTIVCDTAX]\r\nIVCAMT=5 ;IVCNBR=" + ref + " ;\r\n",
                            "text/plain");
        if (!res) break;
        ++answered;
      }
      ++lanesEnded;
    };
    std::thread first(submit, 0);
    std::thread second(submit, 1);
    // Killed once some are answered; lanes that ended early (a fault) must not leave this waiting.
    while (answered < 10 + 7 * run && lanesEnded < 2) std::this_thread::yield();
    kill(child, SIGKILL);
    first.join();
    second.join();
    int status = 0;
    waitpid(child, &status, 0);
    fclose(stream);
  }
  Db store(db);
  Stmt businesses = store.Prepare("SELECT reqnbr FROM business WHERE yurref LIKE 'K%'");
  int count = 0;
  while (businesses.Step()) {
    ++count;
    Stmt journal =
        store.Prepare("SELECT count(*) FROM journal WHERE code = 'NTIVCTRS' AND ok = 1 AND instr(answer, ?1) > 0");
    journal.Bind(1, "REQNBR=" + businesses.Text(0) + " ;").Step();
    EXPECT_EQ(journal.Int(0), 1) << businesses.Text(0);
  }
  EXPECT_GE(count, 10);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bankhost::test
