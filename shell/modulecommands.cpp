// The module's command table: one line per window. Each window part registers its windows here
// as it joins the build.
#include "shell/commandtable.h"
#include "shell/windowhandover.h"

#if defined(HAVE_KX_FRAMEWORK)
#include "shell/basetemplatefrm.h"
#endif
#if defined(HAVE_KX_FACTORING_QUERY)
#include "querywindows.h"
#endif

namespace {

void MarkEmbedded([[maybe_unused]] QWidget* window) {
#if defined(HAVE_KX_FRAMEWORK)
  if (auto* form = qobject_cast<TBaseTemplateFrm*>(window)) form->SetShownStandalone(false);
#endif
}

struct ModuleCommands {
  ModuleCommands() {
    SetEmbeddedMarker(MarkEmbedded);
    [[maybe_unused]] TCommandTable& table = ModuleCommandTable();
#if defined(HAVE_KX_FACTORING_QUERY)
    RegisterQueryWindows(table);
#endif
  }
} registration;

}  // namespace
