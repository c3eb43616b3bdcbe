#pragma once
// THostContext: the binding of the host context library (libnvhostctx.so) by ordinal number.
// One process-wide binding, created by the first start-up and kept for the life of the process;
// later start-ups reuse it. Every reader and writer below names its host key and raises
// TException with the host's error text when the service fails; only HasKey never raises.
// The C signatures of the ordinals are in platform/hostctx/include/nvplatform/hostctx.h.
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "formats/nvproperty.h"
#include "formats/texception.h"

class THostContext {
 public:
  // Binds the library `lib` (a dlopen handle) the first time; later calls return the existing
  // binding unchanged. Raises TException "NVFR039" when any required ordinal is missing (and then
  // binds nothing), or a plain TException when `lib` is null.
  static THostContext& Bind(void* lib);
  // The binding; raises TException when nothing is bound yet.
  static THostContext& Instance();
  static bool IsBound();

  THostContext(const THostContext&) = delete;
  THostContext& operator=(const THostContext&) = delete;

  void* Library() const { return lib_; }
  std::thread::id CreatorThread() const { return thread_; }
  // The raw entry point of a resolved ordinal (null for an ordinal outside the bound list).
  void* Entry(int ordinal) const;

  // 32-bit integers (ordinals 110, 111), e.g. SYS:BASE:SIMULATETAB, SYS:USER:CERTLOGIN.
  int GetInt(const std::string& key) const;
  void SetInt(const std::string& key, int value) const;
  // Integers of the second family (120, 121), e.g. SYS:USER:STATUS, SYS:BASE:ALIGN.
  std::int64_t GetLong(const std::string& key) const;
  void SetLong(const std::string& key, std::int64_t value) const;
  // Booleans (130, 131).
  bool GetBool(const std::string& key) const;
  void SetBool(const std::string& key, bool value) const;
  // Floating values (140, 141), e.g. SYS:BASE:DPI (1 at normal size).
  double GetFloat(const std::string& key) const;
  void SetFloat(const std::string& key, double value) const;
  // Binary values (150, 151): any bytes, NUL included.
  std::string GetBinary(const std::string& key) const;
  void SetBinary(const std::string& key, const std::string& bytes) const;
  // Texts (160, 161, 163), GBK bytes copied out before the host buffer is released.
  std::string GetText(const std::string& key) const;
  void SetText(const std::string& key, const std::string& value) const;
  void RemoveText(const std::string& key) const;
  // Key test (162): true when the host holds the key; never raises.
  bool HasKey(const std::string& key) const noexcept;
  // Handles (170): library handles and window handles, pointer-sized.
  std::intptr_t GetHandle(const std::string& key) const;
  // Object references (171, 172, 173). GetObject raises when the key is absent.
  void SetObject(const std::string& key, void* object) const;
  void* GetObject(const std::string& key) const;
  void RemoveObject(const std::string& key) const;

  // A record as one record line (200, 201); GetRecordLineOrEmpty (204) gives "" for an absent
  // key. Parse with TIniPlus::ParseString (formats) to get an NVProperty.
  std::string GetRecordLine(const std::string& key) const;
  std::string GetRecordLineOrEmpty(const std::string& key) const;
  void SetRecordLine(const std::string& key, const std::string& line) const;
  // A record list as record lines each ended by CR LF (220, 221), e.g. SYS:USER:VPAUTY.
  std::string GetRecordLines(const std::string& key) const;
  void SetRecordLines(const std::string& key, const std::string& lines) const;
  // The same values parsed: a record (200; GetRecordOrEmpty uses 204) and a record list (220),
  // line-break tokens restored.
  NVProperty GetRecord(const std::string& key) const;
  NVProperty GetRecordOrEmpty(const std::string& key) const;
  NVPropertyVector GetRecords(const std::string& key) const;
  void SetRecord(const std::string& key, const NVProperty& record) const;
  void SetRecords(const std::string& key, const NVPropertyVector& records) const;

  // Parameter store, TIni tables behind SYS:PROP: keys.
  std::string GetTable(const std::string& table) const;                                     // 300
  void SetTable(const std::string& table, const std::string& text) const;                   // 301
  std::string GetTableSection(const std::string& table, const std::string& section) const;  // 306
  std::string GetTableValue(const std::string& table, const std::string& section,
                            const std::string& key) const;  // 308
  std::string GetTableKey(const std::string& table, const std::string& section,
                          const std::string& value) const;                                      // 309
  std::string GetTableSectionText(const std::string& table, const std::string& section) const;  // 311
  // Parameter store, record-set tables.
  std::string GetRecordSetTable(const std::string& table) const;                                // 350
  void SetRecordSetTable(const std::string& table, const std::string& text) const;              // 351
  std::string GetRecordSetSection(const std::string& table, const std::string& section) const;  // 355

  // Inter-module call (5): the target module's answer text. Callers that talk to a module on
  // behalf of a window use the host services (they tell the main window first, message 1227).
  std::string CallModule(const std::string& module, const std::string& command, const std::string& params) const;

 private:
  explicit THostContext(void* lib);
  template <typename F>
  F Fn(int ordinal) const;
  std::string TakeText(char* buffer, int len) const;
  std::string TakeText(char* buffer) const;

  void* lib_;
  std::thread::id thread_;
  std::map<int, void*> entries_;
};

// The ordinals that must resolve for a binding, in the host's order.
const int* RequiredHostOrdinals(int* count);
