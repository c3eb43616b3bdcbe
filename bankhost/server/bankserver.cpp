/*
 * Serves the bank engine over HTTP/1.1, plain or TLS, with one watcher thread and a pool of worker
 * threads. The watcher polls a wake-up pipe, the listener and every connection not being answered;
 * it accepts, reads and parses requests with HttpRequestReader, and queues each complete request,
 * or an early refusal, as a Job while marking the connection Busy. A worker takes the job, asks
 * the engine for the answer, writes it with a deadline, then puts the connection on `returned` and
 * writes a byte to the pipe. The watcher then readies the connection for its next request, lingers
 * on it or closes it. Only the watcher's thread changes the connection table. Bind must succeed
 * before Serve, and Stop ends Serve from another thread.
 */
#include "bankserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "gbk.h"
#include "httprequest.h"
#include "recordset.h"

namespace bankhost {
namespace {

using Clock = std::chrono::steady_clock;
// Bank answers are GBK text; Plain replies set "text/plain" instead.
constexpr const char* kContentType = "text/plain; charset=GBK";
// Size of the stack buffer of each recv or SSL_read, in Read and in Drop alike.
constexpr size_t kReadChunk = 16 * 1024;
// Bytes one connection may deliver in one round of the watcher, so that a fast sender cannot
// starve the others.
constexpr size_t kReadBudget = 256 * 1024;
constexpr int kAcceptsPerRound = 64;
// An answer given before the body was read is followed by reading and dropping what the client
// still sends, for a while, so that closing does not reset the connection before the client has
// read the answer.
constexpr int kLingerMs = 2000;
// A lingering connection that sends more than this is closed at once instead of waiting out
// kLingerMs.
constexpr size_t kLingerBytes = 16 * 1024 * 1024;

// One client connection, owned by the watcher's table and lent to exactly one worker while its
// phase is Busy.
struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  std::string peer;
  // True from accept until SSL_accept returns 1; Close skips SSL_shutdown while it holds.
  bool handshaking = false;
  // Set when TLS must write before it can go on, so the next poll round waits for POLLOUT instead
  // of POLLIN; cleared at each Read.
  bool wantWrite = false;
  // Reading is the phase of a new connection; Idle is keep-alive between requests; Busy lasts from
  // queueing until the worker hands it back (never polled, timed out or evicted); Lingering drains
  // input after an early answer.
  enum class Phase { Idle, Reading, Busy, Lingering } phase = Phase::Reading;
  size_t dropped = 0;  // bytes dropped while lingering
  // The watcher closes a connection that is not Busy once this passes; header, body, idle and
  // linger timeouts each reset it.
  Clock::time_point deadline;
  Clock::time_point opened;
  // Counted in Enqueue for Request jobs only; orders eviction.
  int requests = 0;               // complete requests read from it
  bool midRequest = false;        // bytes of a request not yet answered have been read
  std::unique_ptr<HttpRequestReader> reader;
  std::string pending;  // bytes read but not yet taken by the reader (a next request)
  // Set once the reader gets past the header, so that the body timer and CheckHeader run once per
  // request; Returned resets it.
  bool headerChecked = false;
};

// The HTTP answer a worker writes; Serialise turns it into bytes.
struct Reply {
  int status = 200;
  std::string verdict;  // X-NV-Result; empty: none
  std::string body;
  std::string contentType = kContentType;
  // The answer says "Connection: close", and the watcher closes or lingers on the connection
  // afterwards.
  bool close = false;
  bool drop = false;  // status line and headers only, then the connection is dropped
};

// Request: a whole request read, answered by Answer. NoSession: only the header read, refused by
// the engine. Refusal: the reader failed, and `refusal` is sent as it is.
struct Job {
  enum class Kind { Request, NoSession, Refusal } kind = Kind::Request;
  Connection* connection = nullptr;
  Reply refusal;
};

// Reason phrase of the status line; Refuse also uses it as the refusal's body. Statuses not listed
// get "Error".
const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// Content-Length counts the body's bytes. A drop reply announces 64 bytes but sends none and,
// since EngineReply also sets close, the connection then ends, so the client sees a cut-off answer
// instead of an error text.
std::string Serialise(const Reply& reply) {
  std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
  text += "Content-Type: " + reply.contentType + "\r\n";
  if (!reply.verdict.empty()) text += "X-NV-Result: " + reply.verdict + "\r\n";
  if (reply.drop) return text + "Content-Length: 64\r\n\r\n";
  text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  text += reply.close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  return text + reply.body;
}

// Engine answers always carry status 200; the X-NV-Result header tells a bank success ("ok") from
// a bank error ("error"), and the body is the Result's text as it is.
Reply EngineReply(const Result& result) {
  Reply reply;
  reply.drop = result.drop;
  reply.close = result.drop;
  reply.verdict = result.ok ? "ok" : "error";
  reply.body = result.text;
  return reply;
}

// Answers that do not come from the bank (health, 404, refusals) carry no verdict header.
Reply Plain(int status, const std::string& text, bool close = false) {
  Reply reply;
  reply.status = status;
  reply.body = text;
  reply.contentType = "text/plain";
  reply.close = close;
  return reply;
}

// Maps the KIND field of an admin fault request to its FaultKind; any other name gives nullopt,
// which AdminFault answers with 400.
std::optional<FaultKind> FaultKindOf(const std::string& name) {
  static const std::map<std::string, FaultKind> kinds = {{"ERROR", FaultKind::Error},
                                                         {"DELAY", FaultKind::Delay},
                                                         {"DROP", FaultKind::Drop},
                                                         {"MALFORMED", FaultKind::Malformed},
                                                         {"TRUNCATED", FaultKind::Truncated},
                                                         {"EXPIRE", FaultKind::ExpireSession},
                                                         {"DROPAFTER", FaultKind::DropAfterCommit}};
  auto it = kinds.find(name);
  if (it == kinds.end()) return std::nullopt;
  return it->second;
}

// Parses a decimal field. Empty text, more than 9 characters or any character other than digits
// and '-' gives `fallback`; 9 characters keep the value inside int. Examples: "250" gives 250,
// "12a" and "" give the fallback, "-" makes stoi throw and also gives it.
int Number(const std::string& text, int fallback) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("-0123456789") != std::string::npos) return fallback;
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return fallback;
  }
}

