/*
 * Implements the channel host interface from public fields that a test fills in and then inspects.
 * Context texts and keys, system-parameter sections, the certificate flag and the key number are
 * all served from those fields, and the code under test raises the session-timeout flag. Password
 * prompts pop scripted answers from a queue and count each call. The main-form handle is the
 * address of an in-object window whose callback appends each message number it receives, and the
 * log calls append to the info or error lists.
 */
#pragma once
// The channel's surroundings for tests: a host context held in memory, a main window that
// records the messages it receives, a scripted certificate-password dialog and a captured log.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comm/channel/tnvcomhost.h"
#include "nvplatform/hostmsg.h"

class TestComHost : public TNVComHost {
 public:
  TestComHost() { window_ = NVHostWindow{&TestComHost::OnMessage, this}; }

  bool SessionOutOfTime() override { return sessionOutOfTime; }
  void SetSessionOutOfTime() override { sessionOutOfTime = true; }
  NVString ContextText(std::string_view key) override {
    auto it = texts.find(std::string(key));
    return it == texts.end() ? NVString() : it->second;
  }
  bool ContextHasKey(std::string_view key) override {
    // A key counts as present when it is listed in keys or when it has a text, so setting texts
    // alone is enough.
    return keys.contains(std::string(key)) || texts.contains(std::string(key));
  }
  bool CertificateInUse() override { return certInUse; }
  NVString KeyNo() override { return keyNo; }
  NVProperty SysParam(std::string_view section) override {
    auto it = sysParams.find(std::string(section));
    return it == sysParams.end() ? NVProperty() : it->second;
  }
  NVString AskCertPassword() override {
    ++passwordAsked;
    // Once the queue is empty, every further prompt answers "mrCancel".
    if (dialogAnswers.empty()) return "mrCancel";
    NVString answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }
  std::intptr_t MainForm() override { return reinterpret_cast<std::intptr_t>(&window_); }
  void LogInfo(std::string_view text) override { infoLines.emplace_back(text); }
  void LogError(std::string_view text) override { errorLines.emplace_back(text); }

  int Messages(std::uint32_t number) const {
    int count = 0;
    for (auto m : messages) count += m == number ? 1 : 0;
    return count;
  }

  bool sessionOutOfTime = false;
  std::map<std::string, NVString> texts;
  std::set<std::string> keys;
  bool certInUse = true;
  NVString keyNo;
  std::map<std::string, NVProperty> sysParams;
  std::deque<NVString> dialogAnswers;
  int passwordAsked = 0;
  std::vector<std::uint32_t> messages;
  std::vector<std::string> infoLines;
  std::vector<std::string> errorLines;

 private:
  static std::intptr_t OnMessage(void* self, std::uint32_t message, std::intptr_t, std::intptr_t) {
    static_cast<TestComHost*>(self)->messages.push_back(message);
    return 0;
  }
  NVHostWindow window_{};
};
