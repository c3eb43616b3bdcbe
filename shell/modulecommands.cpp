// The module's command table. Each window area puts its windows in with one line per window
// (Register<Area>Windows in factoring/<area>/<area>windows.h); the shell adds the embedded
// marker of the framework and the tags the host reads from the embed record.
#include "shell/commandtable.h"
#include "shell/windowhandover.h"

#if defined(HAVE_KX_FRAMEWORK)
#include "shell/basetemplatefrm.h"
#endif
#if defined(HAVE_KX_FACTORING_EXPORT) && __has_include("factoring/export/exportwindows.h")
#include "factoring/export/exportwindows.h"
#define KX_EXPORT_WINDOWS 1
#endif
#if defined(HAVE_KX_FACTORING_APPROVAL) && __has_include("factoring/approval/approvalwindows.h")
#include "factoring/approval/approvalwindows.h"
#define KX_APPROVAL_WINDOWS 1
#endif
#if defined(HAVE_KX_FACTORING_QUERY) && __has_include("factoring/query/querywindows.h")
#include "factoring/query/querywindows.h"
#define KX_QUERY_WINDOWS 1
#endif

namespace {

// Tag 1: the application windows and the import query, approval and cancellation windows.
constexpr int kTaggedCommands[] = {1, 2, 3, 4, 5, 6, 9, 11, 12, 13, 14};

void MarkEmbedded([[maybe_unused]] QWidget* window) {
#if defined(HAVE_KX_FRAMEWORK)
  if (auto* form = qobject_cast<TBaseTemplateFrm*>(window)) form->SetShownStandalone(false);
#endif
}

struct ModuleCommands {
  ModuleCommands() {
    SetEmbeddedMarker(MarkEmbedded);
    TCommandTable& table = ModuleCommandTable();
#if defined(KX_EXPORT_WINDOWS)
    RegisterExportWindows(table);
#endif
#if defined(KX_APPROVAL_WINDOWS)
    RegisterApprovalWindows(table);
#endif
#if defined(KX_QUERY_WINDOWS)
    RegisterQueryWindows(table);
#endif
    for (int command : kTaggedCommands) table.SetTag(command, 1);
  }
} registration;

}  // namespace
