#pragma once
// Window messages from a module to the host main window.
//
// The host publishes the address of an NVHostWindow under SYS:BASEDLL:MAINFORM (a handle value).
// A module delivers a message synchronously with SendHostMessage; addresses passed in `first`
// and `second` stay valid only during the call. Tests publish their own NVHostWindow to record
// what a module sends.
#include <cstdint>

enum NVHostMessage : std::uint32_t {
  NVMSG_WINDOW_CLOSED = 1226,   // an embedded window closed; first = native window handle
  NVMSG_BEFORE_CALL = 1227,     // before an inter-module call; first = target module name (GBK)
  NVMSG_HELP = 1229,            // help asked; first = help context number
  NVMSG_NEW_WINDOW = 1230,      // a new window; second = address of the 20-byte embed record
  NVMSG_WINDOW_SIZE = 1232,     // window resized
  NVMSG_STATUS_TEXT = 1234,     // status-line text; first = address of the GBK text
  NVMSG_AFTER_EXCHANGE = 1260,  // after every host exchange
};

struct NVHostWindow {
  // Handles one message; the result is the message's answer (0 when it has none).
  std::intptr_t (*handle)(void* self, std::uint32_t message, std::intptr_t first, std::intptr_t second);
  void* self;
};

// Sends `message` to the host main window `mainForm` (the SYS:BASEDLL:MAINFORM handle value).
// A null handle or a window without a handler drops the message and answers 0.
inline std::intptr_t SendHostMessage(std::intptr_t mainForm, std::uint32_t message, std::intptr_t first,
                                     std::intptr_t second) {
  auto* window = reinterpret_cast<NVHostWindow*>(mainForm);
  if (window == nullptr || window->handle == nullptr) return 0;
  return window->handle(window->self, message, first, second);
}
