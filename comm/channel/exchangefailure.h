#pragma once
// TExchangeFailure: a failed host exchange that knows where its request got to. Whether the bank
// can have done what was asked decides what a window may tell the user: only a request that
// never left this client is certainly not received; one that left without a usable answer (a
// time-out, a connection lost after sending, an answer cut short) may have been done, and the
// bank must be asked before anything is sent again.
//
// It is a TException with the same message, so a caller that does not care sees no difference.
#include <string>
#include <string_view>

#include "formats/texception.h"

enum class TDelivery {
  Refused,  // answered by a refusal (the bank's, or a check of the request): nothing was done
  NotSent,  // never left this client: the bank cannot have it
  Unknown,  // left, or may have, and no usable answer came back: the bank may have done it
};

class TExchangeFailure : public TException {
 public:
  TExchangeFailure(std::string message, TDelivery delivery) : TException(std::move(message)), delivery_(delivery) {}
  TDelivery Delivery() const noexcept { return delivery_; }

 private:
  TDelivery delivery_;
};

// Where the request of a failed exchange got to: a TExchangeFailure says so; any other failure
// is read from its text (DeliveryOfText).
TDelivery DeliveryOf(const TException& failure);
// Read from a failure's text, for a library that does not report it: the bank link's codes for
// "could not connect" and "TLS failed" (NVBL010, NVBL013) and the requests it refuses to send
// are NotSent; its codes for an answer lost or unusable, and the channel's checks of a bad
// answer (NVCM002, NVCM003, NVCM004), are Unknown; anything else is a refusal.
TDelivery DeliveryOfText(std::string_view text);