// The transaction code of a /v1/tx/ path: letters and digits, 1 to 16; empty otherwise.
std::string TxCode(const std::string& target) {
  static const std::string prefix = "/v1/tx/";
  // A prefix test: rfind from position 0 matches only at the start. "/v1/tx/AB12" gives "AB12";
  // "/v1/tx/AB?x=1" gives empty, since '?' is not a letter or digit.
  if (target.rfind(prefix, 0) != 0) return {};
  std::string code = target.substr(prefix.size());
  if (code.empty() || code.size() > 16) return {};
  for (char c : code) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  }
  return code;
}

// The user name and password of a log-in body (section NVLOGINX, its first record) exactly as
// sent: the record-set reader trims blanks around values, which would let " pw" log in as "pw".
// A field runs from its '=' to the " ;" that ends it; both stay empty when the body holds none.
void LoginFields(std::string_view body, std::string& user, std::string& password) {
  bool inSection = false;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The line without its leading blanks; on an all-blank line find_first_not_of gives npos,
    // clamped by min to an empty view.
    std::string_view content = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
    // Blank lines and lines starting with '#' or ';' are skipped.
    if (content.empty() || content.front() == '#' || content.front() == ';') continue;
    // Any other section header turns the section off again, so only lines below "[NVLOGINX]"
    // count.
    if (content.front() == '[') {
      while (content.ends_with(' ') || content.ends_with('\t')) content.remove_suffix(1);
      inSection = content == "[NVLOGINX]";
      continue;
    }
    if (!inSection) continue;
    // The first data line of the section is the only one read; FieldInLine gets the untrimmed
    // line, and later records are ignored.
    user = RecordSet::FieldInLine(line, "USRNAM");
    password = RecordSet::FieldInLine(line, "PASSWD");
    return;
  }
}

std::string PeerOf(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    return text;
  }
  const auto& six = reinterpret_cast<const sockaddr_in6&>(address);
  if (IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) {
    inet_ntop(AF_INET, &six.sin6_addr.s6_addr[12], text, sizeof text);
  } else {
    inet_ntop(AF_INET6, &six.sin6_addr, text, sizeof text);
  }
  return text;
}

bool IsLoopbackSockaddr(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& six = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&six)) return true;
    return IN6_IS_ADDR_V4MAPPED(&six) && six.s6_addr[12] == 127;
  }
  return false;
}

// Takes the oldest queued OpenSSL error and then empties the queue, so a later call sees no stale
// entry.
std::string SslError() {
  unsigned long code = ERR_get_error();
  char text[256] = "unknown TLS error";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

// Truncates toward zero; Watch adds one millisecond to make up for it.
int Millis(Clock::duration duration) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

}  // namespace

// Case-insensitive, one trailing dot allowed: "LocalHost." and "api.localhost" give true,
// "localhost.example" false.
bool IsLocalhostName(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  std::string lower(host);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "localhost" || lower.ends_with(".localhost");
}

