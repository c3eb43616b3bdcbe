/*
 * Binds the host's context library by resolving each required ordinal as a symbol nvctx_<n> with
 * dlsym, and exposes those entries as typed calls on one process-wide THostContext. Bind creates
 * that instance; Instance and IsBound read it. Each getter and setter passes the key together with
 * an error buffer, and raises a TException when the entry returns nonzero. Texts allocated by the
 * host come back through TakeText, which copies them and then releases them with entry 3. The
 * record accessors sit on top of the line accessors, parsing field lines into records and writing
 * records back as lines.
 */
#include "shell/hostctx/hostcontext.h"

#include <dlfcn.h>

#include "formats/recordsettext.h"
#include "formats/tiniplus.h"

#include <memory>
#include <vector>

namespace {

// Each call hands the host a zero-filled buffer of this size for its error text, so a failure that
// writes nothing leaves an empty string and Raise falls back to its own message.
constexpr int kErrLen = 256;

// These are the ordinals the constructor must find. The list starts with fixed numbers and then
// appends inclusive ranges; for example, range(200, 206) adds the seven ordinals 200 to 206.
std::vector<int> BuildRequiredOrdinals() {
  std::vector<int> list = {1,   2,   3,   4,   7,   5,   6,   110, 111, 112, 113, 120, 121, 122, 123, 130, 131,
                           132, 140, 141, 142, 143, 150, 151, 152, 153, 160, 161, 162, 163, 170, 171, 172, 173};
  auto range = [&list](int from, int to) {
    for (int n = from; n <= to; ++n) list.push_back(n);
  };
  range(200, 206);
  range(210, 216);
  range(220, 228);
  range(230, 238);
  range(300, 312);
  range(350, 361);
  return list;
}

// Built once on first use and shared by the constructor and RequiredHostOrdinals, so both see the
// same list in the same order.
const std::vector<int>& RequiredList() {
  static const std::vector<int> list = BuildRequiredOrdinals();
  return list;
}

// The binding lives until the process ends; exit does not destroy it under a late user.
THostContext*& Slot() {
  static THostContext* binding = nullptr;
  return binding;
}

// Raises the host's error text; a service that failed without one still says which key.
[[noreturn]] void Raise(const char* err, const std::string& what) {
  // With an empty host error and key "SYS:BASE:DPI", the message reads "Host context service
  // failed: SYS:BASE:DPI".
  std::string text(err);
  throw TException(text.empty() ? "Host context service failed: " + what : text);
}

using Free = void (*)(char*);
using GetInt = int (*)(const char*, int*, char*, int);
using SetInt = int (*)(const char*, int, char*, int);
using GetI64 = int (*)(const char*, std::int64_t*, char*, int);
using SetI64 = int (*)(const char*, std::int64_t, char*, int);
using GetDbl = int (*)(const char*, double*, char*, int);
using SetDbl = int (*)(const char*, double, char*, int);
using GetBuf = int (*)(const char*, char**, int*, char*, int);
using SetBuf = int (*)(const char*, const char*, int, char*, int);
using GetStr = int (*)(const char*, char**, char*, int);
using SetStr = int (*)(const char*, const char*, char*, int);
using KeyOp = int (*)(const char*, char*, int);
using KeyTest = int (*)(const char*);
using GetPtr = int (*)(const char*, std::intptr_t*, char*, int);
using SetObj = int (*)(const char*, void*, char*, int);
using GetObj = int (*)(const char*, void**, char*, int);
using GetSec = int (*)(const char*, const char*, char**, char*, int);
using GetVal = int (*)(const char*, const char*, const char*, char**, char*, int);
using CallMod = int (*)(const char*, const char*, const char*, char**, char*, int);

}  // namespace

// The returned pointer stays valid for the life of the process, because the list is a
// function-local static that is never changed after it is built.
const int* RequiredHostOrdinals(int* count) {
  *count = static_cast<int>(RequiredList().size());
  return RequiredList().data();
}

// Every required ordinal is resolved before the object exists. The first missing symbol throws
// NVFR039, and because Bind stores the pointer only after construction succeeds, nothing is left
// bound.
THostContext::THostContext(void* lib) : lib_(lib), thread_(std::this_thread::get_id()) {
  for (int ordinal : RequiredList()) {
    // Symbols are named by ordinal, so ordinal 110 is looked up as nvctx_110.
    void* entry = dlsym(lib, ("nvctx_" + std::to_string(ordinal)).c_str());
    if (entry == nullptr) throw TException("NVFR039");
    entries_[ordinal] = entry;
  }
}

