/*
 * Wraps POSIX calls for reading a whole file, replacing a file through a temporary that is written
 * and then renamed, writing a buffer completely, and holding an anonymous memfd whose /proc name
 * other libraries open. Failures give the strerror text of errno.
 */
#include "fileio.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace nvfiles {

namespace {

std::string Reason() { return std::strerror(errno); }

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes also counts as a failure, so the loop cannot spin without progress.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

MemoryFile::MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) close(fd_);
}

bool MemoryFile::ReadAll(std::string& bytes) const {
  bytes.clear();
  char buffer[65536];
  ssize_t n = 0;
  // pread from offset 0 reads everything, wherever the writer left the file offset. It returns
  // true only at end of file; a failed or interrupted read returns false.
  for (off_t at = 0; (n = pread(fd_, buffer, sizeof buffer, at)) > 0; at += n) bytes.append(buffer, n);
  return n == 0;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason();
    return false;
  }
  struct stat st;
  // A directory is refused explicitly; a failed fstat is not an error, and reading goes on.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    error = std::strerror(EISDIR);
    return false;
  }
  bytes.clear();
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (n < 0) error = Reason();
  close(fd);
  return n == 0;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = path + ".nvfiles-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // O_EXCL never reuses an existing name. A clash tries the next counter value, up to 100 times,
    // and any other error stops at once. The new file is created 0666 under the umask, not with
    // the old file's mode.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = Reason();
    return false;
  }
  // The content is synced before the rename, so the name only ever points at complete content.
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  // The reason is taken before close, which could change errno.
  if (!ok) error = Reason();
  if (close(fd) != 0 && ok) {
    error = Reason();
    ok = false;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    error = Reason();
    ok = false;
  }
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace nvfiles
