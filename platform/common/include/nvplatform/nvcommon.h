#pragma once
// libnvcommon.so: the client's shared module "Common". It exports the module entry points so the
// host routes inter-module calls to it (register it with nvctx_register_module("Common", handle)).
//
// Commands (command text "COMMAND=<n> ;MODULE_NAME=Common" or the bare number; parameters a
// record-set text whose section `data` holds one record):
//   2  business-mode description: BUSCOD, BUSMOD, MODALS            → "mrOk"
//   4  date picker: DateTime (YYYYMMDD[hhmmss]), Date "true"/"false" → the chosen text, "" if cancelled
//   11, 12  information boxes: text, title, data (Base64)           → "mrOk"
//   16 confirmation: text, title, data (Base64)                     → "mrYes" or "mrNo"
//   22 certificate password                                          → "mrOk" or "mrCancel"
// Any other command fails. Dialogs are Qt dialogs on the calling (user-interface) thread.
//
// Test mode (NVCOMMON_TEST_MODE=1 in the environment, or nvcommon_set_test_mode(1)): no dialog
// is shown; every call is recorded and answered from the scripted queue, or, when the queue is
// empty, with the default answer (11/12/2 "mrOk", 16 "mrNo", 4 the given date, 22 "mrCancel").
// Passwords are never recorded.
#include "nvplatform/export.h"

NV_EXPORT int InitModule(void* hostContext);
NV_EXPORT void GetConfig(char** buffer);
NV_EXPORT int CallFunc(const char* command, const char* params, int reserved1, int reserved2);
// CallFunc with the answer text in *answer (released with FreeBuffer); 0 on success.
NV_EXPORT int CallFuncEx(const char* command, const char* params, char** answer);
NV_EXPORT void Show(unsigned int window);
NV_EXPORT int CloseQuery(unsigned int window);
NV_EXPORT void FreeBuffer(char* buffer);

// ---- Test hooks ----
NV_EXPORT void nvcommon_set_test_mode(int on);
// Appends one scripted answer (used in order by the next dialogs).
NV_EXPORT void nvcommon_push_answer(const char* answer);
// Clears the journal and the scripted answers.
NV_EXPORT void nvcommon_reset();
NV_EXPORT int nvcommon_record_count();
// One field of journal entry `index`: "command", "text", "title", "data" (decoded GBK), "params"
// (the raw parameter text) or "answer". Null when absent; valid until the next reset.
NV_EXPORT const char* nvcommon_record_field(int index, const char* field);