THostContext& THostContext::Bind(void* lib) {
  auto& slot = Slot();
  // Only the first successful call binds. Later calls return the existing instance and ignore
  // `lib`, even a null one; a null `lib` is rejected only while nothing is bound.
  if (slot) return *slot;
  if (lib == nullptr) throw TException("Host context library handle is null");
  slot = new THostContext(lib);
  return *slot;
}

THostContext& THostContext::Instance() {
  auto& slot = Slot();
  // This throws rather than returning null, so callers that may run unbound should test IsBound
  // first or catch the TException.
  if (!slot) throw TException("Host context library not bound");
  return *slot;
}

bool THostContext::IsBound() { return Slot() != nullptr; }

// Returns null for an ordinal the constructor did not store.
void* THostContext::Entry(int ordinal) const {
  auto it = entries_.find(ordinal);
  return it == entries_.end() ? nullptr : it->second;
}

template <typename F>
F THostContext::Fn(int ordinal) const {
  // Casts the stored entry to whatever signature the caller names. Nothing checks that signature
  // against the host, so each wrapper must use the type that belongs to its ordinal.
  return reinterpret_cast<F>(Entry(ordinal));
}

// Copies exactly `len` bytes, so values with embedded zero bytes survive intact. A zero or
// negative `len` yields an empty string, but the buffer is still released through entry 3.
std::string THostContext::TakeText(char* buffer, int len) const {
  if (buffer == nullptr) return std::string();
  std::string text(buffer, len > 0 ? static_cast<size_t>(len) : 0);
  Fn<Free>(3)(buffer);
  return text;
}

// This overload serves entries that return a zero-terminated text without a length; the copy stops
// at the first zero byte.
std::string THostContext::TakeText(char* buffer) const {
  if (buffer == nullptr) return std::string();
  std::string text(buffer);
  Fn<Free>(3)(buffer);
  return text;
}

int THostContext::GetInt(const std::string& key) const {
  char err[kErrLen] = {};
  int value = 0;
  // Integers use entry 110. GetBool below shares the same signature with entry 130 and reads any
  // nonzero value as true.
  if (Fn<::GetInt>(110)(key.c_str(), &value, err, kErrLen) != 0) Raise(err, key);
  return value;
}

void THostContext::SetInt(const std::string& key, int value) const {
  char err[kErrLen] = {};
  if (Fn<::SetInt>(111)(key.c_str(), value, err, kErrLen) != 0) Raise(err, key);
}

std::int64_t THostContext::GetLong(const std::string& key) const {
  char err[kErrLen] = {};
  std::int64_t value = 0;
  if (Fn<GetI64>(120)(key.c_str(), &value, err, kErrLen) != 0) Raise(err, key);
  return value;
}

void THostContext::SetLong(const std::string& key, std::int64_t value) const {
  char err[kErrLen] = {};
  if (Fn<SetI64>(121)(key.c_str(), value, err, kErrLen) != 0) Raise(err, key);
}

bool THostContext::GetBool(const std::string& key) const {
  char err[kErrLen] = {};
  int value = 0;
  if (Fn<::GetInt>(130)(key.c_str(), &value, err, kErrLen) != 0) Raise(err, key);
  return value != 0;
}

void THostContext::SetBool(const std::string& key, bool value) const {
  char err[kErrLen] = {};
  // Booleans travel as 1 or 0 through the integer setter's signature.
  if (Fn<::SetInt>(131)(key.c_str(), value ? 1 : 0, err, kErrLen) != 0) Raise(err, key);
}

double THostContext::GetFloat(const std::string& key) const {
  char err[kErrLen] = {};
  double value = 0;
  if (Fn<GetDbl>(140)(key.c_str(), &value, err, kErrLen) != 0) Raise(err, key);
  return value;
}

void THostContext::SetFloat(const std::string& key, double value) const {
  char err[kErrLen] = {};
  if (Fn<SetDbl>(141)(key.c_str(), value, err, kErrLen) != 0) Raise(err, key);
}

