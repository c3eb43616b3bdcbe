#pragma once
// TFactoringServices: the shared factoring services. Each query is bound to one transaction
// code: it empties `rows`, sends `input` as the single record of its input section through the
// host (TFactoringHost: the module's channel, or a test's double), copies the records of its
// answer section into `rows`, adds the display fields and returns true.
//
// On a failed transaction the list, limit, customer and pending-business services show the
// bank's text through the host and return false with `rows` empty; the others let the
// TException reach the window, whose default handling shows the same text.
//
// Below the class: the display post-processing and normalisation, which need only the
// parameter store.
#include <string>

#include "factoring/common/services/applications.h"
#include "factoring/common/services/factoringhost.h"
#include "formats/nvproperty.h"

class TSysProperty;

namespace factoring {

inline constexpr const char* kBusinessCode = "N33010";

class TFactoringServices {
 public:
  explicit TFactoringServices(TFactoringHost& host) : host_(host) {}

  TFactoringHost& Host() const { return host_; }
  TSysProperty& Props() const { return host_.Props(); }

  // Business list, limit lists, invoice list, business control, accounts (handled failures).
  bool QueryFactoringList(const NVProperty& input, NVPropertyVector& rows);     // NTQRYFCT
  bool QueryLimitList1(const NVProperty& input, NVPropertyVector& rows);        // NTCONLT1
  bool QueryLimitList2(const NVProperty& input, NVPropertyVector& rows);        // NTCONLT2
  bool QueryInvoiceList(const NVProperty& input, NVPropertyVector& rows);       // NTIVCLST
  bool QueryBusinessControl(const NVProperty& input, NVPropertyVector& rows);   // NTFCTCTL
  bool QueryCustomerAccounts(const NVProperty& input, NVPropertyVector& rows);  // NTCUSACC
  // The factoring accounts the user may work on: NTFCTCTL with BUSCOD N33010 and `busMod`
  // ("******" for every mode).
  bool QueryFactorAccounts(const NVString& busMod, NVPropertyVector& rows);

  // The bank's branches (NTDPTNBR, table SYBBKNBR) and the outlets of branch `branch` (table
  // SYDPTNBR): MNUCOD, MNUNAM, PARENT (handled failures).
  bool QueryBranches(NVPropertyVector& rows);
  bool QueryOutlets(const NVString& branch, NVPropertyVector& rows);
  // The customer's factoring accounts at branch bank `bbkNbr` (NTCUSACC with the corporation's
  // CLTNBR and ACCTYP F), each with its display text ACCOUNT (handled failures).
  bool QuerySellerAccounts(const NVString& bbkNbr, NVPropertyVector& rows);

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
  // second section under `code`; `result` receives the NTRTNFCTZ records. Failures reach the
  // caller.
  bool Submit(const std::string& code, const std::string& headerSection, const NVProperty& header,
              const std::string& rowSection, const NVPropertyVector& rowList, NVPropertyVector& result);

  // Sends an application: its header record and, for the applications with rows, the rows (see
  // applications.h). A refusal raises TException with the bank's text. A request that never
  // left is NotSent. When it left and no usable answer came (a time-out, a connection lost after
  // sending, an answer cut short), the bank is asked for a business with the header's YURREF
  // that was not there before the form was first sent: LostButBooked when there is one,
  // LostUnknown otherwise, since the bank may still be working on it.
  //
  // `earlier`: what the bank held under the reference before the form was first sent, when a
  // sending of it has an unknown outcome; the bank's duplicate refusal (NTER017) is then
  // AlreadyReceived when it holds that sending. Without it the bank is asked first, since a
  // reference is the user's to type and may already name earlier business.
  TSubmitOutcome SubmitApplication(TApplication application, const NVProperty& header,
                                   const NVPropertyVector& rows = {}, const TReferenceSnapshot* earlier = nullptr);
  // What the bank holds under `yurRef` for `application` now; never raises (unknown when the
  // bank cannot be asked).
  TReferenceSnapshot SnapshotReference(TApplication application, const NVString& yurRef);
  // Asks the bank for a business under the snapshot's reference that was not there when it was
  // taken. Never raises.
  TSubmissionLookup LookUpSubmission(TApplication application, const TReferenceSnapshot& before);
  // The businesses the bank holds under reference `yurRef` for `application` (NTFCTQRY).
  // Failures raise.
  NVPropertyVector FindBusinessesByReference(TApplication application, const NVString& yurRef);
  // Decides pending business (Y approve, N reject, C cancel): one NTFCTGRT carrying every record
  // of `decisions` (REQNBR, GRTFLG, GRTDSP) in NTGRTREQX, in order. `result` receives the
  // NTRTNFCTZ records, one per business, each with REQSTA set to the state after the decision
  // (REQSTS) and the display fields. Failures reach the caller, with `result` empty.
  bool Decide(const NVPropertyVector& decisions, NVPropertyVector& result);
  // The state the bank holds for each business of `decisions` (NTFCTINF by REQNBR), after a
  // decision whose answer was lost: REQNBR, REQSTA, RTNFLG, YURREF, ENTTYP with the display
  // fields, in order; a business the bank refuses to show carries its refusal in ERRTXT. Raises
  // when the bank cannot be reached.
  NVPropertyVector LookUpDecisions(const NVPropertyVector& decisions);

  // The user's business modes of N33010, one record per MODALS in permission order (records
  // whose OPRSTP is BUSAUT or BUSOPR), with BUSCOD, BUSMOD, MODALS, OPRSTP.
  NVPropertyVector BusinessModes();
  // MODALS of the user's mode `busMod` of N33010, and the reverse; empty when none matches.
  NVString ModeText(const NVString& busMod);
  NVString ModeCode(const NVString& modals);

  // The bank's clock: fourteen digits YYYYMMDDhhmmss in local calendar time, and its date.
  std::string ServerTimeStamp();
  std::string ServerDate();

  // A code table of SYS:PROP:NEWHOSTPARAM (code -> text); empty when the store has none.
  NVProperty CodeTable(const NVString& name);
  // Three-letter code -> the bank's currency number, for the currencies the windows offer.
  void CurrencyList(NVProperty& table);

 private:
  TFactoringHost& host_;
};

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

}  // namespace factoring
