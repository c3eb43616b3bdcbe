#include "xlsreader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fileio.h"
#include "textcodec.h"
#include "workbookcell.h"
#include "xlscells.h"

namespace nvfiles {

namespace {

// Every .xls workbook since 1997 is a compound file: its first eight bytes.
constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kZipSignature = "PK\x03\x04";
// The cells the reader hands over: more than this is no workbook the client can take.
constexpr std::size_t kMaxCellBytes = 1024u << 20;
// The exit statuses of a program that was found but could not run (a library it needs is missing).
constexpr int kCannotExecuteStatus = 126;
constexpr int kNotFoundStatus = 127;

std::string CannotStart(const std::string& reason) {
  return std::string("the xls reader program ") + kXlsReaderProgramName + " cannot be started (" + reason + ")";
}

class Pipe {
 public:
  Pipe() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    CloseWriteEnd();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool Ok() const { return fds_[0] >= 0; }
  int ReadEnd() const { return fds_[0]; }
  int WriteEnd() const { return fds_[1]; }
  void CloseWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

#ifdef NVFILES_XLS_READER_FORKED
// The fuzz target's reader: the reader program's code in a fork of the fuzzing process, which
// keeps the run going when FreeXL faults and needs no program beside the fuzz target. Never built
// into the library.
pid_t StartReader(const XlsReaderProgram&, const MemoryFile& workbook, Pipe& out, std::string& error) {
  const pid_t child = fork();
  if (child < 0) {
    error = CannotStart(std::strerror(errno));
  } else if (child == 0) {
    _exit(WriteXlsCells(workbook.Path(), out.WriteEnd()) ? 0 : 1);
  }
  return child;
}
#else
// The reader program with the workbook as its standard input and `out` as its standard output,
// no other descriptor of the client, an empty environment and the signals as a new process has them.
pid_t StartReader(const XlsReaderProgram& reader, const MemoryFile& workbook, Pipe& out, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, workbook.Fd(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.WriteEnd(), STDOUT_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  sigset_t noSignals;
  sigset_t allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &allSignals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char programName[] = "nvfiles-xlsreader";
  char* arguments[] = {programName, nullptr};
  char* environment[] = {nullptr};
  pid_t child = -1;
  const int rc = posix_spawn(&child, reader.path.c_str(), &actions, &attributes, arguments, environment);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = CannotStart(std::strerror(rc));
    return -1;
  }
  return child;
}
#endif

using Clock = std::chrono::steady_clock;

int WaitForExit(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The milliseconds left until `deadline`, rounded up so that a wait does not end just before it.
long long MillisecondsLeft(Clock::time_point deadline) {
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

// Waits for the reader to end, stopping it at `deadline`: a reader that closed its output need not
// have ended. False when it had to be stopped.
bool WaitForExitUntil(pid_t child, Clock::time_point deadline, int& status) {
  const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  bool ended = exitFd < 0;  // without a process descriptor, wait as before
  for (long long left; !ended && (left = MillisecondsLeft(deadline)) > 0;) {
    pollfd exited{exitFd, POLLIN, 0};
    ended = poll(&exited, 1, static_cast<int>(std::min<long long>(left, INT_MAX))) > 0;
  }
  if (exitFd >= 0) close(exitFd);
  if (!ended) kill(child, SIGKILL);
  status = WaitForExit(child);
  return ended;
}

// Collects what the reader writes until it closes its output, for at most its time-out; the reader
// is stopped when it takes longer or writes more than kMaxCellBytes. False with the reason then,
// or when the reader could not run at all.
bool CollectMessages(pid_t child, int fd, std::chrono::milliseconds timeout, std::string& messages,
                     std::string& error) {
  const Clock::time_point deadline = Clock::now() + timeout;
  messages.clear();
  char buffer[65536];
  for (;;) {
    const long long left = MillisecondsLeft(deadline);
    if (left <= 0) {
      error = "the workbook took too long to read";
      break;
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    const ssize_t n = polled < 0 ? -1 : read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("the answer of the xls reader program cannot be read (") + std::strerror(errno) + ")";
      break;
    }
    if (n == 0) {
      int status = 0;
      if (!WaitForExitUntil(child, deadline, status)) {
        error = "the workbook took too long to read";
        return false;
      }
      const bool couldNotRun =
          WIFEXITED(status) && (WEXITSTATUS(status) == kCannotExecuteStatus || WEXITSTATUS(status) == kNotFoundStatus);
      if (couldNotRun && messages.empty()) {
        error = CannotStart("exit status " + std::to_string(WEXITSTATUS(status)));
        return false;
      }
      return true;
    }
    messages.append(buffer, static_cast<std::size_t>(n));
    if (messages.size() > kMaxCellBytes) {
      error = "the workbook holds more than can be read";
      break;
    }
  }
  kill(child, SIGKILL);
  WaitForExit(child);
  return false;
}

// Runs the reader over the workbook in `file`; its messages come back in `messages`.
bool RunReader(const XlsReaderProgram& reader, const MemoryFile& file, std::string& messages, std::string& error) {
  Pipe out;
  if (!out.Ok()) {
    error = CannotStart(std::strerror(errno));
    return false;
  }
  const pid_t child = StartReader(reader, file, out, error);
  if (child < 0) return false;
  out.CloseWriteEnd();
  return CollectMessages(child, out.ReadEnd(), reader.timeout, messages, error);
}

// Reads the messages of the reader one by one.
class MessageReader {
 public:
  explicit MessageReader(std::string_view messages) : rest_(messages) {}

  bool AtEnd() const { return rest_.empty(); }

  template <typename T>
  bool Get(T& value) {
    if (rest_.size() < sizeof value) return false;
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return true;
  }
  bool GetText(std::string_view& text) {
    std::uint32_t length = 0;
    if (!Get(length) || rest_.size() < length) return false;
    text = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
  }

 private:
  std::string_view rest_;
};

// A cell message's value as a cell; false when the message is cut short.
bool ReadCellValue(MessageReader& in, unsigned char type, Utf8ToGbk& toGbk, Cell& cell) {
  if (type == FREEXL_CELL_INT) {
    std::int32_t value = 0;
    if (!in.Get(value)) return false;
    cell.type = CellType::Number;
    cell.text = std::to_string(value);
    return true;
  }
  if (type == FREEXL_CELL_DOUBLE) {
    double value = 0;
    if (!in.Get(value)) return false;
    SetWorkbookNumber(value, cell);
    return true;
  }
  std::string_view text;
  if (!in.GetText(text)) return false;
  if (type == FREEXL_CELL_DATE || type == FREEXL_CELL_DATETIME) {
    SetWorkbookDate(toGbk, text, cell);
  } else {
    SetWorkbookText(toGbk, text, cell);  // text, and the time of a time-only format
  }
  return true;
}

// Hands the cells of the messages to `sink` row by row; false with the reason the reader gave,
// or when it ended without finishing.
bool SendRows(std::string_view messages, const RowSink& sink, std::string& error) {
  MessageReader in(messages);
  Utf8ToGbk toGbk;
  Row row;
  Cell cell;
  auto flush = [&] {
    if (!row.cells.empty()) sink(row);
    row.cells.clear();
  };
  char tag = 0;
  while (in.Get(tag) && tag == kXlsCellMessage) {
    std::uint32_t r = 0;
    std::uint16_t c = 0;
    unsigned char type = 0;
    if (!in.Get(r) || !in.Get(c) || !in.Get(type) || !ReadCellValue(in, type, toGbk, cell)) break;
    if (static_cast<int>(r) + 1 != row.number) {
      flush();
      row.number = static_cast<int>(r) + 1;
    }
    cell.column = c;
    if (!cell.text.empty()) row.cells.push_back(cell);
  }
  std::string_view reason;
  if (tag == kXlsErrorMessage && in.GetText(reason)) {
    error = reason;
    return false;
  }
  if (tag != kXlsDoneMessage || !in.AtEnd()) {
    error = "not an xls workbook that can be read (its reader failed on it)";
    return false;
  }
  flush();
  return true;
}

std::filesystem::path FolderOfThisCode() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&InstalledXlsReader), &info) == 0 || info.dli_fname == nullptr) return {};
  std::filesystem::path object = info.dli_fname;
  // The main program is named as it was started, which may be relative to a folder left since.
  if (!object.is_absolute()) object = "/proc/self/exe";
  std::error_code ignored;
  const std::filesystem::path resolved = std::filesystem::canonical(object, ignored);
  return (resolved.empty() ? object : resolved).parent_path();
}

}  // namespace

