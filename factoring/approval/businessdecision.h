#pragma once
// What the decision buttons of the approval and cancellation windows do, on either side's
// business list (TBaseQueryFrm): the selected business, in list order, each record with the
// decision flag GRTFLG (Y approve, N reject, C cancel) and, in the approval windows, the
// opinion GRTDSP, goes to the bank in one NTFCTGRT; the bank's answer is shown in
// TAutResultForm; then the opinion is cleared and the list queried again. A failed exchange
// changes nothing: list, selection and opinion stay as they were.
//
// When the decision left and no answer came (a time-out, a connection lost after sending), the
// outcome is unknown: the bank is asked for each business's state (NTFCTINF), which the result
// window shows after "NVAP004", and the list is queried again. Business the bank still shows
// awaiting a decision may yet be decided: the window keeps asking in the background
// (TOutcomeWatch, its bar "NVAP006") and queries the list again whenever one was decided, until
// none waits ("NVAP007") or the period ends ("NVAP008"). Deciding again is safe meanwhile: the
// bank refuses a second decision (NTER008).
#include "formats/nvproperty.h"
#include "formats/nvstring.h"

class TBaseQueryFrm;
class TOutcomeWatch;
class TNVButton;
class TNVRichEdit;

namespace factoring {

inline constexpr const char* kApprove = "Y";
inline constexpr const char* kReject = "N";
inline constexpr const char* kCancel = "C";

// The approval windows' own controls: the opinion below the detail pages, and the two buttons.
struct TApprovalControls {
  TNVRichEdit* opinion;
  TNVButton* approve;
  TNVButton* reject;
};

// Adds and wires the approval controls of `window`.
TApprovalControls AddApprovalControls(TBaseQueryFrm& window);
// Adds and wires the cancel button of `window`.
TNVButton* AddCancelControls(TBaseQueryFrm& window);

// Decides the business selected in `window` with `flag`; `opinion` is null in the cancellation
// windows, which send no GRTDSP. Nothing selected: nothing happens.
void DecideSelected(TBaseQueryFrm& window, const char* flag, TNVRichEdit* opinion);

// After a decision whose answer was lost: shows what the bank holds, queries the list again and
// keeps asking about the business still awaiting a decision.
void LookUpLostDecision(TBaseQueryFrm& window, const NVPropertyVector& decisions, TNVRichEdit* opinion);
// The watch of `window`'s lost decisions (made on first use).
TOutcomeWatch& DecisionWatch(TBaseQueryFrm& window);

}  // namespace factoring
