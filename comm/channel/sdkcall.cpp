/*
 * Wraps a host transaction in a paging loop and in narrower call shapes. SdkCallPages copies the
 * request, sends it through a page sender and, while the first CLTDALCOD record says DALCOD=Y,
 * replaces the input sections with the positions the host echoed and sends again, appending every
 * page to the answer. The SdkCallSet, SdkCallRecordSet, SdkCallRecords, SdkCallRecord and
 * SdkCallList overloads build the request from one record or a list and narrow the answer to one
 * section or one record; each overload without a channel delegates to ModuleNVCom(). A
 * thread-local chain of TSdkPageWatch objects, pushed by construction and popped by destruction,
 * is asked after each continued page whether to go on.
 */
#include "comm/channel/sdkcall.h"

#include <algorithm>

#include "comm/channel/channeltexts.h"
#include "comm/channel/tnvcom.h"
#include "formats/texception.h"

// The message thrown when a watch stops a call is the text of ChannelText::kPagesCancelled.
const char* const kSdkCancelled = ChannelText::kPagesCancelled.data();

namespace {

constexpr int kSdkType = 2002;

// Top of this thread's watch stack; each watch links to the one it replaced through outer_, so
// watches must be destroyed in reverse order of construction, which scoped locals give.
thread_local TSdkPageWatch* t_innermostWatch = nullptr;

// The records of the answer proper: neither the continuation flag nor the echoed positions.
size_t RecordCount(const NVIniPlus& answer, const NVStringVector& inputNames) {
  // Example: an answer holding CLTDALCOD (1 record), the echoed input section ABCX (1) and ABCZ
  // (40), with ABCX among the input names, counts 40.
  size_t count = 0;
  for (const auto& [name, records] : answer)
    if (name != "CLTDALCOD" && std::find(inputNames.begin(), inputNames.end(), name) == inputNames.end())
      count += records.size();
  return count;
}

// The host's continuation flag: DALCOD of the first CLTDALCOD record, empty without one.
NVString ContinuationFlag(const NVIniPlus& page) {
  auto section = page.find("CLTDALCOD");
  // A missing section, or one without records, reads as no continuation and ends the paging loop.
  if (section == page.end() || section->second.empty()) return {};
  const NVProperty& first = section->second.front();
  auto flag = first.find("DALCOD");
  return flag == first.end() ? NVString() : flag->second;
}

// The next request: the input sections as the host returned them, carrying its position.
void NextRequest(const NVStringVector& inputNames, const NVIniPlus& page, NVIniPlus& work) {
  // Cleared first so stale positions are never resent; an input section the host omits or returns
  // empty is dropped from the next request.
  work.clear();
  for (const NVString& name : inputNames) {
    auto section = page.find(name);
    if (section != page.end() && !section->second.empty()) work[name] = section->second;
  }
}

// A section seen for the first time takes the page's records whole; a later one has them appended
// after the earlier pages', so records keep page order. The page's records are moved out and must
// not be read afterwards.
void AppendPage(NVIniPlus& page, NVIniPlus& answer) {
  for (auto& [name, records] : page) {
    NVPropertyVector& target = answer[name];
    if (target.empty()) {
      target = std::move(records);
      continue;
    }
    target.insert(target.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
  }
}

}  // namespace

// Pushes this watch: it remembers the current innermost watch and becomes the innermost itself.
TSdkPageWatch::TSdkPageWatch(Callback onPage) : onPage_(std::move(onPage)), outer_(t_innermostWatch) {
  t_innermostWatch = this;
}

// Pops this watch by restoring the one it replaced.
TSdkPageWatch::~TSdkPageWatch() { t_innermostWatch = outer_; }

bool TSdkPageWatch::Continue(const TSdkProgress& progress) {
  TSdkPageWatch* watch = t_innermostWatch;
  // No watch, or a watch with an empty callback, means go on; only the innermost watch is asked,
  // and outer ones are never consulted.
  return watch == nullptr || !watch->onPage_ || watch->onPage_(progress);
}

bool SdkCallPages(const NVString& code, const NVIniPlus& request, NVIniPlus& answer, const TSdkPageSender& send) {
  // Checked before answer is cleared, so a request with illegal characters throws with answer
  // untouched.
  TNVCom::CheckRequestChars(request);
  answer.clear();
  NVIniPlus work;
  // Copied through its text so the loop can overwrite work with continuation positions without
  // touching the caller's request.
  work.FromText(request.ToText());
  // The first request's section names decide both which sections NextRequest carries forward and
  // which ones RecordCount skips.
  NVStringVector inputNames;
  for (const auto& entry : work) inputNames.push_back(entry.first);

  try {
    // With kSdkMaxPages at 2000, pages 1 to 1999 may each announce another page; when page 2000
    // still says Y, the call throws instead of asking the watch.
    for (int pages = 1;; ++pages) {
      NVIniPlus page;
      send(work, page);
      const bool more = ContinuationFlag(page) == "Y";
      // NextRequest copies from the page before AppendPage moves its records out; the other order
      // would send empty positions.
      if (more) NextRequest(inputNames, page, work);
      AppendPage(page, answer);
      if (!more) return true;
      if (pages >= kSdkMaxPages)
        throw TException(NVString(ChannelText::kTooManyPages) + " " + std::to_string(kSdkMaxPages) + " " + code);
      // The watch is asked only after a page that announces another, with the records gathered so
      // far; a false answer throws kSdkCancelled, which the catch below turns into an empty
      // answer.
      if (!TSdkPageWatch::Continue({code, pages, RecordCount(answer, inputNames)})) throw TException(kSdkCancelled);
    }
  } catch (...) {
    // A failed page fails the whole call: the caller never sees the earlier pages as an answer.
    answer.clear();
    // Rethrown as is, so a TExchangeFailure keeps its type and delivery for DeliveryOf.
    throw;
  }
}

bool SdkCallSet(TNVCom& com, const NVString& code, const NVIniPlus& request, NVIniPlus& answer) {
  // Each page goes through the channel's NVIniPlus Comm with type kSdkType, and that Comm checks
  // the characters of every page's request again.
  return SdkCallPages(code, request, answer,
                      [&](NVIniPlus& work, NVIniPlus& page) { com.Comm(kSdkType, code, work, page); });
}

bool SdkCallSet(const NVString& code, const NVIniPlus& request, NVIniPlus& answer) {
  return SdkCallSet(ModuleNVCom(), code, request, answer);
}

bool SdkCallRecordSet(TNVCom& com, const NVString& code, const NVString& inSection, const NVProperty& input,
                      NVIniPlus& answer) {
  // Cleared here because a request refused by the character check throws before SdkCallPages
  // clears the answer.
  answer.clear();
  NVIniPlus request;
  // An empty section name or an empty record sends a request with no sections at all.
  if (!inSection.empty() && !input.empty()) request[inSection].push_back(input);
  return SdkCallSet(com, code, request, answer);
}

bool SdkCallRecordSet(const NVString& code, const NVString& inSection, const NVProperty& input, NVIniPlus& answer) {
  return SdkCallRecordSet(ModuleNVCom(), code, inSection, input, answer);
}

namespace {

// Moves the named section out of the answer; an empty name, or a section the answer lacks, leaves
// output as the caller cleared it.
void TakeSection(NVIniPlus& answer, const NVString& outSection, NVPropertyVector& output) {
  if (outSection.empty()) return;
  auto section = answer.find(outSection);
  if (section != answer.end()) output = std::move(section->second);
}

}  // namespace

bool SdkCallRecords(TNVCom& com, const NVString& code, const NVString& inSection, const NVString& outSection,
                    const NVProperty& input, NVPropertyVector& output) {
  // Cleared first so that a throwing call leaves output empty.
  output.clear();
  NVIniPlus answer;
  const bool result = SdkCallRecordSet(com, code, inSection, input, answer);
  TakeSection(answer, outSection, output);
  return result;
}

bool SdkCallRecords(const NVString& code, const NVString& inSection, const NVString& outSection,
                    const NVProperty& input, NVPropertyVector& output) {
  return SdkCallRecords(ModuleNVCom(), code, inSection, outSection, input, output);
}

bool SdkCallRecord(TNVCom& com, const NVString& code, const NVString& inSection, const NVString& outSection,
                   const NVProperty& input, NVProperty& output) {
  output.clear();
  NVPropertyVector records;
  const bool result = SdkCallRecords(com, code, inSection, outSection, input, records);
  // Only the first record is kept; any further records of the section are dropped.
  if (!records.empty()) output = std::move(records.front());
  return result;
}

bool SdkCallRecord(const NVString& code, const NVString& inSection, const NVString& outSection, const NVProperty& input,
                   NVProperty& output) {
  return SdkCallRecord(ModuleNVCom(), code, inSection, outSection, input, output);
}

bool SdkCallList(TNVCom& com, const NVString& code, const NVString& inSection, const NVString& outSection,
                 const NVPropertyVector& input, NVPropertyVector& output) {
  output.clear();
  NVIniPlus request;
  if (!inSection.empty() && !input.empty()) request[inSection] = input;
  NVIniPlus answer;
  const bool result = SdkCallSet(com, code, request, answer);
  TakeSection(answer, outSection, output);
  return result;
}

bool SdkCallList(const NVString& code, const NVString& inSection, const NVString& outSection,
                 const NVPropertyVector& input, NVPropertyVector& output) {
  return SdkCallList(ModuleNVCom(), code, inSection, outSection, input, output);
}
