// The re-handle table: which application window "再经办(&M)" opens for business of each type,
// and what it is pre-filled with.
#include "factoring/approval/tpaymentconfirmfrm.h"
#include "factoring/export/tcreditnoteapplyfrm.h"
#include "factoring/export/tfactfinancingfrm.h"
#include "factoring/export/tindirectpayfrm.h"
#include "factoring/export/tinvoicetransferfrm.h"
#include "factoring/export/tlimitapplyfrm.h"
#include "factoring/query/comprehensive/comprehensivequeries.h"

namespace factoring {

namespace {

using Side = TBaseQueryFrm::Side;

// A limit application opens with the stored application, its detail record.
void OpenLimitApplication(TBaseQueryFrm& owner, const TRehandleInput& input) {
  TLimitApplyFrm window(&owner, input.detail, &owner.WindowServices());
  window.ShowModal();
}

// The invoice applications open with the stored invoices and the business as the list has it.
template <class Window>
void OpenWithInvoices(TBaseQueryFrm& owner, const TRehandleInput& input) {
  Window window(&owner, input.detailRows, input.selected, &owner.WindowServices());
  window.ShowModal();
}

constexpr TRehandleLine kRehandle[] = {
    {Side::Export, "313", "TLimitApplyFrm", OpenLimitApplication},
    {Side::Export, "1", "TInvoiceTransferFrm", OpenWithInvoices<TInvoiceTransferFrm>},
    {Side::Export, "2", "TFactFinancingFrm", OpenWithInvoices<TFactFinancingFrm>},
    {Side::Export, "18", "TCreditNoteApplyFrm", OpenWithInvoices<TCreditNoteApplyFrm>},
    {Side::Export, "22", "TIndirectPayFrm", OpenWithInvoices<TIndirectPayFrm>},
    {Side::Import, "32", "TPaymentConfirmFrm", OpenWithInvoices<TPaymentConfirmFrm>},
};

}  // namespace

std::span<const TRehandleLine> RehandleTable() { return kRehandle; }

}  // namespace factoring
