// nelvar-bankd: the sandbox bank host for development, tests, demos and training.
#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "bankserver.h"

namespace {

// Printed for --help and -h; several defaults it names are set in main or in ServerOptions, so a
// change there needs the text changed too.
const char* kHelp = R"(nelvar-bankd - the Nelvar sandbox bank host (for development, tests, demos and
training only; not a bank).

Usage:
  nelvar-bankd [options]              serve the bank's transactions over HTTP(S)
  nelvar-bankd journal --db FILE [--limit N]
                                      print the journal of every exchange (no passwords,
                                      no session tokens)
  nelvar-bankd --help                 this text

Options:
  --port N             TCP port (default 8470; 0 picks a free port, printed at start)
  --bind ADDR          listening address (default 127.0.0.1); an address other than
                       loopback needs --cert/--key, or --plain-http
  --plain-http         allow plain HTTP on an address other than loopback
  --db FILE            SQLite store (default nelvar-bank.db); created and seeded when missing
  --seed demo|large|none
                       seed of a new store: the demo customer, the demo customer plus
                       100,000 invoices for benchmarks, or nothing (default demo)
  --seed-password PW   password of every seeded user (default "demo"; sandbox only)
  --seed-password-file FILE
                       the same, read from the first line of FILE (not shown by ps)
  --page-size N        records per answer page before continuation (default 500)
  --kdf-iterations N   PBKDF2 iterations for passwords hashed by this run (default 200000)
  --session-minutes N  idle lifetime of a session (default 30)
  --cert FILE --key FILE
                       serve HTTPS with this PEM certificate and private key
  --admin              enable POST /v1/admin/fault (fault injection), loopback peers only
  --threads N          worker threads (default 8)
  --session-rate N     requests a session may send per second (default 10, bursts of 60 s
                       worth); beyond it a request is refused NTER019; 0: no limit
  --session-kib N      KiB of requests a session may send per second (default 512, bursts of
                       64 s worth); beyond it a request is refused NTER020; 0: no limit
  --journal-days N     journal rows older than N days are deleted (default 90; 0 keeps all)

Seeded users (customer 0755001234): operator (submits), approver (decides), both,
viewer (no factoring rights), expired (its session expires at once); rival belongs
to customer 0210005678.

Wire protocol: POST /v1/login, POST /v1/logout, POST /v1/tx/<CODE>, GET /v1/health;
see docs/bankhost.md and docs/platform.md. SIGTERM or SIGINT stops the server cleanly.
)";

