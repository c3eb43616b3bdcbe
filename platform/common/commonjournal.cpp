#include "commonjournal.h"

#include <cstdlib>
#include <cstring>

namespace nvcommon {

Journal& Journal::Get() {
  static Journal journal;
  return journal;
}

bool Journal::TestMode() {
  std::lock_guard lock(mutex_);
  if (testMode_ < 0) {
    const char* value = std::getenv("NVCOMMON_TEST_MODE");
    testMode_ = value != nullptr && std::strcmp(value, "1") == 0 ? 1 : 0;
  }
  return testMode_ == 1;
}

void Journal::SetTestMode(bool on) {
  std::lock_guard lock(mutex_);
  testMode_ = on ? 1 : 0;
}

void Journal::Push(std::string answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::string Journal::Next(const std::string& fallback) {
  std::lock_guard lock(mutex_);
  if (answers_.empty()) return fallback;
  std::string answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void Journal::Record(Entry entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void Journal::Reset() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  entries_.clear();
}

int Journal::Count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

const char* Journal::Field(int index, const std::string& field) {
  std::lock_guard lock(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  auto it = entries_[index].find(field);
  return it == entries_[index].end() ? nullptr : it->second.c_str();
}

}  // namespace nvcommon
