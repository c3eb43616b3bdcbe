#pragma once
// Loopback ports for tests: one to listen on, and one that nothing listens on (connecting to it is
// refused at once; it is bound and released, so no other socket holds it when the test connects).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP socket bound to a free loopback port, which `port` receives; the caller listens on it or
// closes it.
inline int BindLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

inline int DeadPort() {
  int port = 0;
  ::close(BindLoopback(port));
  return port;
}