std::string THostContext::GetBinary(const std::string& key) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  int len = 0;
  if (Fn<GetBuf>(150)(key.c_str(), &out, &len, err, kErrLen) != 0) Raise(err, key);
  return TakeText(out, len);
}

void THostContext::SetBinary(const std::string& key, const std::string& bytes) const {
  char err[kErrLen] = {};
  if (Fn<SetBuf>(151)(key.c_str(), bytes.data(), static_cast<int>(bytes.size()), err, kErrLen) != 0) Raise(err, key);
}

std::string THostContext::GetText(const std::string& key) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  int len = 0;
  // Texts are read through the buffer-and-length signature, like binary values, but SetText writes
  // them as zero-terminated strings, so they stop at the first zero byte.
  if (Fn<GetBuf>(160)(key.c_str(), &out, &len, err, kErrLen) != 0) Raise(err, key);
  return TakeText(out, len);
}

void THostContext::SetText(const std::string& key, const std::string& value) const {
  char err[kErrLen] = {};
  if (Fn<SetStr>(161)(key.c_str(), value.c_str(), err, kErrLen) != 0) Raise(err, key);
}

void THostContext::RemoveText(const std::string& key) const {
  char err[kErrLen] = {};
  if (Fn<KeyOp>(163)(key.c_str(), err, kErrLen) != 0) Raise(err, key);
}

// This takes no error buffer and cannot throw; a nonzero result from entry 162 means the key
// exists.
bool THostContext::HasKey(const std::string& key) const noexcept { return Fn<KeyTest>(162)(key.c_str()) != 0; }

std::intptr_t THostContext::GetHandle(const std::string& key) const {
  char err[kErrLen] = {};
  std::intptr_t handle = 0;
  if (Fn<GetPtr>(170)(key.c_str(), &handle, err, kErrLen) != 0) Raise(err, key);
  return handle;
}

void THostContext::SetObject(const std::string& key, void* object) const {
  char err[kErrLen] = {};
  if (Fn<SetObj>(171)(key.c_str(), object, err, kErrLen) != 0) Raise(err, key);
}

void* THostContext::GetObject(const std::string& key) const {
  char err[kErrLen] = {};
  void* object = nullptr;
  if (Fn<GetObj>(172)(key.c_str(), &object, err, kErrLen) != 0) Raise(err, key);
  return object;
}

void THostContext::RemoveObject(const std::string& key) const {
  char err[kErrLen] = {};
  if (Fn<KeyOp>(173)(key.c_str(), err, kErrLen) != 0) Raise(err, key);
}

std::string THostContext::GetRecordLine(const std::string& key) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  if (Fn<GetStr>(200)(key.c_str(), &out, err, kErrLen) != 0) Raise(err, key);
  return TakeText(out);
}

std::string THostContext::GetRecordLineOrEmpty(const std::string& key) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  // GetRecordLineOrEmpty differs from GetRecordLine only in calling entry 204 instead of 200.
  if (Fn<GetStr>(204)(key.c_str(), &out, err, kErrLen) != 0) Raise(err, key);
  return TakeText(out);
}

void THostContext::SetRecordLine(const std::string& key, const std::string& line) const {
  char err[kErrLen] = {};
  if (Fn<SetStr>(201)(key.c_str(), line.c_str(), err, kErrLen) != 0) Raise(err, key);
}

std::string THostContext::GetRecordLines(const std::string& key) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  if (Fn<GetStr>(220)(key.c_str(), &out, err, kErrLen) != 0) Raise(err, key);
  return TakeText(out);
}

void THostContext::SetRecordLines(const std::string& key, const std::string& lines) const {
  char err[kErrLen] = {};
  if (Fn<SetStr>(221)(key.c_str(), lines.c_str(), err, kErrLen) != 0) Raise(err, key);
}

std::string THostContext::GetTable(const std::string& table) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  // Table calls pass the table name, not the section or key, as Raise's fallback subject.
  if (Fn<GetStr>(300)(table.c_str(), &out, err, kErrLen) != 0) Raise(err, table);
  return TakeText(out);
}

void THostContext::SetTable(const std::string& table, const std::string& text) const {
  char err[kErrLen] = {};
  if (Fn<SetStr>(301)(table.c_str(), text.c_str(), err, kErrLen) != 0) Raise(err, table);
}

