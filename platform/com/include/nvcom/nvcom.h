#pragma once
// The entry points of the communication library libnvcom.so, bound by ordinal: ordinal N is
// the C symbol nvcom_N. These are the types a binder casts each symbol to.
//
// Common rules: texts are NUL-terminated GBK; a function returns 1 on success and 0 on
// failure; `err` is a caller's buffer of NVCOM_ERR_LEN bytes (NVCOM_THREAD_ERR_LEN for ordinal
// 29) that receives the error text, truncated and always NUL-terminated. A result text comes
// back through `answer` and is released with ordinal 5; on failure *answer may still hold a
// text (what the bank sent along with its refusal) and is then released the same way.

#define NVCOM_ERR_LEN 256
#define NVCOM_THREAD_ERR_LEN 128

extern "C" {

// 1: the library's name and version.
typedef int (*NVComVersion)(char** answer, char* err);
// 2: chooses the bank (see nvbank_configure: "embedded", "embedded:FILE", "http(s)://HOST:PORT").
typedef int (*NVComConfigure)(const char* target, char* err);
// 5: releases a text this library returned.
typedef void (*NVComFree)(char* text);
// 8: logs a user in; *answer is the bank's log-in record-set text.
typedef int (*NVComLogin)(const char* user, const char* password, char** answer, char* err);
// 11: fetches a configuration text or a file by name; flag 1 = the text is a TIni.
typedef int (*NVComGetFile)(const char* name, int flag, char** answer, char* err);
// 13, 26: a plain text exchange under a transaction code (the type is passed through).
typedef int (*NVComText)(int type, const char* code, const char* request, char** answer, char* err);
// 17: 1 when a session is open.
typedef int (*NVComHasSession)();
// 18: ends the session.
typedef int (*NVComLogout)(char* err);
// 22: one transaction: type (2002 from the module), code, request record-set text, flag
// (passed through). An error text holding "FSSC019" or "FSSC020" means the login expired.
typedef int (*NVComTransact)(int type, const char* code, const char* request, char** answer, char* err, int flag);
// 35 (optional): ordinal 22, telling in *delivery (when not null) where the request got to,
// on success and on failure: NVCOM_ANSWERED (the bank answered, or refused: nothing was done),
// NVCOM_NOT_SENT (it never left this client: the bank cannot have it) or NVCOM_NO_ANSWER (it
// left, or may have, and no usable answer came back: the bank may have done it).
#define NVCOM_ANSWERED 0
#define NVCOM_NOT_SENT 1
#define NVCOM_NO_ANSWER 2
typedef int (*NVComExchange)(int type, const char* code, const char* request, char** answer, char* err, int flag,
                             int* delivery);
// 29: allows the calling thread to use the library; `owner` is the id of the thread that set
// the caller up (its kernel thread id, truncated to 32 bits).
typedef int (*NVComThreadInit)(unsigned owner, char* err);
// 7, 14, 15, 16, 19, 20, 21, 23, 24, 25, 27, 28, 30, 31, 32, 33, 34: an operation on two texts
// giving a text. 7 HttpCom (url, body: POST when the body is not empty, else GET); 21 TestCom
// (url, ""); 14 GetCert (kind, ""), 15 CertLogin, 16 SetCertRelation, 30 NeedRenewCert;
// 23 DataToProperty (name, key); 25 CofaceCom (code, request); 27 ReadSvrFiles list
// (filter, ""); 28 ReadSvrFiles fetch (name, ""); 19, 20, 24, 31-34 reserved.
typedef int (*NVComTextOp)(const char* first, const char* second, char** answer, char* err);
}
