// The re-handle table: which application window "再经办(&M)" opens for business of each type,
// and what it is pre-filled with. A window not built yet has no opener; the comprehensive
// queries' tests list those, so each one that lands must be entered here.
#include "comprehensivequeries.h"
#include "tlimitapplyfrm.h"

namespace factoring {

namespace {

using Side = TBaseQueryFrm::Side;

// A limit application opens with the stored application, its detail record.
void OpenLimitApplication(TBaseQueryFrm& owner, const TRehandleInput& input) {
  TLimitApplyFrm window(&owner, input.detail, &owner.WindowServices());
  window.ShowModal();
}

constexpr TRehandleLine kRehandle[] = {
    {Side::Export, "313", "TLimitApplyFrm", OpenLimitApplication},
    {Side::Export, "1", "TInvoiceTransferFrm", nullptr},
    {Side::Export, "2", "TFactFinancingFrm", nullptr},
    {Side::Export, "18", "TCreditNoteApplyFrm", nullptr},
    {Side::Export, "22", "TIndirectPayFrm", nullptr},
    {Side::Import, "32", "TPaymentConfirmFrm", nullptr},
};

}  // namespace

std::span<const TRehandleLine> RehandleTable() { return kRehandle; }

}  // namespace factoring
