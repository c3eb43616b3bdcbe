// The sandbox bank over HTTP(S): the wire protocol, faults that only a connection can show,
// the admin endpoint, and the nelvar-bankd process (signals, journal command).
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "bankfixture.h"
#include "bankserver.h"

namespace bankhost::test {
namespace {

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
    auto res = client_->Post("/v1/login", "[NVLOGINX]\r\nPASSWD=demo ;USRNAM=" + user + " ;\r\n",
                             "text/plain; charset=GBK");
    EXPECT_TRUE(res);
    return FieldOf(Parsed(res->body).Section("NVLOGINZ").at(0), "SESSID");
  }
  httplib::Result Tx(const std::string& session, const std::string& code, const std::string& body) {
    return client_->Post(("/v1/tx/" + code).c_str(), {{"X-NV-Session", session}}, body, "text/plain; charset=GBK");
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
  std::filesystem::remove(db);
  std::filesystem::remove(db + "-wal");
  std::filesystem::remove(db + "-shm");
}

}  // namespace
}  // namespace bankhost::test