// std::stoi skips leading blanks and accepts a sign, but a trailing character as in "8x" fails the
// check, and out-of-range or non-numeric text throws and is caught as false.
bool TakeInt(const std::string& text, int& out) {
  try {
    size_t used = 0;
    out = std::stoi(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// A journal text as the terminal may show it: GBK characters and printable ASCII as they are,
// line breaks kept, every other byte as \xNN.
std::string Shown(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // A GBK pair is a lead byte 0x81–0xFE followed by a trail byte 0x40–0xFE other than 0x7F; a
    // lead byte at the very end has no trail and is escaped.
    bool pair = c >= 0x81 && c <= 0xFE && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x40 &&
                static_cast<unsigned char>(text[i + 1]) != 0x7F && static_cast<unsigned char>(text[i + 1]) != 0xFF;
    if (pair) {
      out.append(text, i, 2);
      ++i;
    } else if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t') {
      out += static_cast<char>(c);
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else {
      // Every other byte becomes four characters, high nibble first; e.g. 0x1B prints as \x1B.
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// Only the first line is kept, without a final CR, so a file saved with CRLF gives the same
// password; false only when the file cannot be opened.
bool ReadSecretFile(const std::string& path, std::string& secret) {
  std::ifstream file(path);
  if (!file) return false;
  std::getline(file, secret);
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  return true;
}

int Journal(int argc, char** argv) {
  std::string db;
  int limit = 1000;
  // Starts at 2 to skip the program name and the "journal" word.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--db" && i + 1 < argc) {
      db = argv[++i];
    } else if (arg == "--limit" && i + 1 < argc && TakeInt(argv[i + 1], limit)) {
      ++i;
    } else {
      std::cerr << "nelvar-bankd journal: unknown argument " << arg << "\n";
      // Usage errors exit with 2; a journal that cannot be read exits with 1 below.
      return 2;
    }
  }
  if (db.empty()) {
    std::cerr << "nelvar-bankd journal: --db FILE is required\n";
    return 2;
  }
  try {
    // Each entry prints a line with id, time, code, user and outcome, then its request and answer,
    // all passed through Shown.
    for (const auto& entry : bankhost::Engine::ReadJournal(db, limit)) {
      std::cout << "#" << entry.id << " " << entry.time << " " << Shown(entry.code) << " user=" << Shown(entry.user)
                << (entry.ok ? " ok" : " error") << "\n--- request\n"
                << Shown(entry.request) << "\n--- answer\n"
                << Shown(entry.answer) << "\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "nelvar-bankd journal: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "journal") == 0) return Journal(argc, argv);
  bankhost::EngineOptions engine;
  engine.dbPath = "nelvar-bank.db";
  // Each session's budget: 10 requests a second (a burst of 600, enough for the 200 continuation
  // pages of the largest query), 512 KiB of requests a second (a burst of 32 MiB).
  int sessionRate = 10;
  int sessionKib = 512;
  bankhost::ServerOptions server;
  // The two flags continue past the ++i at the bottom; every other accepted option consumes the
  // next argument as its value.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    std::string value = hasValue ? argv[i + 1] : "";
    int number = 0;
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (arg == "--admin") {
      server.admin = true;
      continue;
    } else if (arg == "--plain-http") {
      server.plainHttp = true;
      continue;
    } else if (!hasValue) {
      std::cerr << "nelvar-bankd: " << arg << " needs a value (see --help)\n";
      return 2;
    } else if (arg == "--port" && TakeInt(value, number)) {
      server.port = number;
    } else if (arg == "--bind") {
      server.bind = value;
    } else if (arg == "--db") {
      engine.dbPath = value;
    } else if (arg == "--seed" && (value == "demo" || value == "large" || value == "none")) {
      engine.seed = value;
    } else if (arg == "--seed-password") {
      engine.seedPassword = value;
    } else if (arg == "--seed-password-file") {
      if (!ReadSecretFile(value, engine.seedPassword)) {
        std::cerr << "nelvar-bankd: cannot read " << value << "\n";
        return 2;
      }
    } else if (arg == "--journal-days" && TakeInt(value, number) && number >= 0) {
      engine.journalKeepDays = number;
    } else if (arg == "--page-size" && TakeInt(value, number) && number > 0) {
      engine.pageSize = number;
    } else if (arg == "--kdf-iterations" && TakeInt(value, number) && number > 0) {
      engine.kdfIterations = number;
    } else if (arg == "--session-minutes" && TakeInt(value, number) && number > 0) {
      engine.sessionSeconds = number * 60;
    } else if (arg == "--session-rate" && TakeInt(value, number) && number >= 0) {
      sessionRate = number;
    } else if (arg == "--session-kib" && TakeInt(value, number) && number >= 0) {
      sessionKib = number;
    } else if (arg == "--threads" && TakeInt(value, number) && number > 0) {
      server.threads = number;
    } else if (arg == "--cert") {
      server.certFile = value;
    } else if (arg == "--key") {
      server.keyFile = value;
    } else {
      std::cerr << "nelvar-bankd: bad option " << arg << " " << value << " (see --help)\n";
      return 2;
    }
    ++i;
  }
  // Bursts follow from the rates: a rate of 10 gives 600 requests; a rate of 0 gives 0 for both,
  // which the help text calls no limit.
  engine.sessionRequestsPerSecond = sessionRate;
  engine.sessionRequestBurst = sessionRate * 60;
  // Widened to 64 bits before multiplying, so every int KiB value gives a byte rate without
  // overflow; 512 KiB is 524288 bytes a second.
  engine.sessionBytesPerSecond = std::int64_t{sessionKib} * 1024;
  engine.sessionByteBurst = engine.sessionBytesPerSecond * 64;
  // Both files or neither: only one of them is refused with exit 2.
  if (server.certFile.empty() != server.keyFile.empty()) {
    std::cerr << "nelvar-bankd: --cert and --key go together\n";
    return 2;
  }

  // Signals are taken by one thread with sigwait, so that stopping never runs in a handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Blocked before any thread exists, so the server's threads and the waiter inherit the mask and
  // the signal stays pending for sigwait instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Bound first: an address that is refused or taken leaves no store created and seeded.
  bankhost::BankServer http(server);
  if (!http.Bind()) {
    std::cerr << "nelvar-bankd: " << http.Error() << "\n";
    return 1;
  }
  std::unique_ptr<bankhost::Engine> bank;
  try {
    // Opening may create and seed the store; a failure is reported like a bind failure, with exit
    // 1.
    bank = bankhost::Engine::Open(engine);
  } catch (const std::exception& error) {
    std::cerr << "nelvar-bankd: " << error.what() << "\n";
    return 1;
  }
  // Serve returns at once without an engine, so Attach must come first.
  http.Attach(*bank);
  // Port() gives the real port when --port 0 asked for any free one.
  std::cout << "nelvar-bankd listening on " << (server.certFile.empty() ? "http" : "https") << "://" << server.bind
            << ":" << http.Port() << std::endl;
  // The waiter sleeps in sigwait until SIGTERM or SIGINT and then asks the server to stop; Serve
  // answers requests already read before it returns.
  std::thread waiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    http.Stop();
  });
  http.Serve();
  // Serve can also end on its own (listen failure): wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  // Joined before returning, because the thread refers to http and signals, which live on this
  // stack.
  waiter.join();
  std::cout << "nelvar-bankd stopped" << std::endl;
  return 0;
}