// Takes a bracketed IPv6 literal such as "[::1]"; tries localhost names, then IPv4 and IPv6
// literals, then resolution.
bool IsLoopbackAddress(const std::string& address) {
  std::string host = address;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (IsLocalhostName(host)) return true;
  in_addr four{};
  if (inet_pton(AF_INET, host.c_str(), &four) == 1) return (ntohl(four.s_addr) >> 24) == 127;
  in6_addr six{};
  if (inet_pton(AF_INET6, host.c_str(), &six) == 1) {
    return IN6_IS_ADDR_LOOPBACK(&six) || (IN6_IS_ADDR_V4MAPPED(&six) && six.s6_addr[12] == 127);
  }
  // Any other name is loopback when everything it resolves to is.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A name that does not resolve counts as not loopback.
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  // Starts true only when resolution gave at least one address; one address outside loopback makes
  // it false.
  bool loopback = found != nullptr;
  for (addrinfo* at = found; at != nullptr; at = at->ai_next) loopback = loopback && IsLoopbackSockaddr(at->ai_addr);
  freeaddrinfo(found);
  return loopback;
}

// All the state behind BankServer.
struct BankServer::Impl {
  Impl(Engine* engine, ServerOptions options) : engine(engine), options(std::move(options)) {}
  ~Impl();

  bool Bind();
  bool BindFail(const std::string& text);
  void Serve();
  void Stop();

  // The watcher (one thread).
  void Watch();
  void AcceptAll();
  bool MakeRoom(const std::string& peer);
  bool Evict(const std::string* peer);
  void Read(Connection& connection);
  void TakeInput(Connection& connection);
  bool CheckHeader(Connection& connection);
  void Enqueue(Connection& connection, Job job);
  void Refuse(Connection& connection, int status);
  void Returned(Connection* connection, bool close);
  void Linger(Connection& connection);
  void Drop(Connection& connection);
  void Close(Connection& connection);
  void Wake();

  // The workers.
  void Work();
  Reply Answer(Connection& connection);
  Reply AdminFault(const Connection& connection, const std::string& body);
  bool WriteAll(Connection& connection, const std::string& data);
  bool WaitFor(Connection& connection, short events, Clock::time_point deadline);

  // Set by the constructor or Attach; Serve returns at once while it is null.
  Engine* engine;  // set before Serve
  ServerOptions options;
  // Text of the last Bind failure, read through BankServer::Error.
  std::string error;
  // The port actually bound, read back from getsockname, so port 0 in the options yields the one
  // the kernel chose.
  int port = 0;
  int listener = -1;
  // Self-pipe: workers and Stop write one byte to wake the watcher's poll; the watcher drains the
  // read end each round.
  int wake[2] = {-1, -1};
  // Null means plain HTTP; made only when a certificate or key file is given.
  SSL_CTX* tls = nullptr;

  // The watcher's own state.
  std::map<int, std::unique_ptr<Connection>> connections;
  // Open connections of each peer text; Close erases an entry when it reaches zero.
  std::map<std::string, int> perPeer;

  // Shared between the watcher and the workers.
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Job> queue;
  std::vector<std::pair<Connection*, bool>> returned;  // connection, close it
  bool finishing = false;                              // workers: answer what is queued, then end
  // Set by Stop from any thread; the watcher checks it every round.
  std::atomic<bool> stopping{false};
  std::atomic<int> connectionCount{0};
  // Workers answering at this moment, reported by Stats.
  std::atomic<int> busy{0};
  std::atomic<bool> serving{false};
  // Connections closed by Evict since start.
  std::atomic<std::uint64_t> evicted{0};
};

// Frees what Bind made; the connections themselves are closed at the end of Serve.
BankServer::Impl::~Impl() {
  if (listener >= 0) ::close(listener);
  for (int fd : wake) {
    if (fd >= 0) ::close(fd);
  }
  if (tls != nullptr) SSL_CTX_free(tls);
}

// Records the error and closes a listener already opened, so Serve refuses to run.
bool BankServer::Impl::BindFail(const std::string& text) {
  error = text;
  if (listener >= 0) ::close(listener);
  listener = -1;
  return false;
}

