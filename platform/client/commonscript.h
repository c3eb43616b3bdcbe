#pragma once
// The client's hold on "Common" during a scripted run: switches its scripted mode on, feeds the
// answers of the command line (questions, file dialogs, the certificate password) and passes
// each dialog it records to a listener, so that no dialog waits for a person.
#include <functional>
#include <string>
#include <vector>

#include "sharedlibrary.h"

class CommonScript {
 public:
  struct Dialog {
    int command = 0;
    std::string text;  // GBK: the box's or question's text, the file dialog's title
    std::string data;  // GBK: the detail lines shown with a message
    std::string answer;
  };
  using Listener = std::function<void(const Dialog& dialog)>;

  // Binds the hooks of Common's library; Usable() is false when one is missing.
  explicit CommonScript(const SharedLibrary* common);
  CommonScript(const CommonScript&) = delete;
  CommonScript& operator=(const CommonScript&) = delete;
  ~CommonScript();

  bool Usable() const { return usable_; }
  // Scripted mode on, the journal emptied, `listener` told of every dialog from now on.
  void Begin(Listener listener);
  void AnswerQuestions(const std::vector<bool>& answers);
  void AnswerFileDialogs(const std::vector<std::string>& gbkPaths);
  void SetCertPassword(const std::string& password);

 private:
  static void Recorded(void* self, int index);
  std::string Field(int index, const char* name) const;

  bool usable_ = false;
  void (*setTestMode_)(int) = nullptr;
  void (*reset_)() = nullptr;
  void (*pushQuestion_)(const char*) = nullptr;
  void (*pushFile_)(const char*) = nullptr;
  void (*setCertPassword_)(const char*) = nullptr;
  void (*setListener_)(void (*)(void*, int), void*) = nullptr;
  const char* (*field_)(int, const char*) = nullptr;
  Listener listener_;
};
