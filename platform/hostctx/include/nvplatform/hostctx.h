#pragma once
// libnvhostctx.so: the host context library. The module binds every entry point by ordinal N as
// the C symbol nvctx_<N>; the client and tests also use the named helpers at the end.
//
// Conventions shared by every ordinal:
// - Keys and texts are NUL-terminated GBK byte strings.
// - A service returns 0 on success and -1 on failure; on failure it writes an error text
//   (truncated to fit, always NUL-terminated) into `err` of `errLen` bytes (256 by convention).
// - A text the library hands out (char** out, with its length in *len when asked) is allocated
//   by the library and released through ordinal 3. Texts may hold any byte but NUL.
// - Records travel as one record line ("NAME=value ;" per field, line breaks as the record-set
//   tokens); record lists as record lines each ended by CR LF; tables as their TIni / TIniPlus
//   text.
// - Values live in one store by key; each key holds one kind of value (integer, float, text,
//   binary, handle, record, sectioned record, record list, record set). The integer families
//   (110-113, 120-123, 130-132) share one integer per key. Writing a key replaces its value and
//   its kind. Reading a key of another kind fails.
#include <cstdint>

#include "nvplatform/export.h"

extern "C" {

// Handler of an inter-module call registered in-process (tests, the client's own modules).
// Returns 0 when handled; *answer may be set to a text allocated with malloc (freed by the
// library), or left null for an empty answer. On failure returns non-zero with `err` filled.
typedef int (*NVCtxModuleHandler)(void* context, const char* command, const char* params, char** answer, char* err,
                                  int errLen);

}  // extern "C"

// ---- General (1-7) ----
// 1: version of the library's interface (currently 1).
NV_EXPORT int nvctx_1();
// 2: allocates a zero-filled buffer of `size` bytes, released through ordinal 3.
NV_EXPORT char* nvctx_2(int size);
// 3: releases a buffer handed out by this library (null is ignored).
NV_EXPORT void nvctx_3(char* buffer);
// 4: lists every key beginning with `prefix` as lines ended by CR LF.
NV_EXPORT int nvctx_4(const char* prefix, char** out, char* err, int errLen);
// 5: calls `command` with `params` in the module registered as `module`. *answer receives the
//    module's answer text (possibly empty), released through ordinal 3.
NV_EXPORT int nvctx_5(const char* module, const char* command, const char* params, char** answer, char* err,
                      int errLen);
// 6: 1 when a module of that name is registered, else 0.
NV_EXPORT int nvctx_6(const char* module);
// 7: removes a key of any kind (success also when absent).
NV_EXPORT int nvctx_7(const char* key, char* err, int errLen);

// ---- 32-bit integers (110-113) ----
NV_EXPORT int nvctx_110(const char* key, int* value, char* err, int errLen);
NV_EXPORT int nvctx_111(const char* key, int value, char* err, int errLen);
NV_EXPORT int nvctx_112(const char* key);  // 1 when the key holds an integer
NV_EXPORT int nvctx_113(const char* key, char* err, int errLen);
// ---- 64-bit integers, the second family (120-123) ----
NV_EXPORT int nvctx_120(const char* key, std::int64_t* value, char* err, int errLen);
NV_EXPORT int nvctx_121(const char* key, std::int64_t value, char* err, int errLen);
NV_EXPORT int nvctx_122(const char* key);
NV_EXPORT int nvctx_123(const char* key, char* err, int errLen);
// ---- booleans on the integer store (130-132): non-zero is true ----
NV_EXPORT int nvctx_130(const char* key, int* value, char* err, int errLen);
NV_EXPORT int nvctx_131(const char* key, int value, char* err, int errLen);
NV_EXPORT int nvctx_132(const char* key, char* err, int errLen);
// ---- floating values (140-143); an integer key reads as its value ----
NV_EXPORT int nvctx_140(const char* key, double* value, char* err, int errLen);
NV_EXPORT int nvctx_141(const char* key, double value, char* err, int errLen);
NV_EXPORT int nvctx_142(const char* key);
NV_EXPORT int nvctx_143(const char* key, char* err, int errLen);
// ---- binary values (150-153): bytes with a length, NUL allowed ----
NV_EXPORT int nvctx_150(const char* key, char** out, int* len, char* err, int errLen);
NV_EXPORT int nvctx_151(const char* key, const char* bytes, int len, char* err, int errLen);
NV_EXPORT int nvctx_152(const char* key);
NV_EXPORT int nvctx_153(const char* key, char* err, int errLen);
// ---- texts (160-163) ----
NV_EXPORT int nvctx_160(const char* key, char** out, int* len, char* err, int errLen);
NV_EXPORT int nvctx_161(const char* key, const char* value, char* err, int errLen);
NV_EXPORT int nvctx_162(const char* key);  // 1 when the key exists (any kind), else 0
NV_EXPORT int nvctx_163(const char* key, char* err, int errLen);
// ---- handles and object references (170-173), pointer-sized ----
NV_EXPORT int nvctx_170(const char* key, std::intptr_t* handle, char* err, int errLen);
NV_EXPORT int nvctx_171(const char* key, void* object, char* err, int errLen);
NV_EXPORT int nvctx_172(const char* key, void** object, char* err, int errLen);
NV_EXPORT int nvctx_173(const char* key, char* err, int errLen);

