#pragma once
// libkestrine.so: the module's whole C surface. The host (the Nelvar client) loads the library,
// calls InitModule once, GetConfig for its menu, CallFunc per menu pick or keyed call, Show and
// CloseQuery on the windows it received, and FreeBuffer for every buffer GetConfig allocated.
// All calls come on the host's user-interface thread; texts are NUL-terminated GBK. Nothing else
// is exported. No export lets an error escape: each catches everything at the boundary.
#include <cstdint>

#define KX_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

class TSysInfo;

// Host, once after loading: starts the module on the host context library `hostLib` (its dlopen
// handle); 0 after a successful start, -1 when start-up failed (the reason is shown and logged).
KX_MODULE_EXPORT std::int32_t InitModule(void* hostLib);
// Host, before building its menu: the user's filtered menu text into *buffer. A null *buffer gets
// a fresh buffer that the host releases with FreeBuffer; otherwise the caller's buffer must hold
// the text's length + 1 bytes.
KX_MODULE_EXPORT void GetConfig(char** buffer);
// Host, per menu pick or keyed call: opens the window of `command` (decimal, or "0x" hex) with
// the record-set text `params`; 0 = handled (errors are shown, never returned), 2 = unknown.
KX_MODULE_EXPORT std::int32_t CallFunc(const char* command, const char* params, std::int32_t reserved1,
                                       std::int32_t reserved2);
// Host, on a window it received (its 32-bit window id): makes it visible and brings it to front.
KX_MODULE_EXPORT void Show(std::uint32_t window);
// Host, before closing a window it received: non-zero when the window may close.
KX_MODULE_EXPORT std::int32_t CloseQuery(std::uint32_t window);
// Host: releases a buffer that GetConfig allocated (null is ignored).
KX_MODULE_EXPORT void FreeBuffer(char* buffer);
// The host context information facade; null until InitModule, owned by the module.
KX_MODULE_EXPORT TSysInfo* _g_SysInfo;
