/*
 * Fetches the bank's answers for the notice, detail and flow pages. Ask wraps one record in the
 * named input section, exchanges it through the services' host and returns the whole answer, which
 * the preparation functions then shape for their templates. Only QueryNotice catches a refusal and
 * shows it.
 */
#include "factoring/common/services/pagequeries.h"

#include "factoring/common/services/factoringservices.h"
#include "formats/texception.h"
#include "shell/core/hostservices.h"
#include "shell/core/textcatalogue.h"

namespace factoring {
namespace {

// The request carries exactly one record under the input section; the exchange fills answer.
NVIniPlus Ask(TFactoringServices& services, const std::string& code, const char* input, const NVProperty& record) {
  NVIniPlus request;
  request[input].push_back(record);
  NVIniPlus answer;
  services.Host().Exchange(code, request, answer);
  return answer;
}

}  // namespace

NoticeAnswer QueryNotice(TFactoringServices& services, const TNoticeType& type, const NVString& trxNbr,
                         NVProperty& record, NVPropertyVector& lines) {
  record.clear();
  lines.clear();
  NVIniPlus answer;
  try {
    answer = Ask(services, type.code, kNoticeInput, {{"TRXNBR", trxNbr}});
  } catch (const TException& e) {
    services.Host().ShowError(e.Message());
    return NoticeAnswer::Failed;
  }
  // The rows sit in the section named after the code plus "Z", for example "NTOFTNFGZ" for E01.
  const NVPropertyVector& rows = answer[std::string(type.code) + "Z"];
  switch (PrepareNotice(type, trxNbr, rows, services.Props(), record, lines)) {
    case NoticeOutcome::Ready:
      return NoticeAnswer::Ready;
    case NoticeOutcome::NoLines:
      services.Host().ShowError(type.noDataMessage);
      return NoticeAnswer::NoLines;
    case NoticeOutcome::Empty:
      break;
  }
  // Failed always comes with an empty record, whatever the preparation left.
  record.clear();
  return NoticeAnswer::Failed;
}

bool QueryBusinessDetail(TFactoringServices& services, std::string_view entTyp, bool exportSide, const NVString& reqNbr,
                         NVProperty& record, NVPropertyVector& rows) {
  if (FindBusinessDetailType(entTyp, exportSide) == nullptr) return false;
  // Unknown types stop before any exchange; from here on, bank failures propagate to the caller.
  const NVIniPlus answer = Ask(services, kDetailCode, kDetailInput, {{"REQNBR", reqNbr}});
  return PrepareBusinessDetail(entTyp, exportSide, answer, services.Props(), record, rows);
}

void QueryBusinessFlow(TFactoringServices& services, const NVString& reqNbr, NVPropertyVector& steps,
                       NVProperty& record) {
  NVIniPlus answer = Ask(services, kFlowCode, kFlowInput, {{"REQNBR", reqNbr}});
  steps = std::move(answer[kFlowOutput]);
  TFlowContext context;
  context.charset = services.Host().Charset();
  // The context carries the host's charset, the corporation record, and the message and catalogue
  // translators that the flow preparation uses.
  context.composeMessage = [](const std::string& text) { return ComposeMessage(text, true); };
  context.translate = [](const std::string& text) { return CatalogueTranslate(text); };
  context.corporation = services.Host().CorpRecord();
  PrepareBusinessFlow(steps, services.Props(), context, record);
}

}  // namespace factoring
