#pragma once
// A test host for the shell: the real host context library bound in-process, the real shared
// module "Common" in test mode registered under "Common", and a main window that records the
// messages it receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostlib.h"
#include "nvplatform/hostmsg.h"
#include "shell/hostctx/hostcontext.h"

struct TReceivedMessage {
  std::uint32_t number;
  std::intptr_t first;
  std::intptr_t second;
  std::string text;  // the GBK text at `first` for 1227 and 1234
};

class TestHost {
 public:
  TestHost() {
    ctxLib = OpenKxLib("nvhostctx");
    commonLib = OpenKxLib("nvcommon");
    if (ctxLib == nullptr || commonLib == nullptr) throw std::runtime_error(dlerror());
    THostContext::Bind(ctxLib);
    window.handle = &TestHost::Receive;
    window.self = this;
  }

  // Empties the host context and Common's journal, registers Common (test mode) and the main
  // window.
  void Reset() {
    Fn<void (*)()>(ctxLib, "nvctx_reset")();
    Fn<void (*)()>(commonLib, "nvcommon_reset")();
    Fn<void (*)(int)>(commonLib, "nvcommon_set_test_mode")(1);
    Fn<int (*)(const char*, void*)>(ctxLib, "nvctx_register_module")("Common", commonLib);
    THostContext::Instance().SetObject("SYS:BASEDLL:MAINFORM", &window);
    THostContext::Instance().SetText("SYS:BASE:APPNAM", "Nelvar");
    messages.clear();
  }

  void PushAnswer(const char* answer) { Fn<void (*)(const char*)>(commonLib, "nvcommon_push_answer")(answer); }
  int DialogCount() { return Fn<int (*)()>(commonLib, "nvcommon_record_count")(); }
  std::string Dialog(int index, const char* field) {
    const char* value = Fn<const char* (*)(int, const char*)>(commonLib, "nvcommon_record_field")(index, field);
    return value == nullptr ? "<none>" : value;
  }
  void UnregisterCommon() { Fn<void (*)(const char*)>(ctxLib, "nvctx_unregister_module")("Common"); }
  void FailAll(const char* error) { Fn<void (*)(const char*)>(ctxLib, "nvctx_fail_all")(error); }

  std::vector<TReceivedMessage> Messages(std::uint32_t number) const {
    std::vector<TReceivedMessage> found;
    for (const auto& m : messages)
      if (m.number == number) found.push_back(m);
    return found;
  }

  // The user's permission records: one record per (code, step).
  void SetRights(const std::vector<std::pair<std::string, std::string>>& rights) {
    NVPropertyVector records;
    for (const auto& [code, step] : rights) records.push_back({{"BUSCOD", code}, {"OPRSTP", step}});
    THostContext::Instance().SetRecords("SYS:USER:VPAUTY", records);
  }

  template <typename F>
  static F Fn(void* lib, const char* name) {
    auto fn = KxSym<F>(lib, name);
    if (fn == nullptr) throw std::runtime_error(std::string("missing ") + name);
    return fn;
  }

  void* ctxLib = nullptr;
  void* commonLib = nullptr;
  NVHostWindow window{};
  std::vector<TReceivedMessage> messages;

 private:
  static std::intptr_t Receive(void* self, std::uint32_t number, std::intptr_t first, std::intptr_t second) {
    TReceivedMessage m{number, first, second, {}};
    if ((number == NVMSG_BEFORE_CALL || number == NVMSG_STATUS_TEXT) && first != 0)
      m.text = reinterpret_cast<const char*>(first);
    static_cast<TestHost*>(self)->messages.push_back(m);
    return 0;
  }
};
