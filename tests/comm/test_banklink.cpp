// The bank link's HTTP side against loopback servers: the wire protocol, the session, and
// every way a bank can fail to answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "deadport.h"
#include "nvplatform/banklink.h"
#include "wireserver.h"

namespace {

struct Outcome {
  int ok = 0;
  std::string text;  // the answer on success, else the error text
  int delivery = -1;  // NVBANK_ANSWERED, NVBANK_NOT_SENT or NVBANK_NO_ANSWER
};

Outcome Transact(const char* code, const char* request) {
  char* answer = nullptr;
  char err[256] = {};
  Outcome out;
  out.ok = nvbank_exchange(code, request, &answer, err, sizeof err, &out.delivery);
  out.text = out.ok ? answer : err;
  nvbank_free(answer);
  return out;
}

Outcome Login() {
  char* answer = nullptr;
  char err[256] = {};
  Outcome out;
  out.ok = nvbank_login("demo", "demo", &answer, err, sizeof err);
  out.text = out.ok ? answer : err;
  nvbank_free(answer);
  return out;
}

// Points the link at a server for one test and drops its connection at the end, so the
// server stops at once.
class LinkTo {
 public:
  explicit LinkTo(std::string url) : url_(std::move(url)) {
    char err[256] = {};
    nvbank_configure(url_.c_str(), err, sizeof err);
  }
  ~LinkTo() {
    char err[256] = {};
    nvbank_configure(url_.c_str(), err, sizeof err);
  }

 private:
  std::string url_;
};

void Configure(const std::string& target) {
  char err[256] = {};
  ASSERT_EQ(nvbank_configure(target.c_str(), err, sizeof err), 1) << err;
}

// Reads one whole request (header and the body its Content-Length announces) from a socket;
// false when the connection ended first.
bool ReadWholeRequest(int client) {
  std::string got;
  char buffer[4096];
  size_t headerEnd = std::string::npos;
  size_t wanted = 0;
  while (headerEnd == std::string::npos || got.size() < headerEnd + 4 + wanted) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    got.append(buffer, static_cast<size_t>(n));
    if (headerEnd != std::string::npos) continue;
    headerEnd = got.find("\r\n\r\n");
    if (headerEnd == std::string::npos) continue;
    std::string header = got.substr(0, headerEnd);
    for (char& c : header) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t length = header.find("content-length:");
    if (length != std::string::npos) wanted = std::stoul(header.substr(length + 15));
  }
  return true;
}

void SendAll(int client, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(client, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    data.remove_prefix(static_cast<size_t>(n));
  }
}

std::string OkAnswer(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=GBK\r\nX-NV-Result: ok\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// The same answer in chunks of 64 KiB, with no length announced.
std::string ChunkedOkAnswer(std::string_view body) {
  std::string text = "HTTP/1.1 200 OK\r\nX-NV-Result: ok\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t at = 0; at < body.size(); at += 65536) {
    const std::string_view chunk = body.substr(at, 65536);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    text.append(size).append(chunk).append("\r\n");
  }
  return text + "0\r\n\r\n";
}

// A bank at the socket level: connection n answers its requests with the texts of script n, one
// a request, and closes after the last (or, past the script, after reading one request). It
// counts every whole request it read, so a request sent twice shows.
class SocketBank {
 public:
  explicit SocketBank(std::vector<std::vector<std::string>> script) : script_(std::move(script)) {
    fd_ = BindLoopback(port_);
    ::listen(fd_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SocketBank() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Requests() const { return requests_; }

  // Waits until the server has closed its n-th connection (counting from 1).
  void WaitUntilClosed(int connections) {
    std::unique_lock lock(mutex_);
    closed_.wait(lock, [&] { return closedConnections_ >= connections; });
  }

 private:
  void Serve() {
    for (size_t connection = 0;; ++connection) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0 || stop_) {
        if (client >= 0) ::close(client);
        return;
      }
      const std::vector<std::string> answers =
          connection < script_.size() ? script_[connection] : std::vector<std::string>{""};
      for (const std::string& answer : answers) {
        if (!ReadWholeRequest(client)) break;
        ++requests_;
        SendAll(client, answer);
      }
      ::close(client);
      std::lock_guard lock(mutex_);
      ++closedConnections_;
      closed_.notify_all();
    }
  }

