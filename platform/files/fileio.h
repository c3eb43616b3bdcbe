#pragma once
// Whole files in and out, and files that live in memory only. Paths are native (UTF-8).
#include <string>
#include <string_view>

namespace nvfiles {

// The whole file; false with the system's reason when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Replaces the file by way of a new file beside it, renamed over it once completely written:
// a failure leaves the old file as it was. False with the system's reason.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

// Writes all of `bytes` to `fd`, going on after an interruption; false when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// An anonymous file in memory, for the libraries that read or write workbooks by name only: they
// get its /proc/self/fd name, and nothing is ever left on disk.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  bool Write(std::string_view bytes) const { return Ok() && WriteAll(fd_, bytes); }
  // Everything written to the file so far (by whoever wrote it through its name).
  bool ReadAll(std::string& bytes) const;

 private:
  int fd_;
};

}  // namespace nvfiles
