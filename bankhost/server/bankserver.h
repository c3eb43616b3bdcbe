#pragma once
// The sandbox bank over HTTP(S): the wire protocol of docs/platform.md around one Engine.
//
// One thread watches every connection (poll) and reads requests without blocking: a slow or
// idle client costs a socket, never a worker. Complete requests go to a bounded queue served by
// the worker threads, which call the engine and write the answers. Limits: a deadline for the
// whole request header (the TLS handshake included) and one for the body, a body limit checked
// before the body is read (chunked bodies too), a cap on connections in all and per peer (room
// is made by closing a connection that has not sent a whole request, before one kept alive after
// its answers, never one in the middle of a request or an answer), and a queue that answers 503
// when full. A transaction without a live session is answered before its body is
// read, and its body is never read into the journal.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bankhost/engine.h"

namespace bankhost {

struct ServerOptions {
  std::string bind = "127.0.0.1";
  int port = 8470;       // 0: any free port
  std::string certFile;  // with keyFile: HTTPS
  std::string keyFile;
  bool admin = false;      // POST /v1/admin/fault, answered to loopback peers only
  bool plainHttp = false;  // allows plain HTTP on an address other than loopback
  int threads = 8;         // workers calling the engine
  int queueLimit = 64;     // complete requests waiting for a worker; beyond: 503
  int maxConnections = 512;
  int maxPerPeer = 32;
  int headerTimeoutMs = 10000;  // from the connection (or the first byte of a next request) to the end of the header
  int bodyTimeoutMs = 60000;    // from the end of the header to the end of the body
  int idleTimeoutMs = 5000;     // a kept-alive connection without a request
  int writeTimeoutMs = 30000;   // for writing one answer
  size_t maxBody = 4 * 1024 * 1024;
};

// What the server holds at one moment (tests wait on these).
struct ServerStats {
  int connections = 0;
  int busy = 0;    // requests a worker is answering
  int queued = 0;  // complete requests waiting for a worker
  std::uint64_t evicted = 0;  // connections closed to make room for new ones, since the start
};

class BankServer {
 public:
  BankServer(Engine& engine, ServerOptions options);
  // A server bound before its engine exists (so that a refused address leaves no store behind);
  // Attach gives it the engine before Serve.
  explicit BankServer(ServerOptions options);
  void Attach(Engine& engine);
  ~BankServer();
  BankServer(const BankServer&) = delete;
  BankServer& operator=(const BankServer&) = delete;

  // Binds; false with Error() set when the address is taken, refused (plain HTTP on an address
  // other than loopback without plainHttp) or the certificate cannot be loaded.
  bool Bind();
  const std::string& Error() const;
  // The bound port (after Bind).
  int Port() const;
  // Serves until Stop; blocks (returns at once without an engine). Requests already read are
  // answered before it returns.
  void Serve();
  void Stop();
  ServerStats Stats() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// True for "localhost" and names under ".localhost" (any case, a final dot allowed): they name
// this machine by definition and are never looked up.
bool IsLocalhostName(std::string_view host);
// True for an address of the loopback network (127.0.0.0/8, ::1), a localhost name, or another
// name that resolves to loopback addresses only.
bool IsLoopbackAddress(const std::string& address);

}  // namespace bankhost
