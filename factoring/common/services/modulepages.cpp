/*
 * Builds the HTML page service that factoring windows use and connects it to the module's host
 * services. TModulePagePrinter passes print settings and page printing to the module's print
 * library. CatalogueConvert and LocalFolder turn catalogue or host failures into the unchanged
 * text or an empty folder. MakeModulePageService puts folders, code page, message lookup, text
 * conversion and printer into one context and gives that context to the service.
 */
#include "factoring/common/services/modulepages.h"

#include <filesystem>

#include "formats/texception.h"
#include "shell/catalogue/resourcecatalogue.h"
#include "shell/core/moduleservices.h"
#include "shell/core/nvprintlib.h"
#include "shell/core/textcatalogue.h"

namespace {

// The print library, reached through the module's print service of the moment.
class TModulePagePrinter : public TPagePrinter {
 public:
  // When there is no print library, Get returns nothing and Set and Reset do nothing; only
  // printing and previewing raise.
  std::optional<std::string> Get(const std::string& name) override {
    TNVPrint* print = ModulePrint();
    return print == nullptr ? std::nullopt : print->GetConfigInfo(name);
  }
  void Set(const std::string& name, const std::string& value) override {
    if (TNVPrint* print = ModulePrint()) print->SetConfigInfo(name, value);
  }
  void Reset(const std::string& name) override {
    if (TNVPrint* print = ModulePrint()) print->ResetConfigInfo(name);
  }
  bool PrintPage(const std::string& pagePath, bool withDialog) override {
    return Print().PrintPage(pagePath, withDialog);
  }
  void PreviewPage(const std::string& pagePath) override { Print().PreviewPage(pagePath); }
  void PrintPageToPdf(const std::string& pagePath, const std::string& pdfPath) override {
    Print().PrintPageToPdf(pagePath, pdfPath);
  }

 private:
  // Raises TException rather than returning null, so PrintPage, PreviewPage and PrintPageToPdf
  // fail with a message when the library is absent.
  static TNVPrint& Print() {
    TNVPrint* print = ModulePrint();
    if (print == nullptr) throw TException("Print library not initialised");
    return *print;
  }
};

// Any std::exception from the catalogue returns the text unconverted.
std::string CatalogueConvert(const std::string& text, bool toBig5) {
  try {
    TResourceCatalogue& catalogue = TResourceCatalogue::Instance();
    return toBig5 ? catalogue.GbToBig5(text) : catalogue.Big5ToGb(text);
  } catch (const std::exception&) {
    return text;
  }
}

// A folder the host names; empty when the host has none, so a window still opens (its pages
// then find no template and go to the temporary folder).
std::string LocalFolder(std::string (TLocalFileInfo::*folder)() const) {
  TSysInfo* info = ModuleSysInfo();
  if (info == nullptr) return std::string();
  try {
    // Calls the chosen member, RootDir or DataDir, on the host's LocalFile.
    return (info->LocalFile.*folder)();
  } catch (const TException&) {
    return std::string();
  }
}

}  // namespace

std::unique_ptr<THtmlPageService> MakeModulePageService() {
  TPageServiceContext context;
  const std::string root = LocalFolder(&TLocalFileInfo::RootDir);
  const std::string data = LocalFolder(&TLocalFileInfo::DataDir);
  // The host's folder is joined with no separator, so it must end in one; with no root folder this
  // becomes the relative "Template/".
  context.templateDir = root + "Template/";
  // With no data folder, pages go to nelvar-pages under the system's temporary directory;
  // otherwise to Pages/ under the data folder.
  context.pageDir = data.empty() ? (std::filesystem::temp_directory_path() / "nelvar-pages").string() : data + "Pages/";
  context.codePage = CatalogueCharset();
  context.message = [](const std::string& code) { return CatalogueMessage(code, false); };
  context.gbToBig5 = [](const std::string& text) { return CatalogueConvert(text, true); };
  context.big5ToGb = [](const std::string& text) { return CatalogueConvert(text, false); };
  context.printer = std::make_shared<TModulePagePrinter>();
  return std::make_unique<THtmlPageService>(std::move(context));
}
