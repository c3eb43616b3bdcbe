// The interface languages are complete: every window of the module's command list, opened as the
// menu opens it, shows under English only the catalogue's texts (no caption, label, button,
// group, page or column heading is left in Chinese), the traditional Chinese catalogue holds a
// text for every control the English one translates, and every message code the module's
// sources use has its text in both.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "factoring/commands/modulecommands.h"
#include "nvcomponents/tnvlistview.h"
#include "qtenv.h"
#include "shell/catalogue/cataloguecontext.h"
#include "shell/catalogue/resourcecatalogue.h"
#include "shell/framework/basetemplatefrm.h"

namespace {

// The catalogue's charset numbers for the two languages. UseLanguage("English") must make
// GetCharset return kEnglish.
constexpr int kEnglish = 437;
constexpr int kTraditional = 950;

// A text passes when every UTF-16 unit is below 0x80, so an empty text passes as well.
bool IsAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

// The interface texts a user reads in `window`, each named by where it shows.
std::vector<std::pair<std::string, QString>> ShownTexts(QWidget* window) {
  // The window title is always listed, even when empty; IsAscii accepts it in that case.
  std::vector<std::pair<std::string, QString>> texts{{"window title", window->windowTitle()}};
  // Whitespace-only texts are skipped. Each entry is named by objectName and the kind of text, so
  // a failure points at the control.
  auto add = [&](const QObject* control, const char* what, const QString& text) {
    if (!text.trimmed().isEmpty()) texts.emplace_back(control->objectName().toStdString() + " " + what, text);
  };
  // findChildren searches recursively, so controls nested in panels and pages are checked too.
  for (QWidget* child : window->findChildren<QWidget*>()) {
    add(child, "hint", child->toolTip());
    if (auto* label = qobject_cast<QLabel*>(child)) add(child, "caption", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(child)) add(child, "caption", button->text());
    if (auto* group = qobject_cast<QGroupBox*>(child)) add(child, "caption", group->title());
    if (auto* tabs = qobject_cast<QTabWidget*>(child))
      for (int i = 0; i < tabs->count(); ++i) add(tabs->widget(i), "caption", tabs->tabText(i));
    if (auto* list = qobject_cast<TNVListView*>(child))
      for (int column = 0; column < list->model()->columnCount(); ++column)
        add(child, "column", list->model()->headerData(column, Qt::Horizontal).toString());
  }
  return texts;
}

class WindowTexts : public ::testing::Test {
 protected:
  // Windows record their geometry when they go: in a folder of the test's own.
  static void SetUpTestSuite() {
    // Created once for the suite, and NELVAR_REGISTRY_FILE is set before any window is built.
    // Deleting the QTemporaryDir removes the folder with whatever geometry was written into it.
    registry_ = new QTemporaryDir;
    qputenv("NELVAR_REGISTRY_FILE", (registry_->path() + QStringLiteral("/registry.ini")).toUtf8());
  }
  static void TearDownTestSuite() {
    delete registry_;
    registry_ = nullptr;
  }
  static inline QTemporaryDir* registry_ = nullptr;

  // The module's catalogue over the build's resource databases, the language from `language`.
  static void UseLanguage(const std::string& language) {
    TCatalogueContext context = TCatalogueContext::Defaults();
    // Only the "Language" value is supplied; every other registry lookup returns an empty string.
    context.registryValue = [language](const std::string&, const std::string& name) {
      return name == "Language" ? language : std::string();
    };
    TResourceCatalogue::Instance().SetContext(std::move(context));
  }

  // Clears the language after each test, so one test's choice does not carry into the next.
  void TearDown() override { UseLanguage(""); }

