#include "params/tlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "formats/base64.h"

namespace {

// One lock for every writer of the process: a size check and an append are one step, so that
// two threads never interleave within a line nor cut the file under each other.
std::mutex& FileLock() {
  static std::mutex lock;
  return lock;
}

NVString LocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[31] = {};
  std::strftime(buf, sizeof buf, "%Y:%m:%d: %H:%M:%S", &tm);
  return buf;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, NVString& out, off_t size) {
  out.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return done == static_cast<size_t>(size);
}

}  // namespace

// The log file kept open between lines, and which file it is.
class TLog::OpenFile {
 public:
  ~OpenFile() { Close(); }

  // A descriptor appending to the file at `path`; `now` is the path's stat when it exists. The
  // open file serves while it is the one the path names.
  int For(const NVString& path, const struct stat* now) {
    if (fd_ >= 0 && path == path_ && now != nullptr && now->st_dev == dev_ && now->st_ino == ino_) return fd_;
    Close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    struct stat opened {};
    if (fd_ < 0 || ::fstat(fd_, &opened) != 0) {
      Close();
      return -1;
    }
    path_ = path;
    dev_ = opened.st_dev;
    ino_ = opened.st_ino;
    return fd_;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  NVString path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

TLog::TLog(ConfigReader reader, Encipher encipher)
    : reader_(std::move(reader)), encipher_(std::move(encipher)), file_(std::make_shared<OpenFile>()) {}

void TLog::Info(std::string_view message) noexcept { Write("[INFO]", std::nullopt, message); }
void TLog::Info(std::string_view tag, std::string_view message) noexcept { Write("[INFO]", tag, message); }
void TLog::Error(std::string_view message) noexcept { Write("[ERROR]", std::nullopt, message); }
void TLog::Error(std::string_view tag, std::string_view message) noexcept { Write("[ERROR]", tag, message); }

NVString TLog::Compose(std::string_view time, std::string_view id, std::string_view level,
                       std::optional<std::string_view> tag, std::string_view message) {
  NVString line;
  line.reserve(time.size() + id.size() + level.size() + (tag ? tag->size() : 0) + message.size() + 8);
  line.append("[").append(time).append("][").append(id).append("]").append(level);
  if (tag) line.append("[").append(*tag).append("]");
  line.append(message);
  return line;
}

std::int64_t TLog::ParseMaxSize(const NVString& text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return std::strtoll(text.c_str() + 2, nullptr, 16);
  return std::strtoll(text.c_str(), nullptr, 10);
}

bool TLog::TrimFile(const NVString& path, std::int64_t maxSize) {
  // A file within its size is not opened.
  struct stat before {};
  if (maxSize <= 0 || ::stat(path.c_str(), &before) != 0 || before.st_size <= maxSize) return true;
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return true;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  if (maxSize <= 0 || st.st_size <= maxSize) return true;
  NVString content;
  if (!ReadAll(fd.get(), content, st.st_size)) return false;
  const size_t cr = content.find('\r', static_cast<size_t>(maxSize / 2));
  if (cr == NVString::npos) return true;
  size_t keepFrom = cr + 1;
  if (keepFrom < content.size() && content[keepFrom] == '\n') ++keepFrom;
  const NVString rest = content.substr(keepFrom);
  if (::pwrite(fd.get(), rest.data(), rest.size(), 0) != static_cast<ssize_t>(rest.size())) return false;
  return ::ftruncate(fd.get(), static_cast<off_t>(rest.size())) == 0;
}

void TLog::Write(std::string_view level, std::optional<std::string_view> tag, std::string_view message) noexcept {
  try {
    const NVProperty config = reader_ ? reader_() : NVProperty{};
    const NVString path = FieldOf(config, "LOGPATH");
    if (path.empty()) return;
    NVString text = Compose(LocalTime(), FieldOf(config, "ID"), level, tag, message);
    const NVString password = FieldOf(config, "PASSWORD");
    if (!password.empty()) {
      if (!encipher_) return;
      text = encipher_(text, password);
    }
    const NVString line = Base64::Encode(text) + "\r\n";
    std::lock_guard<std::mutex> guard(FileLock());
    // One stat a line tells both whether the file has grown past its limit and whether the open
    // file is still the one at the path (trimming keeps the file, cutting it in place).
    struct stat now {};
    const bool exists = ::stat(path.c_str(), &now) == 0;
    const std::int64_t maxSize = ParseMaxSize(FieldOf(config, "MAXSIZE"));
    if (exists && maxSize > 0 && now.st_size > maxSize) TrimFile(path, maxSize);
    const int fd = file_->For(path, exists ? &now : nullptr);
    if (fd < 0) return;
    WriteAll(fd, line.data(), line.size());
  } catch (...) {
    // A log line must never fail its caller.
  }
}
