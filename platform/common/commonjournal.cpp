/*
 * Keeps one process-wide journal behind a single mutex: the test-mode flag, a FIFO of scripted
 * answers for each queue, a certificate password and the list of recorded entries. Scripts push
 * answers; each dialog call then takes one answer and records an entry. When a listener is set,
 * Record calls it with the new entry's index after releasing the lock, so the listener can read
 * fields back without deadlocking. Reset clears the answers, entries and password, but it keeps
 * the test-mode flag and the listener.
 */
#include "commonjournal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace nvcommon {

namespace {

// Overwrites the characters before clearing, so the old text does not stay in the string's buffer.
void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

}  // namespace

Journal& Journal::Get() {
  static Journal journal;
  return journal;
}

bool Journal::TestMode() {
  std::lock_guard lock(mutex_);
  // Decided once, on first use. Only the exact value "1" turns test mode on. A prior SetTestMode
  // call takes precedence, because testMode_ is then no longer -1.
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

void Journal::Push(Queue queue, std::string answer) {
  std::lock_guard lock(mutex_);
  answers_[queue].push_back(std::move(answer));
}

bool Journal::Take(Queue queue, std::string& answer) {
  std::lock_guard lock(mutex_);
  // operator[] creates an empty deque for a queue that has never been used, so the lookup itself
  // cannot fail.
  std::deque<std::string>& answers = answers_[queue];
  if (answers.empty()) return false;
  answer = std::move(answers.front());
  answers.pop_front();
  return true;
}

void Journal::SetCertPassword(std::string password) {
  std::lock_guard lock(mutex_);
  Wipe(certPassword_);
  certPassword_ = std::move(password);
}

bool Journal::HasCertPassword() {
  std::lock_guard lock(mutex_);
  return !certPassword_.empty();
}

void Journal::SetListener(Listener listener, void* context) {
  std::lock_guard lock(mutex_);
  listener_ = listener;
  listenerContext_ = context;
}

void Journal::Record(Entry entry) {
  Listener listener = nullptr;
  void* context = nullptr;
  int index = 0;
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    index = static_cast<int>(entries_.size()) - 1;
    listener = listener_;
    context = listenerContext_;
  }
  // Outside the lock: the listener reads the entry back through Field.
  if (listener != nullptr) listener(context, index);
}

void Journal::Reset() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  entries_.clear();
  Wipe(certPassword_);
}

int Journal::Count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

const char* Journal::Field(int index, const std::string& field) {
  std::lock_guard lock(mutex_);
  // The returned pointer refers to the string held in the stored entry, so it is no longer valid
  // once Reset clears entries_.
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  auto it = entries_[index].find(field);
  return it == entries_[index].end() ? nullptr : it->second.c_str();
}

}  // namespace nvcommon
