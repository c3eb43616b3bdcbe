#pragma once
// The applications a customer submits to the bank, one row each: the transaction, the section
// of its header record and of its rows, and the business type and side the bank files it under,
// so that a business whose reply was lost can be looked up by its reference (YURREF).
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

// How a submission ended, when the bank did not refuse it (a refusal raises TException).
struct TSubmitOutcome {
  enum class Kind {
    Accepted,         // the bank answered; `reqNbr` is the business's number
    LostButBooked,    // the reply was lost, and the bank holds the business `reqNbr`
    LostNotReceived,  // the reply was lost, and the bank holds no business with the reference
    LostUnknown,      // the reply was lost, and the bank could not be asked (`reason`)
  };
  Kind kind = Kind::Accepted;
  NVString reqNbr;
  NVString reason;  // LostUnknown: the text of the failed look-up
};

// True when a failed exchange's text says that the request may have reached the bank but no
// usable reply came back: the connection dropped or timed out while waiting (NVBL011), or the
// answer was empty, no record set or cut short (NVCM002, NVCM003, NVCM004). A refusal by the
// bank, or a connection that could not be made (NVBL010), is not.
bool IsLostReply(std::string_view message);

}  // namespace factoring
