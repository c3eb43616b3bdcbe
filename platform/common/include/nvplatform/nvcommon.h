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
//   30 open-file dialog: Title, Filter (Qt syntax), Dir (all GBK)    → the chosen path (GBK), "" if cancelled
//   31 save-file dialog: Title, Filter, Dir, Name (suggested name)   → the chosen path (GBK), "" if cancelled
// Any other command fails. Dialogs are Qt dialogs on the calling (user-interface) thread.
//
// Test mode (NVCOMMON_TEST_MODE=1 in the environment, or nvcommon_set_test_mode(1)), which is
// also the client's scripted mode: no dialog is shown; every call is recorded and answered from
// the scripted queues, or, when they are empty, with the default answer (11/12/2 "mrOk", 16
// "mrNo", 4 the given date, 22 "mrCancel" — "mrOk" once a certificate password is set —, 30/31
// "" as if cancelled). Questions (16) take the question queue first, then the general one; file
// dialogs (30, 31) only their own queue. Passwords are never recorded.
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
// Appends one answer for questions only ("mrYes" or "mrNo").
NV_EXPORT void nvcommon_push_question_answer(const char* answer);
// Appends one path (GBK) for the file dialogs (30, 31); "" answers as cancelled.
NV_EXPORT void nvcommon_push_file_answer(const char* path);
// The certificate password a scripted run gives command 22 (kept in memory only, until reset).
NV_EXPORT void nvcommon_set_cert_password(const char* password);
// Calls `listener` with the index of each journal entry as it is recorded (null to stop).
NV_EXPORT void nvcommon_set_listener(void (*listener)(void* context, int index), void* context);
// Clears the journal, the scripted answers and the certificate password.
NV_EXPORT void nvcommon_reset();
NV_EXPORT int nvcommon_record_count();
// One field of journal entry `index`: "command", "text", "title", "data" (decoded GBK), "params"
// (the raw parameter text) or "answer". Null when absent; valid until the next reset.
NV_EXPORT const char* nvcommon_record_field(int index, const char* field);
