#pragma once
// The journal of the shared module's dialogs and the queue of scripted answers (test mode).
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nvcommon {

using Entry = std::map<std::string, std::string>;

class Journal {
 public:
  static Journal& Get();
  bool TestMode();
  void SetTestMode(bool on);
  void Push(std::string answer);
  // The next scripted answer, or `fallback` when the queue is empty.
  std::string Next(const std::string& fallback);
  void Record(Entry entry);
  void Reset();
  int Count();
  const char* Field(int index, const std::string& field);

 private:
  std::mutex mutex_;
  int testMode_ = -1;  // -1: not decided yet (read from the environment)
  std::deque<std::string> answers_;
  std::vector<Entry> entries_;
};

}  // namespace nvcommon
