#pragma once
// TLog: appends one line per event to the client's log file. Where the file is, its size limit,
// the identifier and the optional password come from the record SYS:BASE:LOGCFG, read at every
// call through the config reader (fields ID, LOGPATH, MAXSIZE, PASSWORD).
//
// A line on disk is Base64 of "[time][ID][INFO]message" (or "[ERROR]", and "[tag]" before the
// message), time as "%Y:%m:%d: %H:%M:%S", enciphered first with the password when there is one,
// and ended by CR LF. Before writing, a file larger than MAXSIZE loses its older half at the
// first line boundary at or after MAXSIZE / 2.
//
// The file stays open from one line to the next while the path still names it (same device and
// inode); a file removed, replaced or renamed away is opened anew at the path.
//
// Writing never fails its caller: an unreadable configuration, a file that cannot be opened or a
// failing cipher drop the line. A line that should be enciphered but cannot be is dropped, never
// written in the clear. Lines from concurrent threads are whole (one lock per process).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "formats/nvproperty.h"

class TLog {
 public:
  // The SYS:BASE:LOGCFG record; may throw (the line is then dropped).
  using ConfigReader = std::function<NVProperty()>;
  // SymkeyEncrypt(text, password); may throw (the line is then dropped).
  using Encipher = std::function<NVString(const NVString& text, const NVString& password)>;

  TLog(ConfigReader reader, Encipher encipher);
  virtual ~TLog() = default;

  void Info(std::string_view message) noexcept;
  void Info(std::string_view tag, std::string_view message) noexcept;
  void Error(std::string_view message) noexcept;
  void Error(std::string_view tag, std::string_view message) noexcept;

  // The composed text of a line before encipherment and Base64.
  // The tag, when given (even empty), goes in brackets before the message.
  static NVString Compose(std::string_view time, std::string_view id, std::string_view level,
                          std::optional<std::string_view> tag, std::string_view message);
  // MAXSIZE: decimal, or hexadecimal after 0x; 0 (no limit) when unreadable.
  static std::int64_t ParseMaxSize(const NVString& text);
  // The size check: when the file at path is larger than maxSize, keeps what follows the first
  // CR LF at or after maxSize / 2. Returns false only when the file had to be cut and could
  // not be.
  static bool TrimFile(const NVString& path, std::int64_t maxSize);

 private:
  void Write(std::string_view level, std::optional<std::string_view> tag, std::string_view message) noexcept;

  class OpenFile;

  ConfigReader reader_;
  Encipher encipher_;
  std::shared_ptr<OpenFile> file_;  // shared by copies; used under the process's log lock
};