// ---- records (200-206) ----
NV_EXPORT int nvctx_200(const char* key, char** line, char* err, int errLen);  // record line
NV_EXPORT int nvctx_201(const char* key, const char* line, char* err, int errLen);
NV_EXPORT int nvctx_202(const char* key, const char* field, char** value, char* err, int errLen);
NV_EXPORT int nvctx_203(const char* key, const char* field, const char* value, char* err, int errLen);
// 204: like 200, but an absent key gives an empty record instead of failing.
NV_EXPORT int nvctx_204(const char* key, char** line, char* err, int errLen);
NV_EXPORT int nvctx_205(const char* key);
NV_EXPORT int nvctx_206(const char* key, char* err, int errLen);
// ---- sectioned records (210-216): section name to one record, as TIni text ----
NV_EXPORT int nvctx_210(const char* key, char** text, char* err, int errLen);
NV_EXPORT int nvctx_211(const char* key, const char* text, char* err, int errLen);
NV_EXPORT int nvctx_212(const char* key, const char* section, char** line, char* err, int errLen);
NV_EXPORT int nvctx_213(const char* key, const char* section, const char* line, char* err, int errLen);
NV_EXPORT int nvctx_214(const char* key, const char* section);  // 1 when the section exists
NV_EXPORT int nvctx_215(const char* key, char* err, int errLen);
NV_EXPORT int nvctx_216(const char* key, char** names, char* err, int errLen);  // lines, CR LF
// ---- record lists (220-228) ----
NV_EXPORT int nvctx_220(const char* key, char** lines, char* err, int errLen);
NV_EXPORT int nvctx_221(const char* key, const char* lines, char* err, int errLen);
NV_EXPORT int nvctx_222(const char* key, int* count, char* err, int errLen);
NV_EXPORT int nvctx_223(const char* key, int index, char** line, char* err, int errLen);
NV_EXPORT int nvctx_224(const char* key, const char* line, char* err, int errLen);  // append
NV_EXPORT int nvctx_225(const char* key, int index, const char* line, char* err, int errLen);
NV_EXPORT int nvctx_226(const char* key, int index, char* err, int errLen);  // delete one row
NV_EXPORT int nvctx_227(const char* key);
NV_EXPORT int nvctx_228(const char* key, char* err, int errLen);
// ---- record sets (230-238): section name to a record list, as TIniPlus text ----
NV_EXPORT int nvctx_230(const char* key, char** text, char* err, int errLen);
NV_EXPORT int nvctx_231(const char* key, const char* text, char* err, int errLen);
NV_EXPORT int nvctx_232(const char* key, const char* section, char** lines, char* err, int errLen);
NV_EXPORT int nvctx_233(const char* key, const char* section, const char* lines, char* err, int errLen);
NV_EXPORT int nvctx_234(const char* key, const char* section, int* count, char* err, int errLen);
NV_EXPORT int nvctx_235(const char* key, const char* section, const char* line, char* err, int errLen);
NV_EXPORT int nvctx_236(const char* key, char** names, char* err, int errLen);
NV_EXPORT int nvctx_237(const char* key);
NV_EXPORT int nvctx_238(const char* key, char* err, int errLen);