bool BankServer::Impl::Bind() {
  // Either file given means TLS; both must then load and match, or Bind fails.
  const bool secure = !options.certFile.empty() || !options.keyFile.empty();
  // Plain HTTP on an address that is not loopback needs plainHttp to be set explicitly.
  if (!secure && !options.plainHttp && !IsLoopbackAddress(options.bind)) {
    return BindFail("refusing plain HTTP on " + options.bind +
                    ", which is not a loopback address: give --cert and --key, or --plain-http");
  }
  // A peer that goes away while an answer is written must not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  if (secure) {
    tls = SSL_CTX_new(TLS_server_method());
    if (tls == nullptr) return BindFail("cannot set up TLS: " + SslError());
    // TLS 1.0 and 1.1 are refused.
    SSL_CTX_set_min_proto_version(tls, TLS1_2_VERSION);
    // Partial writes let WriteAll go on from its offset; the moving buffer lets a retried
    // SSL_write pass the remaining data from another address.
    SSL_CTX_set_mode(tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(tls, options.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(tls) != 1) {
      return BindFail("cannot load the certificate or key: " + SslError());
    }
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string host = options.bind;
  // Brackets of an IPv6 literal such as "[::1]" are stripped before resolving.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // A localhost name is this machine's loopback address, whatever the resolver says of it.
  if (IsLocalhostName(host)) host = "127.0.0.1";
  int rc = getaddrinfo(host.c_str(), std::to_string(options.port).c_str(), &hints, &found);
  if (rc != 0 || found == nullptr) return BindFail("cannot resolve " + options.bind + ": " + gai_strerror(rc));
  std::string lastError = "no address";
  // Tries each resolved address until one binds and listens; lastError keeps the errno text of the
  // last failure.
  for (addrinfo* at = found; at != nullptr && listener < 0; at = at->ai_next) {
    int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Backlog of 128 pending connections.
    if (::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
      listener = fd;
    } else {
      lastError = std::strerror(errno);
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listener < 0)
    return BindFail("cannot listen on " + options.bind + ":" + std::to_string(options.port) + ": " + lastError);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
  // The family decides which layout holds the port.
  port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(bound).sin_port
                                          : reinterpret_cast<sockaddr_in6&>(bound).sin6_port);
  // Non-blocking ends, so Wake never blocks on a full pipe and draining stops once it is empty.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return BindFail("cannot make the wake-up pipe");
  return true;
}

// A failed or short write is ignored: a full pipe already holds bytes that will wake poll.
void BankServer::Impl::Wake() {
  char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(wake[1], &byte, 1);
}

// Only flags and wakes; Serve does the closing on its own thread. Before Bind there is no pipe,
// and the flag alone makes a later Serve return at once.
void BankServer::Impl::Stop() {
  stopping = true;
  if (wake[1] >= 0) Wake();
}

// Blocks until stopped.
void BankServer::Impl::Serve() {
  if (listener < 0 || stopping || engine == nullptr) return;
  serving = true;
  std::vector<std::thread> workers;
  // At least one worker, even when threads is zero or negative.
  for (int i = 0; i < std::max(1, options.threads); ++i) workers.emplace_back([this] { Work(); });
  Watch();
  // Stopping: no new connections; what is queued or being answered still gets its answer.
  ::close(listener);
  listener = -1;
  {
    std::lock_guard lock(mutex);
    finishing = true;
  }
  ready.notify_all();
  for (std::thread& worker : workers) worker.join();
  // Connections handed back after the watcher stopped are closed by the next line with all the
  // others.
  returned.clear();
  while (!connections.empty()) Close(*connections.begin()->second);
  serving = false;
}

// Each round rebuilds the poll list: index 0 is the wake pipe, 1 the listener, then one entry per
// connection not Busy, in the same order as `watched`.
void BankServer::Impl::Watch() {
  std::vector<pollfd> fds;
  std::vector<Connection*> watched;
  while (!stopping) {
    fds.clear();
    watched.clear();
    fds.push_back({wake[0], POLLIN, 0});
    fds.push_back({listener, POLLIN, 0});
    // Poll waits at most one second, less when a deadline is nearer.
    Clock::time_point next = Clock::now() + std::chrono::seconds(1);
    for (auto& [fd, connection] : connections) {
      // A Busy connection's socket belongs to its worker.
      if (connection->phase == Connection::Phase::Busy) continue;
      fds.push_back({fd, static_cast<short>(connection->wantWrite ? POLLOUT : POLLIN), 0});
      watched.push_back(connection.get());
      next = std::min(next, connection->deadline);
    }
    // Adds a millisecond so that poll wakes at or after the deadline: 0.4 ms left truncates to 0
    // and becomes 1.
    int timeout = std::max(0, Millis(next - Clock::now()) + 1);
    // After EINTR every revents is still zero, so the round only checks its timers.
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      char drain[64];
      while (::read(wake[0], drain, sizeof drain) > 0) {
      }
      std::vector<std::pair<Connection*, bool>> back;
      {
        std::lock_guard lock(mutex);
        // Swapped under the lock, but Returned runs without it, since it may call Enqueue, which
        // takes the mutex.
        back.swap(returned);
      }
      for (auto [connection, close] : back) Returned(connection, close);
    }
    if (stopping) break;
    for (size_t i = 0; i < watched.size(); ++i) {
      // A connection closed earlier in this round (evicted) is no longer in the table.
      if (fds[i + 2].revents == 0 || connections.count(fds[i + 2].fd) == 0) continue;
      // Guards against another connection now using the same descriptor.
      if (connections.at(fds[i + 2].fd).get() != watched[i]) continue;
      Read(*watched[i]);
    }
    // Accepted connections join the poll list next round.
    if (fds[1].revents != 0) AcceptAll();
    Clock::time_point now = Clock::now();
    std::vector<Connection*> late;
    // A Busy connection is exempt, since a worker holds it.
    for (auto& [fd, connection] : connections) {
      if (connection->phase != Connection::Phase::Busy && connection->deadline <= now) late.push_back(connection.get());
    }
    for (Connection* connection : late) Close(*connection);
  }
}