  std::vector<std::vector<std::string>> script_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable closed_;
  int closedConnections_ = 0;
  std::thread thread_;
};

// Accepts connections, reads the whole request and closes without a word: the request has left,
// the answer never comes.
class DroppingServer {
 public:
  DroppingServer() {
    fd_ = BindLoopback(port_);
    ::listen(fd_, 4);
    thread_ = std::thread([this] {
      while (true) {
        int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0 || stop_) {
          if (client >= 0) ::close(client);
          return;
        }
        ReadWholeRequest(client);
        ::close(client);
      }
    });
  }
  ~DroppingServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(BankLink, KeepsTheSessionOfTheLoginAndSendsItWithEveryTransaction) {
  WireServer server([](const WireRequest& r) { return WireReply{200, "ok", "[Z]\r\nCODE=" + r.code + " ;\r\n"}; });
  LinkTo link(server.Url());
  EXPECT_EQ(nvbank_has_session(), 0);

  const Outcome login = Login();
  ASSERT_EQ(login.ok, 1) << login.text;
  EXPECT_EQ(nvbank_has_session(), 1);
  EXPECT_EQ(server.Requests()[0].body, "[NVLOGINX]\r\nPASSWD=demo ;USRNAM=demo ;\r\n");

  const Outcome tx = Transact("NTQRYFCT", "[NTQRYFCTX]\r\nA=1 ;\r\n");
  ASSERT_EQ(tx.ok, 1) << tx.text;
  EXPECT_EQ(tx.text, "[Z]\r\nCODE=NTQRYFCT ;\r\n");

  char err[256] = {};
  EXPECT_EQ(nvbank_logout(err, sizeof err), 1) << err;
  EXPECT_EQ(nvbank_has_session(), 0);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].session, WireServer::kSession);
  EXPECT_EQ(requests[1].body, "[NTQRYFCTX]\r\nA=1 ;\r\n");
  EXPECT_EQ(requests[2].code, "LOGOUT");
  EXPECT_EQ(requests[2].session, WireServer::kSession);
}

TEST(BankLink, LoginWithoutASessionTokenIsAFailure) {
  WireServer server([](const WireRequest&) { return WireReply{200, "ok", "[Z]\r\n"}; });
  server.SetLoginAnswer("[AAA]\r\nSESSID=notthesession ;\r\n[NVLOGINZ]\r\nUSRNAM=demo ;\r\n");
  LinkTo link(server.Url());
  const Outcome out = Login();
  EXPECT_EQ(out.ok, 0);
  EXPECT_EQ(out.text.substr(0, 7), "NVBL034") << out.text;
  EXPECT_EQ(nvbank_has_session(), 0);
}

