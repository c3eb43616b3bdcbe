#include "factoring/commands/modulecommands.h"

#include "factoring/approval/approvalwindows.h"
#include "factoring/approval/tpaymentconfirmfrm.h"
#include "factoring/export/tcreditnoteapplyfrm.h"
#include "factoring/export/tfactfinancingfrm.h"
#include "factoring/export/tindirectpayfrm.h"
#include "factoring/export/tinvoicetransferfrm.h"
#include "factoring/export/tlimitapplyfrm.h"
#include "factoring/export/tlimitchangefrm.h"
#include "factoring/query/comprehensive/comprehensivequeries.h"
#include "factoring/query/detail/detailqueries.h"
#include "factoring/query/detail/tqueryassociatedlimitfrm.h"
#include "factoring/query/detail/treceivableaccountqueryfrm.h"
#include "factoring/query/detail/tviewnoticefrm.h"

namespace {

// A window opened from the menu: no parent, empty record and list where it takes them.
template <class Window>
QWidget* Make(const TCommandArgs&) {
  return new Window(nullptr);
}

// The notice of the key N33010ViewNote: TRXNBR and INTTY1 of the first record of section data.
QWidget* MakeNotice(const TCommandArgs& args) {
  NVProperty data;
  args.FirstDataRecord(data);
  return new TViewNoticeFrm(nullptr, FieldOf(data, "TRXNBR"), FieldOf(data, "INTTY1"));
}

// A window opened with the first record of section `data` (a keyed call's record).
template <class Window>
QWidget* MakeWithData(const TCommandArgs& args) {
  NVProperty record;
  args.FirstDataRecord(record);
  return new Window(nullptr, record);
}

// Tag 1: the application windows and the import query, approval and cancellation windows.
// A line without a window answers "NVFR041" (not available yet).
constexpr TCommandDef kCommands[] = {
    {1, Make<TLimitApplyFrm>, 1},
    {2, Make<TLimitChangeFrm>, 1},
    {3, Make<TInvoiceTransferFrm>, 1},
    {4, Make<TFactFinancingFrm>, 1},
    {5, Make<TCreditNoteApplyFrm>, 1},
    {6, Make<TIndirectPayFrm>, 1},
    {7, Make<TExportQueryFrm>, 0},
    {8, MakeWithData<TExportAuthFrm>, 0},
    {9, Make<TExportCancelFrm>, 1},
    {10, Make<TQueryAssociatedLimitFrm>, 0},
    {11, Make<TPaymentConfirmFrm>, 1},
    {12, Make<TImportQueryFrm>, 1},
    {13, MakeWithData<TImportAuthFrm>, 1},
    {14, Make<TImportCancelFrm>, 1},
    {15, Make<TReceivableAccountQueryFrm>, 0},
    {16, Make<TReceiveDetailQueryFrm>, 0},
    {17, Make<TDiscountQueryFrm>, 0},
    {18, Make<TDisputeQueryFrm>, 0},
    {19, Make<TFinancingInfoQueryFrm>, 0},
    {20, Make<TQryReceivableDetailFrm>, 0},
    {21, Make<TQryPaidUpDetailFrm>, 0},
    {22, Make<TQryImportDiscountFrm>, 0},
    {23, Make<TQryImportDisputeFrm>, 0},
    {24, MakeNotice, 0},
};

}  // namespace

std::span<const TCommandDef> ModuleCommands() { return kCommands; }
