#include "comm/channel/exchangefailure.h"

#include <initializer_list>

namespace {

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> codes) {
  for (std::string_view code : codes)
    if (text.substr(0, code.size()) == code) return true;
  return false;
}

}  // namespace

TDelivery DeliveryOf(const TException& failure) {
  if (const auto* exchange = dynamic_cast<const TExchangeFailure*>(&failure)) return exchange->Delivery();
  return DeliveryOfText(failure.Message());
}

TDelivery DeliveryOfText(std::string_view text) {
  // Before sending: no connection, TLS refused, a code or value the link cannot send, no bank,
  // no memory for the request, a thread not let in.
  if (StartsWithAny(text, {"NVBL001", "NVBL002", "NVBL003", "NVBL007", "NVBL010", "NVBL013", "NVBL020", "NVBL021",
                           "NVBL022", "NVBL033", "NVBL035", "NVCO001", "NVCO005"}))
    return TDelivery::NotSent;
  // After sending: the answer lost, late, cut short or not the bank's.
  if (StartsWithAny(text, {"NVBL004", "NVBL006", "NVBL011", "NVBL012", "NVBL014", "NVBL031", "NVBL036", "NVCO002",
                           "NVCO003", "NVCO006", "NVCM001", "NVCM002", "NVCM003", "NVCM004"}))
    return TDelivery::Unknown;
  return TDelivery::Refused;
}
