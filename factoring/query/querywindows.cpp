/*
 * Registers ten query windows in the command table under fixed numbers, each built with no owner
 * and without reading the command's arguments.
 */
#include "querywindows.h"

#include "detailqueries.h"
#include "shell/commandtable.h"
#include "tqueryassociatedlimitfrm.h"
#include "treceivableaccountqueryfrm.h"

namespace {

// The factory ignores TCommandArgs, so only windows that need nothing but an owner can be
// registered through Plain.
template <class Window>
TWindowFactory Plain() {
  return [](const TCommandArgs&) -> QWidget* { return new Window(nullptr); };
}

}  // namespace

void RegisterQueryWindows(TCommandTable& table) {
  // The numbers used are 10 and then 15 to 23; 11 to 14 are not registered here.
  table.Add(10, "TQueryAssociatedLimitFrm", Plain<TQueryAssociatedLimitFrm>());
  table.Add(15, "TReceivableAccountQueryFrm", Plain<TReceivableAccountQueryFrm>());
  table.Add(16, "TReceiveDetailQueryFrm", Plain<TReceiveDetailQueryFrm>());
  table.Add(17, "TDiscountQueryFrm", Plain<TDiscountQueryFrm>());
  table.Add(18, "TDisputeQueryFrm", Plain<TDisputeQueryFrm>());
  table.Add(19, "TFinancingInfoQueryFrm", Plain<TFinancingInfoQueryFrm>());
  table.Add(20, "TQryReceivableDetailFrm", Plain<TQryReceivableDetailFrm>());
  table.Add(21, "TQryPaidUpDetailFrm", Plain<TQryPaidUpDetailFrm>());
  table.Add(22, "TQryImportDiscountFrm", Plain<TQryImportDiscountFrm>());
  table.Add(23, "TQryImportDisputeFrm", Plain<TQryImportDisputeFrm>());
}