void BankServer::Impl::AcceptAll() {
  // A bounded number a round: connections churned as fast as they are accepted must not keep
  // the watcher from reading the requests of those already open.
  for (int accepted = 0; accepted < kAcceptsPerRound; ++accepted) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The listener is non-blocking, so this stops at EAGAIN once the backlog is empty, and on any
    // other error.
    if (fd < 0) return;
    std::string peer = PeerOf(address);
    // Without room a plain client gets a best-effort 503, sent without waiting; a TLS client is
    // just closed, having no handshake yet.
    if (!MakeRoom(peer)) {
      if (tls == nullptr) {
        std::string busyText = Serialise(Plain(503, "busy", true));
        [[maybe_unused]] ssize_t sent = ::send(fd, busyText.data(), busyText.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      ::close(fd);
      continue;
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->peer = peer;
    connection->opened = Clock::now();
    // The header timer starts at accept, so it covers the TLS handshake too.
    connection->deadline = connection->opened + std::chrono::milliseconds(options.headerTimeoutMs);
    connection->reader = std::make_unique<HttpRequestReader>(options.maxBody);
    if (tls != nullptr) {
      connection->ssl = SSL_new(tls);
      SSL_set_fd(connection->ssl, fd);
      SSL_set_accept_state(connection->ssl);
      connection->handshaking = true;
    }
    ++perPeer[peer];
    connections[fd] = std::move(connection);
    ++connectionCount;
  }
}

// False when nothing could be evicted, and the new connection is then refused. With maxPerPeer 4,
// a peer holding 4 loses one of its own even when the table has room; when the table is full, a
// peer holding 2 makes anyone's connection go.
bool BankServer::Impl::MakeRoom(const std::string& peer) {
  // A peer at its cap gives up one of its own connections; only a peer below it takes a place
  // from the others when the table is full.
  auto count = perPeer.find(peer);
  if (count != perPeer.end() && count->second >= options.maxPerPeer) return Evict(&peer);
  if (static_cast<int>(connections.size()) >= options.maxConnections) return Evict(nullptr);
  return true;
}

namespace {

// Which connection goes first when room is needed (lower first); nullopt: never. A connection
// being answered, or holding part of a request, is never closed; one that has not sent a whole
// request goes before one kept alive after its answers.
std::optional<int> EvictionRank(const Connection& c) {
  if (c.phase == Connection::Phase::Lingering) return 0;  // answered, and closing anyway
  if (c.phase == Connection::Phase::Busy || c.midRequest) return std::nullopt;
  return c.requests == 0 ? 1 : 2;
}

}  // namespace

// Closes one connection (of `peer`, or of anyone) to make room: the lowest rank; within it the
// one that was served the fewest requests, then the one closest to its deadline (the oldest
// silent one, the longest idle).
bool BankServer::Impl::Evict(const std::string* peer) {
  // Keys compare as tuples: rank, then requests served, then deadline. Of two rank-1 connections
  // with no requests and deadlines 3 s and 8 s away, the 3 s one goes.
  Connection* victim = nullptr;
  std::tuple<int, int, Clock::time_point> victimKey;
  for (auto& [fd, connection] : connections) {
    Connection* c = connection.get();
    if (peer != nullptr && c->peer != *peer) continue;
    std::optional<int> rank = EvictionRank(*c);
    if (!rank) continue;
    std::tuple<int, int, Clock::time_point> key{*rank, c->requests, c->deadline};
    if (victim == nullptr || key < victimKey) {
      victim = c;
      victimKey = key;
    }
  }
  // Every candidate is Busy or holds part of a request: nobody is closed.
  if (victim == nullptr) return false;
  Close(*victim);
  ++evicted;
  return true;
}

// Erases the entry and so destroys the Connection; callers must not touch it afterwards.
void BankServer::Impl::Close(Connection& connection) {
  int fd = connection.fd;
  if (connection.ssl != nullptr) {
    // After the handshake, SSL_shutdown sends close_notify without waiting for the peer's.
    if (!connection.handshaking) SSL_shutdown(connection.ssl);
    SSL_free(connection.ssl);
    ERR_clear_error();
  }
  ::close(fd);
  auto count = perPeer.find(connection.peer);
  if (count != perPeer.end() && --count->second <= 0) perPeer.erase(count);
  connections.erase(fd);
  --connectionCount;
}

void BankServer::Impl::Read(Connection& connection) {
  // Cleared here and set again if TLS still needs to write.
  connection.wantWrite = false;
  // A lingering connection's input is only discarded.
  if (connection.phase == Connection::Phase::Lingering) {
    Drop(connection);
    return;
  }
  if (connection.handshaking) {
    // The handshake advances over as many rounds as the non-blocking socket needs.
    int rc = SSL_accept(connection.ssl);
    if (rc != 1) {
      int reason = SSL_get_error(connection.ssl, rc);
      ERR_clear_error();
      if (reason == SSL_ERROR_WANT_READ) return;
      if (reason == SSL_ERROR_WANT_WRITE) {
        connection.wantWrite = true;
        return;
      }
      Close(connection);
      return;
    }
    connection.handshaking = false;
  }
  char buffer[kReadChunk];
  size_t budget = kReadBudget;
  // Stops after about 256 KiB, or once a complete request made the connection Busy; bytes past
  // that request wait in `pending`.
  while (budget > 0 && connection.phase != Connection::Phase::Busy) {
    ssize_t got = 0;
    if (connection.ssl != nullptr) {
      int rc = SSL_read(connection.ssl, buffer, sizeof buffer);
      if (rc <= 0) {
        int reason = SSL_get_error(connection.ssl, rc);
        ERR_clear_error();
        if (reason == SSL_ERROR_WANT_READ) return;
        if (reason == SSL_ERROR_WANT_WRITE) {
          connection.wantWrite = true;
          return;
        }
        Close(connection);
        return;
      }
      got = rc;
    } else {
      got = ::recv(connection.fd, buffer, sizeof buffer, 0);
      // recv giving 0 means the peer closed.
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      if (got <= 0) {
        Close(connection);
        return;
      }
    }
    budget -= std::min(budget, static_cast<size_t>(got));
    // Any bytes read shield the connection from eviction until it is answered.
    connection.midRequest = true;
    // The first bytes after keep-alive restart the header timer.
    if (connection.phase == Connection::Phase::Idle) {
      connection.phase = Connection::Phase::Reading;
      connection.deadline = Clock::now() + std::chrono::milliseconds(options.headerTimeoutMs);
    }
    connection.pending.append(buffer, static_cast<size_t>(got));
    int fd = connection.fd;
    TakeInput(connection);
    if (connections.count(fd) == 0) return;  // closed while taking the input
  }
}

// Feeds `pending` to the reader until it stops taking bytes, fails or completes; bytes beyond one
// request stay in `pending` for the next.
void BankServer::Impl::TakeInput(Connection& connection) {
  HttpRequestReader& reader = *connection.reader;
  while (connection.phase != Connection::Phase::Busy) {
    size_t used = reader.Feed(connection.pending);
    connection.pending.erase(0, used);
    HttpRequestReader::State state = reader.GetState();
    if (state == HttpRequestReader::State::Failed) {
      Refuse(connection, reader.FailStatus());
      return;
    }
    // The first time the reader leaves the header, the body timer replaces the header timer and
    // CheckHeader may answer at once.
    if (state != HttpRequestReader::State::Header && !connection.headerChecked) {
      connection.headerChecked = true;
      connection.deadline = Clock::now() + std::chrono::milliseconds(options.bodyTimeoutMs);
      if (!CheckHeader(connection)) return;
    }
    if (state == HttpRequestReader::State::Complete) {
      Enqueue(connection, Job{Job::Kind::Request, &connection, {}});
      return;
    }
    // Stops when the reader took nothing or nothing is left.
    if (used == 0 || connection.pending.empty()) return;
  }
}

// Decides on a request from its header alone: a transaction without a live session is answered
// at once, its body never read.
bool BankServer::Impl::CheckHeader(Connection& connection) {
  const HttpRequestReader& reader = *connection.reader;
  if (reader.Method() == "POST" && !TxCode(reader.Target()).empty() &&
      !engine->HasSession(reader.Header("x-nv-session"))) {
    Enqueue(connection, Job{Job::Kind::NoSession, &connection, {}});
    return false;
  }
  // Sent only while a body is still to come and the client waits for leave; written directly by
  // the watcher, without waiting.
  if (reader.GetState() == HttpRequestReader::State::Body && reader.Header("expect") == "100-continue") {
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    if (connection.ssl != nullptr) {
      SSL_write(connection.ssl, kContinue.data(), static_cast<int>(kContinue.size()));
      ERR_clear_error();
    } else {
      [[maybe_unused]] ssize_t sent = ::send(connection.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
    }
  }
  return true;
}

void BankServer::Impl::Refuse(Connection& connection, int status) {
  const HttpRequestReader& reader = *connection.reader;
  Reply reply = Plain(status, Reason(status), true);
  // A bank request over the size limit gets the bank's own refusal, which the link shows.
  bool bankRoute = reader.Target() == "/v1/login" || !TxCode(reader.Target()).empty();
  if (status == 413 && bankRoute) {
    reply.status = 200;
    reply.verdict = "error";
    reply.contentType = kContentType;
    reply.body = "NTER003 " + Gbk("请求过长");
  }
  // The refusal closes, so Returned lingers on a plain connection whose body is unread.
  Enqueue(connection, Job{Job::Kind::Refusal, &connection, reply});
}

// Busy before queueing, so the watcher stops polling the connection and a worker may take it at
// once.
void BankServer::Impl::Enqueue(Connection& connection, Job job) {
  connection.phase = Connection::Phase::Busy;
  if (job.kind == Job::Kind::Request) ++connection.requests;
  {
    std::lock_guard lock(mutex);
    // queueLimit caps the jobs waiting for a worker.
    if (static_cast<int>(queue.size()) < options.queueLimit) {
      queue.push_back(std::move(job));
      ready.notify_one();
      return;
    }
  }
  // The queue is full: a short answer without waiting, then the connection goes.
  std::string busyText = Serialise(Plain(503, "busy", true));
  if (connection.ssl != nullptr) {
    SSL_write(connection.ssl, busyText.data(), static_cast<int>(busyText.size()));
    ERR_clear_error();
  } else {
    [[maybe_unused]] ssize_t sent =
        ::send(connection.fd, busyText.data(), busyText.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  // The job never reached the queue, so the watcher closes the connection itself.
  Close(connection);
}

// Runs on the watcher for each connection a worker handed back; `close` is true when the answer
// said so or could not be written.
void BankServer::Impl::Returned(Connection* connection, bool close) {
  bool unread = connection->reader->GetState() != HttpRequestReader::State::Complete;
  // Lingering is only for plain connections; TLS ones with an unread body are closed directly.
  if (close && unread && connection->ssl == nullptr && !stopping) {
    Linger(*connection);
    return;
  }
  if (close || stopping) {
    Close(*connection);
    return;
  }
  // A fresh reader for the next request on a kept-alive connection.
  connection->reader = std::make_unique<HttpRequestReader>(options.maxBody);
  connection->headerChecked = false;
  connection->phase = Connection::Phase::Idle;
  // Bytes already pipelined mean a request is under way.
  connection->midRequest = !connection->pending.empty();
  connection->deadline = Clock::now() + std::chrono::milliseconds(options.idleTimeoutMs);
  int fd = connection->fd;
  if (!connection->pending.empty()) {
    // The client sent its next request before this answer: it is read now.
    connection->phase = Connection::Phase::Reading;
    connection->deadline = Clock::now() + std::chrono::milliseconds(options.headerTimeoutMs);
    TakeInput(*connection);
    if (connections.count(fd) == 0) return;
  }
  // TLS may hold decrypted bytes that poll cannot see.
  if (connection->ssl != nullptr && connection->phase != Connection::Phase::Busy && SSL_pending(connection->ssl) > 0) {
    Read(*connection);
  }
}

void BankServer::Impl::Linger(Connection& connection) {
  ::shutdown(connection.fd, SHUT_WR);
  connection.phase = Connection::Phase::Lingering;
  connection.pending.clear();
  connection.deadline = Clock::now() + std::chrono::milliseconds(kLingerMs);
  Drop(connection);
}

// Reads until the socket would block; closes on end of stream, on an error, or beyond
// kLingerBytes.
void BankServer::Impl::Drop(Connection& connection) {
  char buffer[kReadChunk];
  for (;;) {
    ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    connection.dropped += got > 0 ? static_cast<size_t>(got) : 0;
    if (got <= 0 || connection.dropped > kLingerBytes) {
      Close(connection);
      return;
    }
  }
}

void BankServer::Impl::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex);
      ready.wait(lock, [this] { return !queue.empty() || finishing; });
      // A worker ends only when finishing is set and the queue is empty, so queued jobs are still
      // answered while stopping.
      if (queue.empty()) return;
      job = std::move(queue.front());
      queue.pop_front();
      ++busy;
    }
    // The watcher never closes a Busy connection, so the pointer stays valid until it is handed
    // back.
    Connection& connection = *job.connection;
    Reply reply;
    if (job.kind == Job::Kind::Refusal) {
      reply = job.refusal;
    } else if (job.kind == Job::Kind::NoSession) {
      // The engine answers and journals the refusal; the body was never read.
      const HttpRequestReader& reader = *connection.reader;
      reply = EngineReply(engine->Transact(reader.Header("x-nv-session"), TxCode(reader.Target()), {}));
      reply.close = true;
    } else {
      reply = Answer(connection);
    }
    // WantsClose of the reader forces a close after this answer.
    if (connection.reader->WantsClose()) reply.close = true;
    bool written = WriteAll(connection, Serialise(reply));
    {
      std::lock_guard lock(mutex);
      // Handing the connection back under the lock returns it to the watcher; the worker must not
      // touch it after this.
      returned.emplace_back(&connection, reply.close || !written);
      --busy;
    }
    Wake();
  }
}

// Routes: GET /v1/health; any other method 404; then POST log-in, log-out, a transaction, the
// admin fault when enabled, otherwise 404.
Reply BankServer::Impl::Answer(Connection& connection) {
  const HttpRequestReader& reader = *connection.reader;
  const std::string& target = reader.Target();
  if (reader.Method() == "GET" && target == "/v1/health") return Plain(200, "ok");
  if (reader.Method() != "POST") return Plain(404, "not found");
  if (target == "/v1/login") {
    std::string user;
    std::string password;
    // LoginFields keeps the values exactly as sent, with no trimming.
    LoginFields(reader.Body(), user, password);
    // The peer address keys the engine's log-in back-off.
    return EngineReply(engine->Login(user, password, connection.peer));
  }
  if (target == "/v1/logout") return EngineReply(engine->Logout(reader.Header("x-nv-session")));
  std::string code = TxCode(target);
  if (!code.empty()) return EngineReply(engine->Transact(reader.Header("x-nv-session"), code, reader.Body()));
  // With admin off the fault path answers like an unknown path.
  if (target == "/v1/admin/fault" && options.admin) return AdminFault(connection, reader.Body());
  return Plain(404, "not found");
}

// Loopback peers only. The body's FAULT section, first record, gives KIND, CODE, TEXT, DELAY and
// TIMES; KIND=CLEAR clears all faults. KIND=DELAY, CODE=*, DELAY=1500, TIMES=2 makes the next two
// exchanges of every code wait 1.5 s; without TIMES the fault lasts until cleared.
Reply BankServer::Impl::AdminFault(const Connection& connection, const std::string& body) {
  if (!IsLoopbackAddress(connection.peer)) return Plain(403, "forbidden");
  RecordSet set;
  if (!set.Parse(body) || set.Section("FAULT").empty()) return Plain(400, "bad request");
  const Record& fault = set.Section("FAULT").front();
  if (FieldOf(fault, "KIND") == "CLEAR") {
    engine->ClearFaults();
    return Plain(200, "cleared");
  }
  std::optional<FaultKind> kind = FaultKindOf(FieldOf(fault, "KIND"));
  if (!kind || FieldOf(fault, "CODE").empty()) return Plain(400, "bad request");
  engine->InjectFault({FieldOf(fault, "CODE"), *kind, FieldOf(fault, "TEXT"), Number(FieldOf(fault, "DELAY"), 0),
                      Number(FieldOf(fault, "TIMES"), -1)});
  return Plain(200, "injected");
}

// False when the deadline has passed, poll times out, or the socket reports an error or is
// invalid.
bool BankServer::Impl::WaitFor(Connection& connection, short events, Clock::time_point deadline) {
  int left = Millis(deadline - Clock::now());
  if (left <= 0) return false;
  pollfd one{connection.fd, events, 0};
  return ::poll(&one, 1, left) > 0 && (one.revents & (POLLERR | POLLNVAL)) == 0;
}

// Blocks the worker for at most writeTimeoutMs over the whole answer, not per chunk.
bool BankServer::Impl::WriteAll(Connection& connection, const std::string& data) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.writeTimeoutMs);
  size_t offset = 0;
  while (offset < data.size()) {
    if (connection.ssl != nullptr) {
      int rc = SSL_write(connection.ssl, data.data() + offset,
                         static_cast<int>(std::min<size_t>(data.size() - offset, 1 << 30)));
      if (rc > 0) {
        offset += static_cast<size_t>(rc);
        continue;
      }
      int reason = SSL_get_error(connection.ssl, rc);
      ERR_clear_error();
      if (reason == SSL_ERROR_WANT_WRITE && WaitFor(connection, POLLOUT, deadline)) continue;
      // TLS may need to read before it can write again; the worker then waits for input.
      if (reason == SSL_ERROR_WANT_READ && WaitFor(connection, POLLIN, deadline)) continue;
      return false;
    }
    ssize_t sent = ::send(connection.fd, data.data() + offset, data.size() - offset, MSG_NOSIGNAL);
    if (sent > 0) {
      offset += static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(connection, POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

BankServer::BankServer(Engine& engine, ServerOptions options)
    : impl_(std::make_unique<Impl>(&engine, std::move(options))) {}

// An engine must be given through Attach before Serve.
BankServer::BankServer(ServerOptions options) : impl_(std::make_unique<Impl>(nullptr, std::move(options))) {}

void BankServer::Attach(Engine& engine) { impl_->engine = &engine; }

// Stop only asks Serve to end; it does not wait for it.
BankServer::~BankServer() { Stop(); }

bool BankServer::Bind() { return impl_->Bind(); }
const std::string& BankServer::Error() const { return impl_->error; }
int BankServer::Port() const { return impl_->port; }
void BankServer::Serve() { impl_->Serve(); }
void BankServer::Stop() { impl_->Stop(); }

// The atomic counters are read without the lock and the queue size under it, so the figures are a
// snapshot that need not agree with one another.
ServerStats BankServer::Stats() const {
  ServerStats stats;
  stats.connections = impl_->connectionCount;
  stats.busy = impl_->busy;
  stats.evicted = impl_->evicted;
  std::lock_guard lock(impl_->mutex);
  stats.queued = static_cast<int>(impl_->queue.size());
  return stats;
}

}  // namespace bankhost