// ---- parameter store, TIni tables (300-312) ----
// A table is a TIni text: sections of key=value pairs, pairs in stored order, a key may repeat.
NV_EXPORT int nvctx_300(const char* table, char** text, char* err, int errLen);  // whole table
NV_EXPORT int nvctx_301(const char* table, const char* text, char* err, int errLen);
NV_EXPORT int nvctx_302(const char* table);                         // 1 when the table exists
NV_EXPORT int nvctx_303(const char* table, char* err, int errLen);  // remove the table
NV_EXPORT int nvctx_304(char** names, char* err, int errLen);       // table names, CR LF lines
NV_EXPORT int nvctx_305(const char* table, char** sections, char* err, int errLen);
// 306: one section as a record line ("KEY=value ;" per pair; of repeated keys the last wins).
NV_EXPORT int nvctx_306(const char* table, const char* section, char** line, char* err, int errLen);
// 307: replaces one section by the pairs of a record line.
NV_EXPORT int nvctx_307(const char* table, const char* section, const char* line, char* err, int errLen);
// 308: the value of the first pair with that key ("" when section or key is missing).
NV_EXPORT int nvctx_308(const char* table, const char* section, const char* key, char** value, char* err, int errLen);
// 309: the first key whose value equals `value` ("" when none).
NV_EXPORT int nvctx_309(const char* table, const char* section, const char* value, char** key, char* err, int errLen);
// 310: sets one value (an existing pair is replaced, else appended; section created).
NV_EXPORT int nvctx_310(const char* table, const char* section, const char* key, const char* value, char* err,
                        int errLen);
// 311: one section as its pair lines "key=value" CR LF, stored order, repeated keys kept.
NV_EXPORT int nvctx_311(const char* table, const char* section, char** text, char* err, int errLen);
NV_EXPORT int nvctx_312(const char* table, const char* section);  // 1 when the section exists
// Reading a missing table (300, 305, 306, 308, 309, 311) fails with "Table <name> not found".

// ---- parameter store, record-set tables (350-361) ----
NV_EXPORT int nvctx_350(const char* table, char** text, char* err, int errLen);  // TIniPlus text
NV_EXPORT int nvctx_351(const char* table, const char* text, char* err, int errLen);
NV_EXPORT int nvctx_352(const char* table);
NV_EXPORT int nvctx_353(const char* table, char* err, int errLen);
NV_EXPORT int nvctx_354(const char* table, char** sections, char* err, int errLen);
// 355: the records of one section as record lines, each ended by CR LF ("" when missing).
NV_EXPORT int nvctx_355(const char* table, const char* section, char** lines, char* err, int errLen);
NV_EXPORT int nvctx_356(const char* table, const char* section, const char* lines, char* err, int errLen);
NV_EXPORT int nvctx_357(const char* table, const char* section, int* count, char* err, int errLen);
NV_EXPORT int nvctx_358(const char* table, const char* section, int index, char** line, char* err, int errLen);
// 359: one field of record `index` ("" when the record or field is missing).
NV_EXPORT int nvctx_359(const char* table, const char* section, int index, const char* field, char** value, char* err,
                        int errLen);
// 360: the first record whose `field` equals `value`, as a record line ("" when none).
NV_EXPORT int nvctx_360(const char* table, const char* section, const char* field, const char* value, char** line,
                        char* err, int errLen);
// 361: appends one record line to a section (table and section created when missing).
NV_EXPORT int nvctx_361(const char* table, const char* section, const char* line, char* err, int errLen);

// ---- Helpers for the client and tests (not part of the ordinal binding) ----
// Empties every store, the parameter tables and the registered modules.
NV_EXPORT void nvctx_reset();
// Registers a loaded module (a dlopen handle) under `name`; the call of ordinal 5 goes to its
// "CallFuncEx" (int (const char* command, const char* params, char** answer), the answer released
// by the module's "FreeBuffer") when exported, else to its "CallFunc" with an empty answer.
// Returns 0, or -1 when the handle exports neither.
NV_EXPORT int nvctx_register_module(const char* name, void* handle);
// Registers an in-process handler under `name` (replacing an earlier one of that name).
NV_EXPORT int nvctx_register_handler(const char* name, NVCtxModuleHandler handler, void* context);
NV_EXPORT void nvctx_unregister_module(const char* name);
// Makes every service fail with `error` while `error` is non-null (tests of failing hosts).
NV_EXPORT void nvctx_fail_all(const char* error);
