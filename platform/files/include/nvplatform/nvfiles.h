#pragma once
// libnvfiles.so: the client's file tool, bound by name. Reads and writes text files byte for
// byte (GBK stays GBK). Functions answer 0 on success and -1 with an error text in `err`; texts
// handed out are released through NVFilesFree.
#include "nvplatform/export.h"

// Records the application name and the finance library handle (may be null).
NV_EXPORT int NVFilesInit(const char* appName, void* financeHandle, char* err, int errLen);
// The whole content of `path` (NUL bytes end the text; use files without NUL).
NV_EXPORT int NVFilesReadText(const char* path, char** text, char* err, int errLen);
// Replaces `path` with `text`; the file is written completely or the call fails.
NV_EXPORT int NVFilesWriteText(const char* path, const char* text, char* err, int errLen);
NV_EXPORT void NVFilesFree(char* text);
