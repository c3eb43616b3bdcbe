#pragma once
// The journal of the shared module's dialogs and the queues of scripted answers (test mode).
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nvcommon {

using Entry = std::map<std::string, std::string>;
// Told of each entry as it is recorded (the index for Field); called outside the journal's lock.
using Listener = void (*)(void* context, int index);

// The kinds of scripted answers that have a queue of their own.
enum class Queue { Any, Question, File };

class Journal {
 public:
  static Journal& Get();
  bool TestMode();
  void SetTestMode(bool on);
  void Push(Queue queue, std::string answer);
  // Moves the next scripted answer of `queue` into `answer`; false when that queue is empty.
  bool Take(Queue queue, std::string& answer);
  // The certificate password of a scripted run; it is never recorded.
  void SetCertPassword(std::string password);
  bool HasCertPassword();
  void SetListener(Listener listener, void* context);
  void Record(Entry entry);
  // Clears the journal, the queues and the certificate password.
  void Reset();
  int Count();
  const char* Field(int index, const std::string& field);

 private:
  std::mutex mutex_;
  int testMode_ = -1;  // -1: not decided yet (read from the environment)
  std::map<Queue, std::deque<std::string>> answers_;
  std::string certPassword_;
  Listener listener_ = nullptr;
  void* listenerContext_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace nvcommon