std::chrono::milliseconds XlsReadTimeout(const char* setting) {
  if (setting == nullptr) return kDefaultXlsReadTimeout;
  const std::string_view text(setting);
  int milliseconds = 0;
  const auto [end, rc] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
  if (rc != std::errc() || end != text.data() + text.size() || milliseconds < 1) return kDefaultXlsReadTimeout;
  return std::chrono::milliseconds(milliseconds);
}

XlsReaderProgram InstalledXlsReader() {
  const std::filesystem::path program = FolderOfThisCode().parent_path() / "bin" / kXlsReaderProgramName;
  return {program.string(), XlsReadTimeout(std::getenv("NVFILES_XLS_TIMEOUT_MS"))};
}

bool ReadXls(std::string_view bytes, const RowSink& sink, std::string& error) {
  return ReadXls(bytes, sink, error, InstalledXlsReader());
}

bool ReadXls(std::string_view bytes, const RowSink& sink, std::string& error, const XlsReaderProgram& reader) {
  if (bytes.starts_with(kZipSignature)) {
    error = "an xlsx workbook, not an xls one";
    return false;
  }
  if (!bytes.starts_with(kCompoundFileSignature)) {
    error = "not an xls workbook";
    return false;
  }
  if (bytes.size() > kMaxXlsBytes) {
    error = "the workbook is too large";
    return false;
  }
  // FreeXL opens workbooks by name only: the bytes go into a memory file, which the reader gets
  // as its standard input and opens again by its name.
  MemoryFile file("nvfiles-xls");
  if (!file.Write(bytes)) {
    error = std::string("the workbook cannot be handed to its reader (") + std::strerror(errno) + ")";
    return false;
  }
  std::string messages;
  return RunReader(reader, file, messages, error) && SendRows(messages, sink, error);
}

}  // namespace nvfiles