TEST(BankLink, ReportsEveryBadAnswerAsAFailure) {
  WireReply next;
  WireServer server([&](const WireRequest&) { return next; });
  LinkTo link(server.Url());
  ASSERT_EQ(Login().ok, 1);
  struct Case {
    WireReply reply;
    std::string expected;
    int delivery;
  };
  // A refusal is the bank's answer; anything that is not its word leaves the request's fate
  // unknown, since it had left.
  const Case cases[] = {
      {{200, "error", "FSSC019 expired"}, "FSSC019 expired", NVBANK_ANSWERED},
      {{200, "", "[Z]\r\n"}, "NVBL006", NVBANK_NO_ANSWER},
      {{200, "maybe", "[Z]\r\n"}, "NVBL006", NVBANK_NO_ANSWER},
      {{500, "ok", "[Z]\r\n"}, "NVBL004", NVBANK_NO_ANSWER},
      {{200, "ok", ""}, "NVBL036", NVBANK_NO_ANSWER},
      {{200, "error", ""}, "NVBL005", NVBANK_ANSWERED},
  };
  for (const Case& c : cases) {
    next = c.reply;
    const Outcome out = Transact("TX", "[TXX]\r\n");
    EXPECT_EQ(out.ok, 0) << c.expected;
    EXPECT_EQ(out.text.substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(out.delivery, c.delivery) << c.expected;
  }
  next = {200, "ok", "[Z]\r\n"};
  EXPECT_EQ(Transact("TX", "[TXX]\r\n").delivery, NVBANK_ANSWERED);
}

TEST(BankLink, RefusesACodeThatWouldChangeThePath) {
  WireServer server([](const WireRequest&) { return WireReply{200, "ok", "[Z]\r\n"}; });
  LinkTo link(server.Url());
  for (const char* code : {"../admin", "TX?x=1", "", "TX/Y"}) {
    const Outcome out = Transact(code, "[TXX]\r\n");
    EXPECT_EQ(out.ok, 0);
    EXPECT_EQ(out.text.substr(0, 7), "NVBL003") << code;
    EXPECT_EQ(out.delivery, NVBANK_NOT_SENT) << code;
  }
  // The refused code comes back as one argument: a separator or line break in it cannot add more.
  EXPECT_EQ(Transact("TX ;X\r\nY", "[TXX]\r\n").text, "NVBL003 ;TX; X  Y");
  EXPECT_TRUE(server.Requests().empty());
}

// A failure is its code with the detail as an argument ("CODE ;detail"), the form the message
// catalogue composes in the user's language.
TEST(BankLink, DeadServerAndDroppedConnectionAreLinkFailures) {
  const std::string target = "http://127.0.0.1:" + std::to_string(DeadPort());
  Configure(target);
  Outcome out = Login();
  EXPECT_EQ(out.ok, 0);
  EXPECT_EQ(out.text, "NVBL010 ;" + target);
  out = Transact("TX", "[TXX]\r\n");
  EXPECT_EQ(out.text.substr(0, 7), "NVBL010") << out.text;
  EXPECT_EQ(out.delivery, NVBANK_NOT_SENT) << "nothing listens: the request never left";

  DroppingServer dropping;
  Configure(dropping.Url());
  out = Transact("TX", "[TXX]\r\n");
  EXPECT_EQ(out.ok, 0);
  EXPECT_EQ(out.text.substr(0, 7), "NVBL011") << out.text;
  EXPECT_EQ(out.delivery, NVBANK_NO_ANSWER) << "the request left: the bank may have done it";
}

// A request that left on a kept-alive connection which then died, when connecting afresh fails:
// that is still a request that left, never "could not connect".
TEST(BankLink, ALostRequestStaysLostWhenReconnectingFails) {
  int port = 0;
  const int listener = BindLoopback(port);
  ::listen(listener, 4);
  std::promise<void> secondRead;
  std::thread bank([&] {
    const int client = ::accept(listener, nullptr, nullptr);
    if (!ReadWholeRequest(client)) return;
    SendAll(client, OkAnswer("[Z]\r\n"));
    if (ReadWholeRequest(client)) secondRead.set_value();
    // Nothing listens any more when the link tries again on a fresh connection.
    ::close(listener);
    ::close(client);
  });
  LinkTo link("http://127.0.0.1:" + std::to_string(port));
  ASSERT_EQ(Transact("TX", "[TXX]\r\n").ok, 1);

  const Outcome out = Transact("TX", "[TXX]\r\nA=1 ;\r\n");
  bank.join();
  EXPECT_EQ(secondRead.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(out.ok, 0);
  EXPECT_EQ(out.text.substr(0, 7), "NVBL011") << out.text;
  EXPECT_EQ(out.delivery, NVBANK_NO_ANSWER);
}

// A request that went out on a kept-alive connection and got no answer may have been booked:
// the link reports the loss and never sends it again on a fresh connection, whether or not the
// request has a body.
TEST(BankLink, NeverSendsARequestTwiceWhenTheKeptConnectionDies) {
  for (const char* request : {"[TXX]\r\nA=1 ;\r\n", ""}) {
    SocketBank bank({{OkAnswer("[Z]\r\n"), ""}});
    LinkTo link(bank.Url());
    ASSERT_EQ(Transact("TX", "[TXX]\r\n").ok, 1);

    const Outcome out = Transact("TX", request);
    EXPECT_EQ(out.ok, 0) << request;
    EXPECT_EQ(out.text.substr(0, 7), "NVBL011") << out.text;
    EXPECT_EQ(out.delivery, NVBANK_NO_ANSWER);
    EXPECT_EQ(bank.Requests(), 2) << "the lost request reached the bank again";
  }
}

// A kept-alive connection the bank closed while it lay idle is simply replaced.
TEST(BankLink, ReconnectsWhenTheBankClosedTheIdleConnection) {
  SocketBank bank({{OkAnswer("[Z]\r\nN=1 ;\r\n")}, {OkAnswer("[Z]\r\nN=2 ;\r\n")}});
  LinkTo link(bank.Url());
  ASSERT_EQ(Transact("TX", "[TXX]\r\n").text, "[Z]\r\nN=1 ;\r\n");
  bank.WaitUntilClosed(1);

  const Outcome out = Transact("TX", "[TXX]\r\n");
  EXPECT_EQ(out.ok, 1) << out.text;
  EXPECT_EQ(out.text, "[Z]\r\nN=2 ;\r\n");
  EXPECT_EQ(bank.Requests(), 2);
}

// Answers of several megabytes arrive whole, with their length announced or in chunks; an answer
// cut short is no answer.
TEST(BankLink, TakesLargeAnswersWholeAndRefusesACutOne) {
  std::string large;
  for (int i = 0; large.size() < 3'000'000; ++i) large += "[Z]\r\nN=" + std::to_string(i) + " ;\r\n";
  const std::string announced = OkAnswer(large);
  SocketBank bank({{announced, ChunkedOkAnswer(large), announced.substr(0, announced.size() / 2)}});
  LinkTo link(bank.Url());

  Outcome out = Transact("TX", "[TXX]\r\n");
  EXPECT_EQ(out.ok, 1) << out.text.substr(0, 80);
  EXPECT_TRUE(out.text == large) << "announced length: " << out.text.size() << " bytes";
  out = Transact("TX", "[TXX]\r\n");
  EXPECT_EQ(out.ok, 1) << out.text.substr(0, 80);
  EXPECT_TRUE(out.text == large) << "chunked: " << out.text.size() << " bytes";
  out = Transact("TX", "[TXX]\r\n");
  EXPECT_EQ(out.ok, 0);
  EXPECT_EQ(out.text.substr(0, 7), "NVBL011") << out.text;
}

// The answer time-out is a setting and ends the wait by itself: the bank holds its answer until
// the test lets it go, which is only after the link has given up.
TEST(BankLink, AnswerTimeOutIsASettingAndEndsTheWait) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  WireServer server([released](const WireRequest&) {
    released.wait();
    return WireReply{200, "ok", "[Z]\r\n"};
  });
  ::setenv("NVBANK_ANSWER_TIMEOUT_MS", "300", 1);
  LinkTo link(server.Url());
  ::unsetenv("NVBANK_ANSWER_TIMEOUT_MS");
  ASSERT_EQ(Login().ok, 1);

  const Outcome out = Transact("SLOW", "[SLOWX]\r\n");
  release.set_value();
  EXPECT_EQ(out.ok, 0);
  EXPECT_EQ(out.text.substr(0, 7), "NVBL011") << out.text;
  EXPECT_EQ(out.delivery, NVBANK_NO_ANSWER) << "late is not \"not received\"";
}

// A self-signed certificate for 127.0.0.1, made with the openssl tool.
struct TestCertificate {
  TestCertificate() {
    const std::string dir = std::string(KX_BINARY_DIR) + "/tests/comm/tls";
    std::filesystem::create_directories(dir);
    cert = dir + "/cert.pem";
    key = dir + "/key.pem";
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    made = std::system(command.c_str()) == 0;
  }
  std::string cert, key;
  bool made = false;
};

TEST(BankLink, HttpsVerifiesTheBanksCertificate) {
  TestCertificate tls;
  ASSERT_TRUE(tls.made) << "openssl could not make a test certificate";
  WireServer server([](const WireRequest&) { return WireReply{200, "ok", "[Z]\r\nA=1 ;\r\n"}; }, tls.cert, tls.key);

  {
    ::setenv("NVBANK_CA_FILE", "/nonexistent-ca.pem", 1);
    LinkTo link(server.Url());
    ::unsetenv("NVBANK_CA_FILE");
    const Outcome out = Login();
    EXPECT_EQ(out.ok, 0);
    EXPECT_EQ(out.text.substr(0, 7), "NVBL013") << out.text;
    const Outcome tx = Transact("TX", "[TXX]\r\n");
    EXPECT_EQ(tx.text.substr(0, 7), "NVBL013") << tx.text;
    EXPECT_EQ(tx.delivery, NVBANK_NOT_SENT) << "the handshake fails before the request goes out";
  }
  {
    LinkTo link(server.Url());  // the system's trust store does not know the test certificate
    EXPECT_EQ(Login().ok, 0);
  }
  ::setenv("NVBANK_CA_FILE", tls.cert.c_str(), 1);
  LinkTo link(server.Url());
  ::unsetenv("NVBANK_CA_FILE");
  ASSERT_EQ(Login().ok, 1);
  const Outcome tx = Transact("TX", "[TXX]\r\n");
  EXPECT_EQ(tx.ok, 1) << tx.text;
  EXPECT_EQ(tx.text, "[Z]\r\nA=1 ;\r\n");
}

// Passwords and tokens cross no network in the clear: plain http:// only to this machine,
// unless the setting allows it.
TEST(BankLink, PlainHttpOnlyToThisMachineUnlessAllowed) {
  char err[256] = {};
  for (const char* local : {"http://127.0.0.1:8470", "http://127.9.0.1:1", "http://localhost:8470", "http://[::1]:8470",
                            "http://LocalHost:8470", "http://localhost.:8470", "http://bank.localhost:8470"}) {
    EXPECT_EQ(nvbank_configure(local, err, sizeof err), 1) << local << ": " << err;
  }
  for (const char* remote : {"http://10.1.2.3:8470", "http://bank.example:8470", "http://[2001:db8::1]:8470",
                             "http://localhost.example:8470", "http://notlocalhost:8470"}) {
    EXPECT_EQ(nvbank_configure(remote, err, sizeof err), 0) << remote;
    EXPECT_EQ(std::string(err).substr(0, 7), "NVBL007") << err;
  }
  ::setenv("NVBANK_ALLOW_PLAIN_HTTP", "1", 1);
  EXPECT_EQ(nvbank_configure("http://10.1.2.3:8470", err, sizeof err), 1) << err;
  ::unsetenv("NVBANK_ALLOW_PLAIN_HTTP");
  EXPECT_EQ(nvbank_configure("https://10.1.2.3:8470", err, sizeof err), 1) << err;
  Configure("http://127.0.0.1:" + std::to_string(DeadPort()));
}

// A localhost name reaches this machine without the resolver, which may not know it (no
// /etc/hosts entry for localhost, nothing for "LOCALHOST." or names under .localhost).
TEST(BankLink, LocalhostNamesReachThisMachineWithoutTheResolver) {
  WireServer server([](const WireRequest&) { return WireReply{200, "ok", "[Z]\r\nA=1 ;\r\n"}; });
  const std::string port = server.Url().substr(server.Url().rfind(':'));
  for (const std::string host : {"LOCALHOST.", "bank.localhost", "Bank.LocalHost."}) {
    LinkTo link("http://" + host + port);
    const Outcome login = Login();
    EXPECT_EQ(login.ok, 1) << host << ": " << login.text;
  }
}

TEST(BankLink, ErrorTextIsTruncatedToTheBufferAndTargetsAreChecked) {
  char err[8];
  EXPECT_EQ(nvbank_configure("ftp://bank", err, sizeof err), 0);
  EXPECT_STREQ(err, "NVBL001");
  char* answer = reinterpret_cast<char*>(1);
  Configure("http://127.0.0.1:" + std::to_string(DeadPort()));
  EXPECT_EQ(nvbank_transact("TX", "x", &answer, err, sizeof err), 0);
  EXPECT_EQ(answer, nullptr);
}

}  // namespace
