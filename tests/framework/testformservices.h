#pragma once
// The test's host for windows: an NVHostWindow that records every message a window sends, the
// message boxes it shows, the geometry it saves, and host values the test sets. Control texts
// come from a real resource catalogue over a test data directory when one is given.
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "nvplatform/hostmsg.h"
#include "shell/formservices.h"

struct HostMessage {
  std::uint32_t number;
  std::intptr_t first;
  std::intptr_t second;
};

class TTestFormServices : public TFormServices {
 public:
  TTestFormServices() : host_{&TTestFormServices::Receive, this} {}

  std::intptr_t MainForm() override { return reinterpret_cast<std::intptr_t>(&host_); }
  bool SimulateTab() override { return simulateTab; }
  double Scale() override { return scale; }
  int Charset() override { return charset; }
  bool FormTexts(const NVString& formId, int cs, TFormTexts& texts) override {
    if (catalogue == nullptr) return false;
    return catalogue->TranslateForm(formId, "Kestrine", cs, texts);
  }
  void ShowMsg(const NVString& text) override { shown.push_back(text); }
  void ShowMainStatus(const NVString& text) override { status.push_back(text); }
  void SaveGeometry(const NVString& key, const NVProperty& geometry) override { geometries[key] = geometry; }

  int Count(std::uint32_t number) const {
    int n = 0;
    for (const HostMessage& m : messages) n += m.number == number ? 1 : 0;
    return n;
  }

  bool simulateTab = false;
  double scale = 1.0;
  int charset = 936;
  TResourceCatalogue* catalogue = nullptr;
  std::vector<HostMessage> messages;
  std::vector<NVString> shown;
  std::vector<NVString> status;
  std::map<NVString, NVProperty> geometries;

 private:
  static std::intptr_t Receive(void* self, std::uint32_t number, std::intptr_t first, std::intptr_t second) {
    static_cast<TTestFormServices*>(self)->messages.push_back({number, first, second});
    return 0;
  }

  NVHostWindow host_;
};
