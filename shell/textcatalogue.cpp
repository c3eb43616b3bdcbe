/*
 * Fronts the resource catalogue singleton, so that any std::exception is logged and answered with
 * the unchanged input, or with a default charset, instead of propagating. Without
 * KX_HAVE_CATALOGUE, every function passes its input through and the charset is the same fixed
 * value.
 */
#include "shell/textcatalogue.h"

#include <exception>

#include "shell/shelllog.h"

#if defined(KX_HAVE_CATALOGUE)
#include "shell/resourcecatalogue.h"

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

}  // namespace

std::string CatalogueMessage(const std::string& request, bool showCode) {
  return OrInput(request, [&](TResourceCatalogue& c) { return c.GetMessage(request, showCode); });
}

std::string CatalogueTranslate(const std::string& text) {
  return OrInput(text, [&](TResourceCatalogue& c) { return c.TranslateText(text); });
}

std::string CatalogueForCharset(const std::string& text) {
  return OrInput(text, [&](TResourceCatalogue& c) {
    // Only a Big5 catalogue converts the text; any other charset gets it back unchanged.
    return c.GetCharset() == TResourceCatalogue::kCharsetBig5 ? c.GbToBig5(text) : text;
  });
}

int CatalogueCharset() {
  try {
    return TResourceCatalogue::Instance().GetCharset();
  } catch (const std::exception& e) {
    ShellLogError(std::string("Catalogue: ") + e.what());
    return kDefaultCharset;
  }
}

// Unlike the functions above, this one catches nothing, so a failure reaches the caller.
void CatalogueRelease() { TResourceCatalogue::Instance().Release(); }

#else

std::string CatalogueMessage(const std::string& request, bool) { return request; }
std::string CatalogueTranslate(const std::string& text) { return text; }
std::string CatalogueForCharset(const std::string& text) { return text; }
int CatalogueCharset() { return 936; }
void CatalogueRelease() {}

#endif
