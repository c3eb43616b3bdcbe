#pragma once
// libnvbanklink.so: the one process-wide connection to the bank host, shared by the base
// library (log-in, log-out), the communication library (transactions) and the client.
// All texts are NUL-terminated GBK. Every function returns 1 on success, 0 on failure with an
// error text (truncated to fit, always NUL-terminated) in `err` of `errLen` bytes.
// Answers come back by pointer and are released with nvbank_free.
#include "nvplatform/export.h"

// Chooses the bank: "embedded" (the sandbox bank in this process, its SQLite file in the user's
// data folder), "embedded:/path/to/file.db", "http://127.0.0.1:8470" or "https://host:port".
// Ends any session of the previous bank.
NV_EXPORT int nvbank_configure(const char* target, char* err, int errLen);

// Logs a user in; on success *answer is the bank's log-in answer (a record-set text, see
// docs/bankhost.md) and the session token is kept for nvbank_transact.
NV_EXPORT int nvbank_login(const char* user, const char* password, char** answer, char* err, int errLen);

// Ends the current session (success when there is none).
NV_EXPORT int nvbank_logout(char* err, int errLen);

// Sends one transaction under the current session: `code` (e.g. "NTQRYFCT") and the request
// record-set text. On success *answer is the answer record-set text; on failure `err` holds the
// bank's error text (e.g. containing "FSSC019" when the session expired) or the link's own text
// for a lost connection, a time-out or a malformed answer.
NV_EXPORT int nvbank_transact(const char* code, const char* request, char** answer, char* err, int errLen);

// Where a transaction's request got to, as nvbank_exchange reports it in *delivery:
// - NVBANK_ANSWERED: the bank answered, with the answer or its refusal (which changed nothing);
// - NVBANK_NOT_SENT: the request never left this client (no connection, name or TLS failure, a
//   request the link refused): the bank cannot have it;
// - NVBANK_NO_ANSWER: the request left, or may have, and no usable answer came back (time-out,
//   connection lost after sending, an answer cut short or not the bank's): the bank may have
//   done it.
#define NVBANK_ANSWERED 0
#define NVBANK_NOT_SENT 1
#define NVBANK_NO_ANSWER 2

// nvbank_transact, telling in *delivery (when not null) where the request got to; set on
// success and on failure.
NV_EXPORT int nvbank_exchange(const char* code, const char* request, char** answer, char* err, int errLen,
                              int* delivery);

// 1 when a session is open.
NV_EXPORT int nvbank_has_session();

// Releases a text returned by this library.
NV_EXPORT void nvbank_free(char* text);
