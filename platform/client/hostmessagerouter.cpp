/*
 * Turns the C-style window record the modules call into calls on the sink. The constructor points
 * window_'s handler at the static Dispatch, with this object as its context. Dispatch casts the
 * context back and calls Deliver, which decodes the two parameters by message kind. Unknown
 * messages are ignored.
 */
#include "hostmessagerouter.h"

HostMessageRouter::HostMessageRouter(HostMessageSink& sink) : sink_(sink) {
  // window_ holds this object's address, so the router must outlive the published handle, and
  // copying is deleted.
  window_.handle = &HostMessageRouter::Dispatch;
  window_.self = this;
}

std::intptr_t HostMessageRouter::Dispatch(void* self, std::uint32_t message, std::intptr_t first,
                                          std::intptr_t second) {
  return static_cast<HostMessageRouter*>(self)->Deliver(message, first, second);
}

std::intptr_t HostMessageRouter::Deliver(std::uint32_t message, std::intptr_t first, std::intptr_t second) {
  switch (message) {
    case NVMSG_NEW_WINDOW: {
      // The record's address travels in the second parameter; senders that put it in the
      // first are read there, so a window is never lost.
      std::intptr_t address = second != 0 ? second : first;
      if (address == 0) return 0;
      sink_.WindowOpened(EmbedRecord::Read(reinterpret_cast<const unsigned char*>(address)));
      return 0;
    }
    case NVMSG_WINDOW_CLOSED:
      sink_.WindowClosed(static_cast<std::uint32_t>(first));
      return 0;
    case NVMSG_BEFORE_CALL:
      // A null name pointer becomes an empty string instead of being read.
      sink_.BeforeModuleCall(first != 0 ? reinterpret_cast<const char*>(first) : "");
      return 0;
    case NVMSG_HELP:
      sink_.HelpRequested(first);
      return 0;
    case NVMSG_WINDOW_SIZE:
      sink_.WindowResized(static_cast<int>(first), static_cast<int>(second));
      return 0;
    case NVMSG_STATUS_TEXT:
      sink_.StatusText(first != 0 ? reinterpret_cast<const char*>(first) : "");
      return 0;
    case NVMSG_AFTER_EXCHANGE:
      sink_.AfterExchange();
      return 0;
    default:
      return 0;
  }
}
