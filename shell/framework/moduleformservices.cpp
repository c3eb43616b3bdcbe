// The module's form services: the host context, the resource catalogue and the host services.
// Host values that cannot be read fall back to the platform's defaults (no host window,
// no simulated Tab, scale 1, character set 936), so a window never fails for want of them.
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "formats/texception.h"
#include "shell/catalogue/cataloguecontext.h"
#include "shell/catalogue/resourcecatalogue.h"
#include "shell/core/hostservices.h"
#include "shell/framework/formservices.h"
#include "shell/hostctx/hostcontext.h"

namespace {

// Host values are read inside a try block, which turns a TException into the same fallback used
// when no context is bound. The dialog wrappers instead show the exception's message and return an
// empty text, as for a cancelled choice.
class TModuleFormServices : public TFormServices {
 public:
  std::intptr_t MainForm() override {
    try {
      // IsBound is checked first because Instance() throws when nothing is bound.
      if (!THostContext::IsBound()) return 0;
      return THostContext::Instance().GetHandle("SYS:BASEDLL:MAINFORM");
    } catch (const TException&) {
      return 0;
    }
  }

  bool SimulateTab() override {
    try {
      return THostContext::IsBound() && THostContext::Instance().GetInt("SYS:BASE:SIMULATETAB") != 0;
    } catch (const TException&) {
      return false;
    }
  }

  double Scale() override {
    try {
      if (!THostContext::IsBound()) return 1.0;
      double scale = THostContext::Instance().GetFloat("SYS:BASE:DPI");
      // A zero or negative scale from the host is taken as 1, so sizes multiplied by it never
      // collapse to zero.
      return scale > 0 ? scale : 1.0;
    } catch (const TException&) {
      return 1.0;
    }
  }

  int Charset() override {
    try {
      return TResourceCatalogue::Instance().GetCharset();
    } catch (const TException&) {
      // A failing catalogue falls back to its GB character set constant.
      return TResourceCatalogue::kCharsetGb;
    }
  }

  bool FormTexts(const NVString& formId, int charset, TFormTexts& texts) override {
    try {
      // A catalogue exception reads as false, the same answer as texts that cannot be read.
      return TResourceCatalogue::Instance().TranslateForm(formId, "Kestrine", charset, texts);
    } catch (const TException&) {
      return false;
    }
  }

  void ShowMsg(const NVString& text) override { ::ShowMsg(text); }

  NVString ComposeText(const NVString& request) override { return ComposeMessage(request, true); }

  bool AskYesNo(const NVString& text) override { return ::AskYesNo(text); }

  NVString PickDate(const NVString& date) override {
    try {
      // Errors from the host's date picker are shown to the user, and the caller then gets an
      // empty date, just as when the user cancels.
      return CallCommonDate(date, true);
    } catch (const TException& e) {
      ::ShowMsg(e.Message(), std::string(), true);
      return NVString();
    }
  }

  void ShowBusinessMode(const NVString& busCod, const NVString& busMod) override {
    try {
      CallCommonBusMode(busCod, busMod);
    } catch (const TException& e) {
      ::ShowMsg(e.Message(), std::string(), true);
    }
  }

  NVString ChooseOpenFile(const NVString& title, const NVString& filter) override {
    try {
      return ::ChooseOpenFile(title, filter);
    } catch (const TException& e) {
      ::ShowMsg(e.Message(), std::string(), true);
      return NVString();
    }
  }

  NVString ChooseSaveFile(const NVString& title, const NVString& filter, const NVString& name) override {
    try {
      return ::ChooseSaveFile(title, filter, name);
    } catch (const TException& e) {
      ::ShowMsg(e.Message(), std::string(), true);
      return NVString();
    }
  }

  void ShowMainStatus(const NVString& text) override { ::ShowMainStatus(text); }

  // Window geometry lives beside the registry file, one section per window class.
  void SaveGeometry(const NVString& key, const NVProperty& geometry) override {
    // The geometry file sits in the directory of the registry file; mkpath creates that directory
    // first when it is missing.
    QString dir = QFileInfo(QString::fromStdString(RegistryIniPath())).absolutePath();
    QDir().mkpath(dir);
    QSettings store(dir + QStringLiteral("/geometry.ini"), QSettings::IniFormat);
    // Each key becomes one INI group and each geometry entry a text value in it; groups for other
    // keys are left untouched.
    store.beginGroup(QString::fromStdString(key));
    for (const auto& [name, value] : geometry)
      store.setValue(QString::fromStdString(name), QString::fromStdString(value));
    store.endGroup();
  }

  NVProperty LoadGeometry(const NVString& key) override {
    const QString path =
        QFileInfo(QString::fromStdString(RegistryIniPath())).absolutePath() + QStringLiteral("/geometry.ini");
    NVProperty geometry;
    // Loading never creates the file. A missing file gives an empty record, just as a key without
    // a group does.
    if (!QFileInfo::exists(path)) return geometry;
    QSettings store(path, QSettings::IniFormat);
    store.beginGroup(QString::fromStdString(key));
    for (const QString& name : store.childKeys())
      geometry[name.toStdString()] = store.value(name).toString().toStdString();
    return geometry;
  }
};

}  // namespace

// There is one instance per module, built on first use; a function-local static is initialised
// exactly once, even when the first calls run concurrently.
TFormServices& TFormServices::Module() {
  static TModuleFormServices services;
  return services;
}
