#pragma once
// The shared factoring query services. Each is bound to one transaction code: it empties
// `rows`, sends `input` as the single record of its input section through the module's
// channel, copies the records of its answer section into `rows`, adds the display fields and
// returns true.
//
// On a failed transaction the list, limit, customer and pending-business services show the
// host's text through the host services and return false with `rows` empty; the others let
// the TException reach the window, whose default handling shows the same text.
#include <string>

#include "formats/nvproperty.h"

class TSysProperty;

namespace factoring {

inline constexpr const char* kBusinessCode = "N33010";

// Business list, limit lists, invoice list, business control (handled failures).
bool QueryFactoringList(const NVProperty& input, NVPropertyVector& rows);   // NTQRYFCT
bool QueryLimitList1(const NVProperty& input, NVPropertyVector& rows);      // NTCONLT1
bool QueryLimitList2(const NVProperty& input, NVPropertyVector& rows);      // NTCONLT2
bool QueryInvoiceList(const NVProperty& input, NVPropertyVector& rows);     // NTIVCLST
bool QueryBusinessControl(const NVProperty& input, NVPropertyVector& rows);  // NTFCTCTL
bool QueryCustomerAccounts(const NVProperty& input, NVPropertyVector& rows);  // NTCUSACC

// Pending business of the user's modes: `code` is NTWAUFQY (awaiting approval), NTWCLFQY (may
// be cancelled) or NTFCTQRY (all); C_BUSMOD comes from the user's permission records.
bool QueryPendingBusiness(const std::string& code, const NVProperty& input, NVPropertyVector& rows);

// Detail services (failures reach the window).
bool QueryExportInvoices(const NVProperty& input, NVPropertyVector& rows);   // NTIVCINF
bool QueryExportReceipts(const NVProperty& input, NVPropertyVector& rows);   // NTRCVINF
bool QueryExportDiscounts(const NVProperty& input, NVPropertyVector& rows);  // NTOUPDST
bool QueryExportDisputes(const NVProperty& input, NVPropertyVector& rows);   // NTOUPAGU
bool QueryFinancing(const NVProperty& input, NVPropertyVector& rows);        // NTFNCINF
bool QueryImportInvoices(const NVProperty& input, NVPropertyVector& rows);   // NTIVCIFB
bool QueryImportPayments(const NVProperty& input, NVPropertyVector& rows);   // NTPAYINF
bool QueryImportDiscounts(const NVProperty& input, NVPropertyVector& rows);  // NTIMPDST
bool QueryImportDisputes(const NVProperty& input, NVPropertyVector& rows);   // NTIMPAGU

// Sends a header record in `headerSection` and, when `rowSection` is not empty, the rows in a
// second section under `code`; `result` receives the NTRTNFCTZ records. Failures reach the caller.
bool Submit(const std::string& code, const std::string& headerSection, const NVProperty& header,
            const std::string& rowSection, const NVPropertyVector& rowList, NVPropertyVector& result);

// ---- display post-processing and normalisation ----

// Standard post-processing of every record: amounts, rates, coded fields, the combined
// request status C_RTNFLG. Never fails: missing fields and tables are skipped.
void PostProcess(NVPropertyVector& rows, TSysProperty& props);
void PostProcessRecord(NVProperty& record, TSysProperty& props);

// Derives every plain field from its C_ counterpart (amounts without grouping, codes from
// "code-text" displays or from their table text), then sets the display fields again from the
// plain values, so a record collected from controls and a record from the bank end alike.
void NormaliseRecord(NVProperty& record, TSysProperty& props);
void NormaliseRows(NVPropertyVector& rows, TSysProperty& props);

// The account display text of a customer account (shown in the account boxes).
NVString AccountText(const NVProperty& account, TSysProperty& props);

// False when the currency is Japanese yen and the amount has a non-zero fraction.
bool CheckYenAmount(const std::string& currency, const std::string& amount);

// Three-letter code -> the bank's currency number, for the currencies the windows offer.
void CurrencyList(NVProperty& table, TSysProperty& props);

// The module's property store (the process-wide reference set at start-up).
TSysProperty& Props();

}  // namespace factoring
