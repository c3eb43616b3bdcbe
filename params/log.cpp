/*
 * Keeps one process-wide log writer behind a mutex. Install swaps it and Release clears it. Each
 * Info or Error call copies the shared pointer under the lock, then writes through that copy after
 * the lock is released.
 */
#include "params/log.h"

#include <mutex>

namespace {

struct Writer {
  std::mutex lock;
  std::shared_ptr<TLog> log;
};

Writer& Current() {
  static Writer writer;
  return writer;
}

std::shared_ptr<TLog> Get() {
  Writer& w = Current();
  std::lock_guard<std::mutex> guard(w.lock);
  return w.log;
}

}  // namespace

namespace Log {

void Install(std::unique_ptr<TLog> writer) {
  Writer& w = Current();
  std::lock_guard<std::mutex> guard(w.lock);
  w.log = std::move(writer);
}

void Release() { Install(nullptr); }

void Info(std::string_view message) noexcept {
  // The copy keeps the writer alive for this call even if Release runs meanwhile. When no writer
  // is installed, nothing is written.
  if (auto log = Get()) log->Info(message);
}
void Info(std::string_view tag, std::string_view message) noexcept {
  if (auto log = Get()) log->Info(tag, message);
}
void Error(std::string_view message) noexcept {
  if (auto log = Get()) log->Error(message);
}
void Error(std::string_view tag, std::string_view message) noexcept {
  if (auto log = Get()) log->Error(tag, message);
}

}  // namespace Log
