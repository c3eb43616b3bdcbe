/*
 * Routes shell text requests to the resource catalogue singleton and absorbs its failures. OrInput
 * and CatalogueCharset log any std::exception with a "Catalogue: " prefix and fall back to the
 * input text or to character set 936. CatalogueUseHost gives the catalogue callbacks for the root
 * directory and application name, which read the host only when the catalogue calls them.
 */
#include "shell/core/textcatalogue.h"

#include <exception>

#include "shell/core/shelllog.h"

#include "shell/catalogue/cataloguecontext.h"
#include "shell/catalogue/resourcecatalogue.h"
#include "shell/hostctx/hostcontext.h"

namespace {

constexpr int kDefaultCharset = 936;

template <typename F>
std::string OrInput(const std::string& input, F lookup) {
  try {
    return lookup(TResourceCatalogue::Instance());
  } catch (const std::exception& e) {
    ShellLogError(std::string("Catalogue: ") + e.what());
    return input;
  }
}

// A text value of the host, "" when the host is not bound or has none.
std::string HostText(const char* key) {
  try {
    // Checking IsBound and HasKey first means an unbound host or an absent key gives "" without an
    // error being logged.
    if (!THostContext::IsBound() || !THostContext::Instance().HasKey(key)) return std::string();
    return THostContext::Instance().GetText(key);
  } catch (const std::exception& e) {
    ShellLogError(std::string("Catalogue: ") + e.what());
    return std::string();
  }
}

}  // namespace

void CatalogueUseHost() {
  TCatalogueContext context = TCatalogueContext::Defaults();
  context.rootDir = [] { return HostText("SYS:LOCALFILE:ROOTDIR"); };
  context.appName = [] {
    std::string name = HostText("SYS:BASE:APPNAM");
    // An empty or missing application name falls back to "Nelvar".
    return name.empty() ? std::string("Nelvar") : name;
  };
  TResourceCatalogue::Instance().SetContext(std::move(context));
}

std::string CatalogueMessage(const std::string& request, bool showCode) {
  return OrInput(request, [&](TResourceCatalogue& c) { return c.GetMessage(request, showCode); });
}

std::string CatalogueTranslate(const std::string& text) {
  return OrInput(text, [&](TResourceCatalogue& c) { return c.TranslateText(text); });
}

std::string CatalogueForCharset(const std::string& text) {
  return OrInput(text, [&](TResourceCatalogue& c) {
    // Only the Big5 character set triggers conversion; any other, including the 936 default,
    // returns the text as given.
    return c.GetCharset() == TResourceCatalogue::kCharsetBig5 ? c.GbToBig5(text) : text;
  });
}

std::string CatalogueGbToBig5(std::string_view text) {
  const std::string input(text);
  return OrInput(input, [&](TResourceCatalogue& c) { return c.GbToBig5(input); });
}

std::string CatalogueBig5ToGb(std::string_view text) {
  const std::string input(text);
  return OrInput(input, [&](TResourceCatalogue& c) { return c.Big5ToGb(input); });
}

int CatalogueCharset() {
  try {
    return TResourceCatalogue::Instance().GetCharset();
  } catch (const std::exception& e) {
    ShellLogError(std::string("Catalogue: ") + e.what());
    return kDefaultCharset;
  }
}

// Release has no catch, so an exception from the catalogue reaches the caller here.
void CatalogueRelease() { TResourceCatalogue::Instance().Release(); }
