#pragma once
// libnvprint.so: the client's print library, bound by name. Texts are NUL-terminated GBK;
// functions answer 0 on success and -1 on failure with an error text in `err`.
#include "nvplatform/export.h"

// Prepares printing; `cryptHandle` is the crypto library's dlopen handle (may be null).
NV_EXPORT int InitPrint(void* cryptHandle, char* err, int errLen);
// Sets one print setting (e.g. "header", "footer", "orientation").
NV_EXPORT int SetConfigInfo(const char* name, const char* value, char* err, int errLen);
// The page setup step; without a display it keeps the current settings.
NV_EXPORT int Setup(char* err, int errLen);
// Previews `text` (plain text or HTML) under `title`; the stand-in counts the preview.
NV_EXPORT int Preview(const char* title, const char* text, char* err, int errLen);

// Test helpers: the number of previews since the last reset, and a setting's value.
NV_EXPORT int nvprint_preview_count();
NV_EXPORT const char* nvprint_setting(const char* name);
NV_EXPORT void nvprint_reset();
