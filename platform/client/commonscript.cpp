/*
 * Drives Common's scripted mode through C functions looked up by name in its library. The object
 * is usable only when all seven hooks resolve; otherwise Begin, the answer methods and the
 * destructor do nothing. Begin registers the static Recorded with this object as context, and
 * Recorded turns each journal entry into a Dialog for the listener. The destructor unregisters
 * before resetting.
 */
#include "commonscript.h"

#include <cstdlib>

CommonScript::CommonScript(const SharedLibrary* common) {
  if (common == nullptr || !common->IsOpen()) return;
  setTestMode_ = common->Function<void (*)(int)>("nvcommon_set_test_mode");
  reset_ = common->Function<void (*)()>("nvcommon_reset");
  pushQuestion_ = common->Function<void (*)(const char*)>("nvcommon_push_question_answer");
  pushFile_ = common->Function<void (*)(const char*)>("nvcommon_push_file_answer");
  setCertPassword_ = common->Function<void (*)(const char*)>("nvcommon_set_cert_password");
  setListener_ = common->Function<void (*)(void (*)(void*, int), void*)>("nvcommon_set_listener");
  field_ = common->Function<const char* (*)(int, const char*)>("nvcommon_record_field");
  usable_ = setTestMode_ && reset_ && pushQuestion_ && pushFile_ && setCertPassword_ && setListener_ && field_;
}

CommonScript::~CommonScript() {
  if (!usable_) return;
  setListener_(nullptr, nullptr);
  reset_();
}

void CommonScript::Begin(Listener listener) {
  if (!usable_) return;
  listener_ = std::move(listener);
  setTestMode_(1);
  reset_();
  setListener_(&CommonScript::Recorded, this);
}

void CommonScript::AnswerQuestions(const std::vector<bool>& answers) {
  if (!usable_) return;
  // Each answer is queued as the text mrYes or mrNo, in order.
  for (bool yes : answers) pushQuestion_(yes ? "mrYes" : "mrNo");
}

void CommonScript::AnswerFileDialogs(const std::vector<std::string>& gbkPaths) {
  if (!usable_) return;
  for (const std::string& path : gbkPaths) pushFile_(path.c_str());
}

void CommonScript::SetCertPassword(const std::string& password) {
  if (usable_) setCertPassword_(password.c_str());
}

std::string CommonScript::Field(int index, const char* name) const {
  const char* value = field_(index, name);
  // A missing field reads as an empty string, never a null pointer.
  return value != nullptr ? value : "";
}

void CommonScript::Recorded(void* self, int index) {
  auto* script = static_cast<CommonScript*>(self);
  if (!script->listener_) return;
  Dialog dialog;
  dialog.command = std::atoi(script->Field(index, "command").c_str());
  // Records with command 30 or 31 hold their text in the Title field, all others in text.
  dialog.text = script->Field(index, dialog.command == 30 || dialog.command == 31 ? "Title" : "text");
  dialog.data = script->Field(index, "data");
  dialog.answer = script->Field(index, "answer");
  script->listener_(dialog);
}
