#pragma once
// libnvbase.so: the client's base library, bound by name. All texts are NUL-terminated GBK;
// functions answer 0 on success and -1 on failure with an error text in `err` (errLen bytes,
// always NUL-terminated). Texts handed out are released through FreeBuffer.
#include "nvplatform/export.h"

// Binds the base library to the host context library (its dlopen handle); 0 on success.
NV_EXPORT int InitModule(void* hostContext);
// Logs `user` in at the bank (through the bank link when it is loaded) and fills the host
// context with the user, corporation, permission and host parameter values of the answer.
// *answer (may be null) receives the log-in answer text.
NV_EXPORT int Login(const char* user, const char* password, char** answer, char* err, int errLen);
// Ends the session at the bank (success when there is none) and clears SYS:LOGIN:USER.
NV_EXPORT int Logout(char* err, int errLen);
// A record line of the logged-in user: USRNAM, STATUS, ADMTYPE, CERTLOGIN, RELNBR, CORPTYPE.
NV_EXPORT int GetSysInfo(char** info, char* err, int errLen);
// Sets one configuration value: "BANK" chooses the bank (nvbank_configure), any other name is
// stored as the host text SYS:BASE:<name>.
NV_EXPORT int SetConfig(const char* name, const char* value, char* err, int errLen);
NV_EXPORT void FreeBuffer(char* buffer);
