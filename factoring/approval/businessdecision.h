#pragma once
// What the decision buttons of the approval and cancellation windows do, on either side's
// business list (TBaseQueryFrm): the selected business, in list order, each record with the
// decision flag GRTFLG (Y approve, N reject, C cancel) and, in the approval windows, the
// opinion GRTDSP, goes to the bank in one NTFCTGRT; the bank's answer is shown in
// TAutResultForm; then the opinion is cleared and the list queried again. A failed exchange
// changes nothing: list, selection and opinion stay as they were.
#include "formats/nvstring.h"

class TBaseQueryFrm;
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

}  // namespace factoring
