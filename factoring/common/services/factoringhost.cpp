/*
 * Implements TFactoringHost over the module's process-wide functions and the host context; Module
 * hands out one instance, created on first use. Each host-context read first checks that a context
 * is bound and holds the key, and answers empty or zero otherwise. Drafts get a fresh TDraftFiles
 * on each call, rooted under the user's data folder.
 */
#include "factoring/common/services/factoringhost.h"

#include <filesystem>
#include <optional>

#include "comm/channel/sdkcall.h"
#include "factoring/common/services/draftfiles.h"
#include "formats/texception.h"
#include "shell/catalogue/cataloguecontext.h"
#include "shell/core/hostservices.h"
#include "shell/core/moduleservices.h"
#include "shell/core/textcatalogue.h"
#include "shell/hostctx/hostcontext.h"

namespace {

// Host values the module may lack (tests, a host without a key) fall back to "none".
class TModuleFactoringHost : public TFactoringHost {
 public:
  void Exchange(const std::string& code, const NVIniPlus& request, NVIniPlus& answer) override {
    SdkCallSet(code, request, answer);
  }

  TSysProperty& Props() override {
    TSysProperty* props = ModuleSysProperty();
    // Unlike the host-context values, a missing store is raised as TException rather than answered
    // empty.
    if (props == nullptr) throw TException("NVFR040");
    return *props;
  }

  NVPropertyVector Permissions() override {
    if (!HasHostKey("SYS:USER:VPAUTY")) return {};
    return THostContext::Instance().GetRecords("SYS:USER:VPAUTY");
  }

  long ServerTimeDifference() override {
    try {
      // A missing key and a context that raises both give 0.
      if (!HasHostKey("SYS:BASE:SERVERTIMEDIFFERENT")) return 0;
      return THostContext::Instance().GetInt("SYS:BASE:SERVERTIMEDIFFERENT");
    } catch (const TException&) {
      return 0;  // without the host's value the local clock is the best guess
    }
  }

  void ShowError(const NVString& text) override { ::ShowMsg(text, std::string(), true); }

  int Charset() override { return CatalogueCharset(); }

  NVProperty CorpRecord() override {
    if (!HasHostKey("SYS:CORP:PROPCORPS")) return {};
    return THostContext::Instance().GetRecord("SYS:CORP:PROPCORPS");
  }

  bool ReadDraft(const std::string& name, NVString& text) override {
    auto files = Drafts();
    // When there is no draft folder (no bound context, data folder or user), the draft reads as
    // absent.
    return files && files->Read(name, text);
  }
  bool WriteDraft(const std::string& name, const NVString& text) override {
    auto files = Drafts();
    return files && files->Write(name, text);
  }
  void RemoveDraft(const std::string& name) override {
    if (auto files = Drafts()) files->Remove(name);
  }

 private:
  // IsBound is checked first, so Instance is never called without a bound context.
  static bool HasHostKey(const char* key) { return THostContext::IsBound() && THostContext::Instance().HasKey(key); }

  // The user's drafts: <SYS:LOCALFILE:DATADIR>Drafts/<SYS:USER:USRNBR>/; none without a user.
  static std::optional<TDraftFiles> Drafts() {
    try {
      if (!HasHostKey("SYS:LOCALFILE:DATADIR") || !HasHostKey("SYS:USER:USRNBR")) return std::nullopt;
      const std::string dataDir = THostContext::Instance().GetText("SYS:LOCALFILE:DATADIR");
      const std::string user = THostContext::Instance().GetText("SYS:USER:USRNBR");
      // A user number with a slash, backslash or dot is refused, so a value such as ".." cannot
      // lead out of Drafts.
      if (dataDir.empty() || user.empty() || user.find_first_of("/\\.") != std::string::npos) return std::nullopt;
      return TDraftFiles(std::filesystem::path(NativePath(dataDir)) / "Drafts" / user, ModuleCrypt());
    } catch (const TException&) {
      return std::nullopt;
    }
  }
};

}  // namespace

TFactoringHost& TFactoringHost::Module() {
  // A function-local static: created on the first call and shared by every caller afterwards.
  static TModuleFactoringHost host;
  return host;
}
