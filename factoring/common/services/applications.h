#pragma once
// The applications a customer submits to the bank, one row each: the transaction, the section
// of its header record and of its rows, and the business type and side the bank files it under,
// so that a business whose reply was lost can be looked up by its reference (YURREF).
#include <set>
#include <string_view>

#include "formats/nvproperty.h"

namespace factoring {

enum class TApplication {
  LimitApplication,     // NTFCTAPP, type 313
  LimitChange,          // NTCHGFCT, type 318
  InvoiceTransfer,      // NTIVCTRS, type 1
  Financing,            // NTFNTAPP, type 2
  CreditNote,           // NTDBTNFG, type 18
  IndirectPayment,      // NTINDPAY, type 22
  PaymentConfirmation,  // NTFCTPAY, type 32 (import side)
};

struct TApplicationDef {
  const char* code;           // transaction code
  const char* headerSection;  // the header record's section
  const char* rowSection;     // the rows' section; empty for an application without rows
  const char* entTyp;         // the business type the bank files it under
  const char* fctTag;         // "E" export, "I" import
};

const TApplicationDef& ApplicationDef(TApplication application);

// What the bank held under a reference before a form was first sent: only a business that was
// not there then can be that form's. `known` is false when the bank could not be asked; every
// business found later then counts as the form's.
struct TReferenceSnapshot {
  NVString yurRef;
  bool known = false;
  std::set<NVString> reqNbrs;
};

// How a submission ended, when the bank did not refuse it (a refusal raises TException).
struct TSubmitOutcome {
  enum class Kind {
    Accepted,         // the bank answered; `reqNbr` is the business's number
    NotSent,          // the request never left this client (`reason`): the bank cannot have it
    LostButBooked,    // the answer was lost, and the bank holds the business `reqNbr`
    AlreadyReceived,  // refused as a duplicate of an earlier sending of the form, which the
                      // bank holds as `reqNbr`: nothing new was booked
    LostUnknown,      // the answer was lost and the bank does not show the business (yet): it may
                      // still be working on it. `reason`: why the bank could not be asked, if so
  };
  Kind kind = Kind::Accepted;
  NVString reqNbr;
  NVString reason;
  // What the bank held under the reference before the form was first sent: what later look-ups
  // and a resubmission of the same form compare with.
  TReferenceSnapshot before;
};

// One look-up of a submission whose answer was lost.
struct TSubmissionLookup {
  enum class Kind {
    Found,     // the bank holds the business `reqNbr` (`business`: its record)
    NotFound,  // nothing new under the reference: not yet, or not at all; no proof either way
    Failed,    // the bank could not be asked (`reason`)
  };
  Kind kind = Kind::NotFound;
  NVString reqNbr;
  NVProperty business;
  NVString reason;
};

// True when the bank refused a submission because a live business already has its reference.
bool IsDuplicateReference(std::string_view message);

}  // namespace factoring