std::string THostContext::GetTableSection(const std::string& table, const std::string& section) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  if (Fn<GetSec>(306)(table.c_str(), section.c_str(), &out, err, kErrLen) != 0) Raise(err, table);
  return TakeText(out);
}

std::string THostContext::GetTableValue(const std::string& table, const std::string& section,
                                        const std::string& key) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  if (Fn<GetVal>(308)(table.c_str(), section.c_str(), key.c_str(), &out, err, kErrLen) != 0) Raise(err, table);
  return TakeText(out);
}

std::string THostContext::GetTableKey(const std::string& table, const std::string& section,
                                      const std::string& value) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  if (Fn<GetVal>(309)(table.c_str(), section.c_str(), value.c_str(), &out, err, kErrLen) != 0) Raise(err, table);
  return TakeText(out);
}

std::string THostContext::GetTableSectionText(const std::string& table, const std::string& section) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  if (Fn<GetSec>(311)(table.c_str(), section.c_str(), &out, err, kErrLen) != 0) Raise(err, table);
  return TakeText(out);
}

std::string THostContext::GetRecordSetTable(const std::string& table) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  if (Fn<GetStr>(350)(table.c_str(), &out, err, kErrLen) != 0) Raise(err, table);
  return TakeText(out);
}

void THostContext::SetRecordSetTable(const std::string& table, const std::string& text) const {
  char err[kErrLen] = {};
  if (Fn<SetStr>(351)(table.c_str(), text.c_str(), err, kErrLen) != 0) Raise(err, table);
}

std::string THostContext::GetRecordSetSection(const std::string& table, const std::string& section) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  if (Fn<GetSec>(355)(table.c_str(), section.c_str(), &out, err, kErrLen) != 0) Raise(err, table);
  return TakeText(out);
}

std::string THostContext::CallModule(const std::string& module, const std::string& command,
                                     const std::string& params) const {
  char err[kErrLen] = {};
  char* out = nullptr;
  // When the host gives no error text, the module name becomes the error subject; the reply is a
  // zero-terminated text that TakeText copies and frees.
  if (Fn<CallMod>(5)(module.c_str(), command.c_str(), params.c_str(), &out, err, kErrLen) != 0) Raise(err, module);
  return TakeText(out);
}

namespace {

// Parses one field line into a record, then unescapes only those values for which
// RecordSetText::HasToken is true, leaving the others exactly as parsed.
NVProperty ParseRecordLine(const std::string& line) {
  NVProperty record;
  TIniPlus::ParseString(line, record);
  for (auto& [name, value] : record) {
    if (!RecordSetText::HasToken(value)) continue;
    NVString restored;
    RecordSetText::AppendUnescaped(restored, value);
    value = restored;
  }
  return record;
}

std::string RecordLine(const NVProperty& record) {
  NVString line;
  RecordSetText::AppendRecord(line, record, RecordSetText::kFieldSeparator, true);
  return line;
}

}  // namespace

NVProperty THostContext::GetRecord(const std::string& key) const { return ParseRecordLine(GetRecordLine(key)); }

NVProperty THostContext::GetRecordOrEmpty(const std::string& key) const {
  return ParseRecordLine(GetRecordLineOrEmpty(key));
}

NVPropertyVector THostContext::GetRecords(const std::string& key) const {
  NVPropertyVector records;
  NVStringVector lines;
  // The host's multi-line text is split on LF, and each line then drops a trailing CR, so CRLF
  // text such as SetRecords writes parses the same as LF text.
  TIniPlus::ParseString(GetRecordLines(key), "\n", lines);
  for (auto& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto trimmed = RecordSetText::TrimSpaces(line);
    // Blank lines and lines whose first non-space character is ; or # are skipped, so "  ; note"
    // yields no record.
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    records.push_back(ParseRecordLine(std::string(trimmed)));
  }
  return records;
}

void THostContext::SetRecord(const std::string& key, const NVProperty& record) const {
  SetRecordLine(key, RecordLine(record));
}

void THostContext::SetRecords(const std::string& key, const NVPropertyVector& records) const {
  std::string lines;
  // Every record, the last one included, gets a CRLF ending, so two records give "a\r\nb\r\n";
  // GetRecords strips the CR again when reading.
  for (const auto& record : records) lines += RecordLine(record) + "\r\n";
  // Stores all the lines through entry 221, so SetRecords replaces whatever the key held before.
  SetRecordLines(key, lines);
}
