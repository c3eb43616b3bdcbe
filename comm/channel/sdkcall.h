#pragma once
// The call wrappers: send one record or a list of records under the input section of a
// transaction, follow the host's continuation pages and hand back the answer section.
// The input section is normally the code followed by "X", the output section the code
// followed by "Z" (the caller names both). Each clears its output first, returns true, and
// lets every TException of the channel pass to the caller.
//
// The forms without a channel use the module's channel (ModuleNVCom()).
#include <cstddef>
#include <functional>

#include "formats/nviniplus.h"
#include "formats/nvproperty.h"

class TNVCom;

// Most continuation pages one call follows before it gives up with a TException; a host that
// keeps answering DALCOD=Y beyond that is treated as broken rather than looped on forever.
inline constexpr int kSdkMaxPages = 2000;

// How far a paged call has come: pages and answer records received so far (the continuation
// flag and the echoed input sections not counted).
struct TSdkProgress {
  NVString code;
  int pages = 0;
  size_t records = 0;
};

// Watches the paged calls of its thread while it lives (windows show the progress and let the
// user stop a long query). After every page that announces another, `onPage` gets the progress;
// when it answers false the call asks for no further page and raises TException(kSdkCancelled).
// Watches nest: the innermost one is asked.
class TSdkPageWatch {
 public:
  using Callback = std::function<bool(const TSdkProgress&)>;
  explicit TSdkPageWatch(Callback onPage);
  ~TSdkPageWatch();
  TSdkPageWatch(const TSdkPageWatch&) = delete;
  TSdkPageWatch& operator=(const TSdkPageWatch&) = delete;

  // The innermost watch of the calling thread's asks; true (go on) without one.
  static bool Continue(const TSdkProgress& progress);

 private:
  Callback onPage_;
  TSdkPageWatch* outer_;
};

// The message request of a call stopped by its watch.
extern const char* const kSdkCancelled;

// Sends one page: the request as it stands, the page as the host answered it.
using TSdkPageSender = std::function<void(NVIniPlus& request, NVIniPlus& page)>;

// The paging loop of SdkCallSet over any sender of one page (the channel, or a test's double):
// character check, then while a page's CLTDALCOD says DALCOD=Y, the input sections are replaced
// by the host's continuation position and sent again. Every page's sections are appended to
// `answer`; a failed or stopped call leaves `answer` empty.
bool SdkCallPages(const NVString& code, const NVIniPlus& request, NVIniPlus& answer, const TSdkPageSender& send);

// The core wrapper: character check, then sends `request` under `code` with type 2002, and
// while the answer's CLTDALCOD section says DALCOD=Y, sends again with the input sections
// replaced by the host's continuation position. Every page's sections are appended to `answer`.
bool SdkCallSet(TNVCom& com, const NVString& code, const NVIniPlus& request, NVIniPlus& answer);
bool SdkCallSet(const NVString& code, const NVIniPlus& request, NVIniPlus& answer);

// Sends `input` as the only record of `inSection` (no section when either is empty).
bool SdkCallRecordSet(TNVCom& com, const NVString& code, const NVString& inSection, const NVProperty& input,
                      NVIniPlus& answer);
bool SdkCallRecordSet(const NVString& code, const NVString& inSection, const NVProperty& input, NVIniPlus& answer);

// As SdkCallRecordSet; `output` receives the records of `outSection` when the answer has it.
bool SdkCallRecords(TNVCom& com, const NVString& code, const NVString& inSection, const NVString& outSection,
                    const NVProperty& input, NVPropertyVector& output);
bool SdkCallRecords(const NVString& code, const NVString& inSection, const NVString& outSection,
                    const NVProperty& input, NVPropertyVector& output);

// As SdkCallRecords; `output` receives the first record of `outSection` when there is one.
bool SdkCallRecord(TNVCom& com, const NVString& code, const NVString& inSection, const NVString& outSection,
                   const NVProperty& input, NVProperty& output);
bool SdkCallRecord(const NVString& code, const NVString& inSection, const NVString& outSection, const NVProperty& input,
                   NVProperty& output);

// As SdkCallRecords with a list of input records (no section when the name or list is empty).
bool SdkCallList(TNVCom& com, const NVString& code, const NVString& inSection, const NVString& outSection,
                 const NVPropertyVector& input, NVPropertyVector& output);
bool SdkCallList(const NVString& code, const NVString& inSection, const NVString& outSection,
                 const NVPropertyVector& input, NVPropertyVector& output);