  // Every window of the command list, built as the menu builds it.
  static std::vector<std::pair<int, std::unique_ptr<TBaseTemplateFrm>>> Windows() {
    std::vector<std::pair<int, std::unique_ptr<TBaseTemplateFrm>>> windows;
    for (const TCommandDef& def : ModuleCommands()) {
      if (def.make == nullptr) continue;
      TIniPlus params;
      std::unique_ptr<QWidget> window(def.make(TCommandArgs{params}));
      auto* form = qobject_cast<TBaseTemplateFrm*>(window.get());
      if (form == nullptr) {
        ADD_FAILURE() << "command " << def.command << " opens no window of the framework";
        continue;
      }
      // The QWidget pointer is released only after the cast succeeded. A window outside the
      // framework is therefore still deleted by `window` when the loop moves on.
      window.release();
      // Ensures the form's controls exist before their texts are read.
      form->EnsureCreated();
      windows.emplace_back(def.command, std::unique_ptr<TBaseTemplateFrm>(form));
    }
    return windows;
  }
};

TEST_F(WindowTexts, EveryWindowIsEnglishThroughout) {
  UseLanguage("English");
  ASSERT_EQ(TResourceCatalogue::Instance().GetCharset(), kEnglish);
  auto windows = Windows();
  ASSERT_FALSE(windows.empty());
  for (const auto& [command, window] : windows) {
    const std::string name = window->objectName().toStdString();
    // gtest evaluates the streamed message only on failure, so front() is called only when the
    // error list is non-empty.
    EXPECT_TRUE(window->ControlTextErrors().empty()) << name << ": " << window->ControlTextErrors().front();
    for (const auto& [where, text] : ShownTexts(window.get()))
      EXPECT_TRUE(IsAscii(text)) << "command " << command << " " << name << ": " << where << " shows \""
                                 << text.toStdString() << "\" under English";
  }
}

TEST_F(WindowTexts, TraditionalChineseTranslatesWhatEnglishTranslates) {
  UseLanguage("English");
  TResourceCatalogue& catalogue = TResourceCatalogue::Instance();
  std::set<std::string> forms;
  for (const TCommandDef& def : ModuleCommands()) {
    if (def.make == nullptr) continue;
    TIniPlus params;
    std::unique_ptr<QWidget> window(def.make(TCommandArgs{params}));
    // Catalogue forms are looked up by class name. The set checks a class once even when several
    // commands open it.
    forms.insert(window->metaObject()->className());
  }
  for (const std::string& form : forms) {
    TFormTexts english;
    TFormTexts traditional;
    ASSERT_TRUE(catalogue.TranslateForm(form, "Kestrine", kEnglish, english));
    ASSERT_TRUE(catalogue.TranslateForm(form, "Kestrine", kTraditional, traditional));
    EXPECT_FALSE(english.empty()) << form;
    for (const auto& [control, pairs] : english)
      for (const TControlText& text : pairs) {
        bool found = false;
        // A control's English text counts as translated when the traditional catalogue has any
        // text for the same property; the texts themselves are not compared. operator[] yields an
        // empty list for an unknown control, so found stays false.
        for (const TControlText& other : traditional[control]) found = found || other.property == text.property;
        EXPECT_TRUE(found) << form << " " << control << " " << text.property << " has no traditional Chinese text";
      }
  }
}

// The message codes the module's sources name in texts ("NVIF003  ;", "NVCM001 ...").
std::set<std::string> CodesInSources() {
  // The opening quote is required, so only a code at the start of a string literal counts. \b
  // rejects a longer run of letters or digits: "NVIF003  ;" yields NVIF003.
  static const QRegularExpression code(QStringLiteral("\"((NV[A-Z]{2}|BCL|CPC|SDK)[0-9]{3,4})\\b"));
  std::set<std::string> codes;
  // KX_SOURCE_DIR must be defined by the build. Each file is read as Latin-1 so every byte maps to
  // one character, whatever the source encoding.
  for (const char* dir : {"factoring", "shell", "comm", "params", "formats", "platform/controls"}) {
    QDirIterator files(QStringLiteral(KX_SOURCE_DIR "/") + QLatin1String(dir), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromLatin1(file.readAll());
      for (auto match = code.globalMatch(text); match.hasNext();) codes.insert(match.next().captured(1).toStdString());
    }
  }
  return codes;
}

TEST_F(WindowTexts, EveryMessageCodeOfTheModuleHasItsEnglishAndTraditionalText) {
  UseLanguage("English");
  TResourceCatalogue& catalogue = TResourceCatalogue::Instance();
  const std::set<std::string> codes = CodesInSources();
  // Without these, a wrong source path would find no codes and the loop below would pass
  // vacuously.
  ASSERT_TRUE(codes.contains("NVIF003"));
  ASSERT_TRUE(codes.contains("NVCC001"));
  for (const std::string& code : codes)
    for (int charset : {kEnglish, kTraditional}) {
      const std::string text = catalogue.GetResource(code, charset, 1, false);
      // A result equal to the code itself is taken as a missing text.
      EXPECT_NE(text, code) << code << " has no text in " << charset;
      if (charset == kEnglish) {
        EXPECT_TRUE(IsAscii(QString::fromLatin1(text.c_str()))) << code << ": " << text;
      }
    }
}

}  // namespace
