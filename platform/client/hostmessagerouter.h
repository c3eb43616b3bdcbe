#pragma once
// The client's NVHostWindow: the object whose address the client publishes as
// SYS:BASEDLL:MAINFORM. Every window message a module sends arrives here synchronously and is
// passed, decoded, to the sink (the main window).
#include <cstdint>
#include <string>

#include "embedrecord.h"
#include "nvplatform/hostmsg.h"

class HostMessageSink {
 public:
  virtual ~HostMessageSink() = default;
  virtual void WindowOpened(const EmbedRecord& record) = 0;      // 1230
  virtual void WindowClosed(std::uint32_t nativeHandle) = 0;     // 1226 (0: the sender)
  virtual void BeforeModuleCall(const std::string& module) = 0;  // 1227
  virtual void HelpRequested(std::intptr_t context) = 0;         // 1229
  virtual void WindowResized(int width, int height) = 0;         // 1232
  virtual void StatusText(const std::string& gbkText) = 0;       // 1234
  virtual void AfterExchange() = 0;                              // 1260
};

class HostMessageRouter {
 public:
  explicit HostMessageRouter(HostMessageSink& sink);
  HostMessageRouter(const HostMessageRouter&) = delete;
  HostMessageRouter& operator=(const HostMessageRouter&) = delete;

  // The handle value to publish under SYS:BASEDLL:MAINFORM.
  std::intptr_t Handle() { return reinterpret_cast<std::intptr_t>(&window_); }

  // Decodes and forwards one message; answers 0 (no message of this set has an answer).
  std::intptr_t Deliver(std::uint32_t message, std::intptr_t first, std::intptr_t second);

 private:
  static std::intptr_t Dispatch(void* self, std::uint32_t message, std::intptr_t first, std::intptr_t second);
  HostMessageSink& sink_;
  NVHostWindow window_;
};
