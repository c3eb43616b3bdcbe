#pragma once
// The sandbox bank over HTTP(S): the wire protocol of docs/platform.md around one Engine.
#include <memory>
#include <string>

#include "bankhost/engine.h"

namespace httplib {
class Server;
}

namespace bankhost {

struct ServerOptions {
  std::string bind = "127.0.0.1";
  int port = 8470;          // 0: any free port
  std::string certFile;     // with keyFile: HTTPS
  std::string keyFile;
  bool admin = false;       // POST /v1/admin/fault, answered to loopback peers only
  int threads = 8;
};

class BankServer {
 public:
  BankServer(Engine& engine, ServerOptions options);
  ~BankServer();
  BankServer(const BankServer&) = delete;
  BankServer& operator=(const BankServer&) = delete;

  // Binds; false when the address is taken or the certificate cannot be loaded.
  bool Bind();
  // The bound port (after Bind).
  int Port() const { return port_; }
  // Serves until Stop; blocks.
  void Serve();
  void Stop();

 private:
  void Routes();

  Engine& engine_;
  ServerOptions options_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
};

}  // namespace bankhost
