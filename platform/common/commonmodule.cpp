// The shared module "Common": the module entry points and the dispatch of its commands to the
// dialogs, or, in test mode, to the journal and the scripted answers.
#include <cstdlib>
#include <cstring>
#include <string>

#include "commondialogs.h"
#include "commonjournal.h"
#include "formats/base64.h"
#include "formats/tiniplus.h"
#include "nvplatform/nvcommon.h"

using namespace nvcommon;

namespace {

constexpr int kCertPassword = 22;
constexpr int kOpenFile = 30;
constexpr int kSaveFile = 31;

struct Call {
  int command = 0;
  NVProperty data;
  std::string params;
};

// Takes the digits after "COMMAND=", or the whole text when the key is absent. atoi stops at the
// first non-digit, so "COMMAND=16 ;MODULE_NAME=Common" gives 16. A text with no leading digits
// gives 0, which Answer treats as an unknown command.
int CommandNumber(const std::string& text) {
  const std::string key = "COMMAND=";
  size_t at = text.find(key);
  std::string digits = at == std::string::npos ? text : text.substr(at + key.size());
  return std::atoi(digits.c_str());
}

std::string Decoded(const NVProperty& record, const char* name) { return Base64::Decode(FieldOf(record, name)); }

// The commands whose text, title and data fields arrive Base64-encoded.
bool IsBox(int command) { return command == 11 || command == 12 || command == 16; }

// Records the call (with its decoded texts) and gives the scripted or default answer.
std::string Scripted(const Call& call, Queue queue, const std::string& fallback) {
  // Boxes record their decoded texts. The password command records no data fields. Every other
  // command copies its data fields raw, and a data field named "command" or "params" replaces
  // these two.
  Entry entry{{"command", std::to_string(call.command)}, {"params", call.params}};
  if (IsBox(call.command)) {
    for (const char* name : {"text", "title", "data"}) entry[name] = Decoded(call.data, name);
  } else if (call.command != kCertPassword) {
    for (const auto& [name, value] : call.data) entry[name] = value;
  }
  std::string answer;
  // The command's own queue is tried first, and only a question falls back to the Any queue. For
  // example, with the question queue empty and Any holding "mrYes", command 16 answers "mrYes";
  // with both empty it answers "mrNo". File dialogs never take from Any.
  if (!Journal::Get().Take(queue, answer) && !(queue == Queue::Question && Journal::Get().Take(Queue::Any, answer))) {
    answer = fallback;
  }
  // Set after the data fields, so "answer" always holds the returned answer.
  entry["answer"] = answer;
  Journal::Get().Record(entry);
  return answer;
}

// The answer of one command, or false when the command is unknown or its dialog cannot show.
bool Answer(const Call& call, std::string& answer) {
  const NVProperty& d = call.data;
  bool test = Journal::Get().TestMode();
  switch (call.command) {
    case 11:
    case 12:
      answer = test ? Scripted(call, Queue::Any, "mrOk") : "mrOk";
      // In test mode no box is shown and the call succeeds. Otherwise success depends on InfoBox,
      // while the answer is "mrOk" in either case.
      return test || InfoBox(call.command, Decoded(d, "title"), Decoded(d, "text"), Decoded(d, "data"));
    case 16: {
      // The comma expression stores the scripted answer and then returns true.
      if (test) return answer = Scripted(call, Queue::Question, "mrNo"), true;
      bool yes = false;
      if (!QuestionBox(Decoded(d, "title"), Decoded(d, "text"), Decoded(d, "data"), &yes)) return false;
      answer = yes ? "mrYes" : "mrNo";
      return true;
    }
    case 4:
      // By default the given DateTime text is returned unchanged.
      if (test) return answer = Scripted(call, Queue::Any, FieldOf(d, "DateTime")), true;
      return DatePicker(FieldOf(d, "DateTime"), FieldOf(d, "Date") == "true", &answer);
    case 2:
      answer = test ? Scripted(call, Queue::Any, "mrOk") : "mrOk";
      return test || BusModeBox(FieldOf(d, "BUSCOD"), FieldOf(d, "BUSMOD"), FieldOf(d, "MODALS"));
    case kCertPassword: {
      // The default depends only on whether a password is set; the password itself never reaches
      // the answer or the journal.
      if (test)
        return answer = Scripted(call, Queue::Any, Journal::Get().HasCertPassword() ? "mrOk" : "mrCancel"), true;
      bool confirmed = false;
      if (!PasswordBox(&confirmed)) return false;
      answer = confirmed ? "mrOk" : "mrCancel";
      return true;
    }
    case kOpenFile:
    case kSaveFile:
      // A file dialog never takes an answer meant for a box or a question.
      if (test) return answer = Scripted(call, Queue::File, ""), true;
      return FileDialog(call.command == kSaveFile, FieldOf(d, "Title"), FieldOf(d, "Filter"), FieldOf(d, "Dir"),
                        FieldOf(d, "Name"), &answer);
    default:
      return false;
  }
}

// Allocated with malloc so that FreeBuffer (std::free) releases it. Returns null when the
// allocation fails, and CallFuncEx still reports success with a null answer.
char* Copy(const std::string& text) {
  char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
  if (buffer != nullptr) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

}  // namespace

int InitModule(void*) { return 0; }

void GetConfig(char** buffer) {
  static const std::string menu = "[INFO]\r\nMODULE_NAME=Common\r\n";
  if (buffer == nullptr) return;
  // Allocates only when *buffer is null; otherwise the text is copied into the caller's buffer.
  if (*buffer == nullptr) *buffer = static_cast<char*>(std::malloc(menu.size() + 1));
  if (*buffer != nullptr) std::memcpy(*buffer, menu.c_str(), menu.size() + 1);
}

int CallFuncEx(const char* command, const char* params, char** answer) {
  // 2 is the single failure code, shared with unknown commands and dialogs that cannot show.
  if (command == nullptr || answer == nullptr) return 2;
  Call call;
  call.command = CommandNumber(command);
  call.params = params == nullptr ? "" : params;
  TIniPlus set;
  set.LoadStream(call.params);
  // Only the first record of section data is read; without that section call.data stays empty.
  if (set.IsSectionExist("data") && set.GetSectionSize("data") > 0) set.GetProperty(call.data, "data", 0);
  std::string text;
  // On failure *answer is left untouched and nothing is allocated.
  if (!Answer(call, text)) return 2;
  *answer = Copy(text);
  return 0;
}

int CallFunc(const char* command, const char* params, int, int) {
  char* answer = nullptr;
  // CallFunc keeps only the return code and frees the answer text at once.
  int rc = CallFuncEx(command, params, &answer);
  std::free(answer);
  return rc;
}

void Show(unsigned int) {}

int CloseQuery(unsigned int) { return 1; }

void FreeBuffer(char* buffer) { std::free(buffer); }

void nvcommon_set_test_mode(int on) { Journal::Get().SetTestMode(on != 0); }

// A null answer pushes an empty string, which a file dialog takes as cancelled.
void nvcommon_push_answer(const char* answer) { Journal::Get().Push(Queue::Any, answer == nullptr ? "" : answer); }

void nvcommon_push_question_answer(const char* answer) {
  Journal::Get().Push(Queue::Question, answer == nullptr ? "" : answer);
}

void nvcommon_push_file_answer(const char* path) { Journal::Get().Push(Queue::File, path == nullptr ? "" : path); }

void nvcommon_set_cert_password(const char* password) {
  Journal::Get().SetCertPassword(password == nullptr ? "" : password);
}

void nvcommon_set_listener(void (*listener)(void* context, int index), void* context) {
  Journal::Get().SetListener(listener, context);
}

void nvcommon_reset() { Journal::Get().Reset(); }

int nvcommon_record_count() { return Journal::Get().Count(); }

// A null field name is looked up as the empty name.
const char* nvcommon_record_field(int index, const char* field) {
  return Journal::Get().Field(index, field == nullptr ? "" : field);
}
