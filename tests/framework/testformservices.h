#pragma once
// The test's host for windows: an NVHostWindow that records every message a window sends, the
// message boxes, questions and status texts it shows, the geometry it saves, and host values the
// test sets. Questions, date pickers and file dialogs are answered from queues the test fills (a
// question without a queued answer is answered "no", a date picker or file dialog without one
// is cancelled). Control
// texts come from a real resource catalogue over a test data directory when one is given.
//
// TTestFormServicesOf<Base> records the same for an interface derived from TFormServices (the
// factoring windows' services); TTestFormServices is the plain one.
#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "nvplatform/hostmsg.h"
#include "shell/framework/formservices.h"

struct HostMessage {
  std::uint32_t number;
  std::intptr_t first;
  std::intptr_t second;
};

template <class Base>
class TTestFormServicesOf : public Base {
 public:
  TTestFormServicesOf() : host_{&TTestFormServicesOf::Receive, this} {}

  std::intptr_t MainForm() override { return reinterpret_cast<std::intptr_t>(&host_); }
  bool SimulateTab() override { return simulateTab; }
  double Scale() override { return scale; }
  int Charset() override { return charset; }
  bool FormTexts(const NVString& formId, int cs, TFormTexts& texts) override {
    if (catalogue == nullptr) return false;
    return catalogue->TranslateForm(formId, "Kestrine", cs, texts);
  }
  void ShowMsg(const NVString& text) override { shown.push_back(text); }
  NVString ComposeText(const NVString& request) override {
    if (catalogue == nullptr) return request;
    return catalogue->GetMessage(request, charset, false);
  }
  bool AskYesNo(const NVString& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  NVString PickDate(const NVString& date) override {
    pickedFrom.push_back(date);
    if (dates.empty()) return NVString();
    NVString picked = dates.front();
    dates.pop_front();
    return picked;
  }
  void ShowBusinessMode(const NVString& busCod, const NVString& busMod) override {
    modesShown.push_back(busCod + "/" + busMod);
  }
  NVString ChooseOpenFile(const NVString& title, const NVString& filter) override {
    fileDialogs.push_back({title, filter, NVString(), false});
    return NextFile();
  }
  NVString ChooseSaveFile(const NVString& title, const NVString& filter, const NVString& name) override {
    fileDialogs.push_back({title, filter, name, true});
    return NextFile();
  }
  void ShowMainStatus(const NVString& text) override { status.push_back(text); }
  void SaveGeometry(const NVString& key, const NVProperty& geometry) override { geometries[key] = geometry; }
  NVProperty LoadGeometry(const NVString& key) override {
    auto it = geometries.find(key);
    return it == geometries.end() ? NVProperty() : it->second;
  }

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
  std::vector<NVString> questions;
  std::deque<bool> answers;
  std::vector<NVString> pickedFrom;
  std::deque<NVString> dates;
  std::vector<NVString> modesShown;
  struct FileDialog {
    NVString title;
    NVString filter;
    NVString name;  // the suggested file name of a save dialog
    bool save;
  };
  std::vector<FileDialog> fileDialogs;
  std::deque<NVString> files;  // answers of the file dialogs, in order; none left: cancelled
  std::map<NVString, NVProperty> geometries;

 private:
  NVString NextFile() {
    if (files.empty()) return NVString();
    NVString path = files.front();
    files.pop_front();
    return path;
  }

  static std::intptr_t Receive(void* self, std::uint32_t number, std::intptr_t first, std::intptr_t second) {
    static_cast<TTestFormServicesOf*>(self)->messages.push_back({number, first, second});
    return 0;
  }

  NVHostWindow host_;
};

using TTestFormServices = TTestFormServicesOf<TFormServices>;
