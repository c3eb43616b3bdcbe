/*
 * Supplies the factoring windows' services: a single module object forwards every form-service
 * call to the framework's module form services and every host call to the module's factoring host.
 * It also supplies the default page service and file tool. TFactoringFrm falls back to this object
 * when it is given no services. The same pointer then reaches TTemplateFrm and builds the window's
 * own factoring services, so both halves of a window always use one services object.
 */
#include "factoring/common/windows/tfactoringfrm.h"

#include "factoring/common/services/modulepages.h"

namespace {

// The module's services: each half forwards to the module's own.
class TModuleFactoringFormServices : public TFactoringFormServices {
 public:
  std::intptr_t MainForm() override { return Form().MainForm(); }
  bool SimulateTab() override { return Form().SimulateTab(); }
  double Scale() override { return Form().Scale(); }
  int Charset() override { return Form().Charset(); }
  bool FormTexts(const NVString& formId, int charset, TFormTexts& texts) override {
    return Form().FormTexts(formId, charset, texts);
  }
  void ShowMsg(const NVString& text) override { Form().ShowMsg(text); }
  NVString ComposeText(const NVString& request) override { return Form().ComposeText(request); }
  bool AskYesNo(const NVString& text) override { return Form().AskYesNo(text); }
  NVString PickDate(const NVString& date) override { return Form().PickDate(date); }
  void ShowBusinessMode(const NVString& busCod, const NVString& busMod) override {
    Form().ShowBusinessMode(busCod, busMod);
  }
  NVString ChooseOpenFile(const NVString& title, const NVString& filter) override {
    return Form().ChooseOpenFile(title, filter);
  }
  NVString ChooseSaveFile(const NVString& title, const NVString& filter, const NVString& name) override {
    return Form().ChooseSaveFile(title, filter, name);
  }
  void ShowMainStatus(const NVString& text) override { Form().ShowMainStatus(text); }
  void SaveGeometry(const NVString& key, const NVProperty& geometry) override { Form().SaveGeometry(key, geometry); }
  NVProperty LoadGeometry(const NVString& key) override { return Form().LoadGeometry(key); }

  // Bank exchanges and the other host calls go to the host half, and the form calls above go to
  // the form half, so a double replacing this class can answer both from one place.
  void Exchange(const std::string& code, const NVIniPlus& request, NVIniPlus& answer) override {
    Host().Exchange(code, request, answer);
  }
  TSysProperty& Props() override { return Host().Props(); }
  NVPropertyVector Permissions() override { return Host().Permissions(); }
  long ServerTimeDifference() override { return Host().ServerTimeDifference(); }
  void ShowError(const NVString& text) override { Host().ShowError(text); }
  NVProperty CorpRecord() override { return Host().CorpRecord(); }
  bool ReadDraft(const std::string& name, NVString& text) override { return Host().ReadDraft(name, text); }
  bool WriteDraft(const std::string& name, const NVString& text) override { return Host().WriteDraft(name, text); }
  void RemoveDraft(const std::string& name) override { Host().RemoveDraft(name); }

 private:
  // The module objects are looked up on every call and never stored, so this class keeps no state
  // of its own.
  static TFormServices& Form() { return TFormServices::Module(); }
  static TFactoringHost& Host() { return TFactoringHost::Module(); }
};

}  // namespace

std::unique_ptr<THtmlPageService> TFactoringFormServices::PageService() { return MakeModulePageService(); }

TFileTool TFactoringFormServices::FileTool() { return TFileTool::FromModule(); }

// The function-local static is built on the first call and then shared by every window that is
// given no services of its own.
TFactoringFormServices& TFactoringFormServices::Module() {
  static TModuleFactoringFormServices services;
  return services;
}

// A null `services` falls back to the module object in both initializers. services_ is declared
// before factoring_, so factoring_ is built from a pointer that is already set; swapping the two
// field declarations would bind factoring_ to an uninitialized pointer.
TFactoringFrm::TFactoringFrm(QWidget* owner, TFactoringFormServices* services)
    : TTemplateFrm(owner, services != nullptr ? services : &TFactoringFormServices::Module()),
      services_(services != nullptr ? services : &TFactoringFormServices::Module()),
      factoring_(*services_) {}
