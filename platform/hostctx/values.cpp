// Ordinals 1-7 and the typed values 110-238 of the host context library.
#include <cstdlib>
#include <cstring>

#include "ctxapi.h"

using namespace nvctx;

namespace {

// A missing key and a key of another kind fail with different texts. Both are thrown, so the
// caller's Guard turns them into the service's failure.
Value* FindKind(const std::string& key, Kind kind) {
  auto& values = ContextStore::Get().values;
  auto it = values.find(key);
  if (it == values.end()) throw CtxError("Key " + key + " not found");
  if (it->second.kind != kind) throw CtxError("Key " + key + " holds another kind of value");
  return &it->second;
}

// Absence and a kind mismatch are treated alike here. Writers use this to start from an empty
// value when the key holds another kind, which Put then replaces.
Value* FindOrNull(const std::string& key, Kind kind) {
  auto& values = ContextStore::Get().values;
  auto it = values.find(key);
  if (it == values.end() || it->second.kind != kind) return nullptr;
  return &it->second;
}

// Assignment replaces both the value and its kind, which is how writing a key changes its kind.
void Put(const std::string& key, Value value) { ContextStore::Get().values[key] = std::move(value); }

Value Make(Kind kind) {
  Value value;
  value.kind = kind;
  return value;
}

// A failure text set by nvctx_fail_all makes every existence test answer 0 rather than report an
// error.
int Test(const char* key, Kind kind) {
  std::lock_guard lock(ContextStore::Get().Lock());
  if (key == nullptr || ContextStore::Get().failure) return 0;
  return FindOrNull(key, kind) != nullptr ? 1 : 0;
}

int RemoveKind(const char* key, Kind kind, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto& values = ContextStore::Get().values;
    auto it = values.find(Text(key));
    // Only a key of the matching kind is erased. A key of another kind, or an absent key, is left
    // alone and the call still succeeds.
    if (it != values.end() && it->second.kind == kind) values.erase(it);
  });
}

int GetInteger(const char* key, std::int64_t* value, char* err, int errLen) {
  return Guard(err, errLen, [&] { *value = FindKind(Text(key), Kind::Integer)->integer; });
}

int SetInteger(const char* key, std::int64_t value, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    Value v = Make(Kind::Integer);
    v.integer = value;
    Put(Text(key), v);
  });
}

int GetTextKind(const char* key, Kind kind, char** out, int* len, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    // Binary, text, record, record-list, sectioned-record and record-set values all keep their
    // content in `text`. One reader serves them all, and the kind check decides which one is
    // accepted.
    const std::string& text = FindKind(Text(key), kind)->text;
    // The length lets binary values holding NUL be read back whole; callers that pass null skip
    // it.
    if (len != nullptr) *len = static_cast<int>(text.size());
    *out = Hand(text);
  });
}

int SetTextKind(const char* key, Kind kind, std::string text, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    Value v = Make(kind);
    v.text = std::move(text);
    Put(Text(key), v);
  });
}

// The list is kept as joined text, so each list operation splits it into a copy and StoreList
// writes the text back.
std::vector<std::string> ListOf(const char* key) { return SplitLines(FindKind(Text(key), Kind::RecordList)->text); }

void StoreList(const char* key, const std::vector<std::string>& lines) {
  Value v = Make(Kind::RecordList);
  v.text = JoinLines(lines);
  Put(Text(key), v);
}

// Both a negative index and an index equal to the size fail. For three rows, index 3 gives "Row 3
// out of range".
size_t RowIndex(int index, size_t size) {
  if (index < 0 || static_cast<size_t>(index) >= size) throw CtxError("Row " + std::to_string(index) + " out of range");
  return static_cast<size_t>(index);
}

RecordSet SetOf(const char* key) { return ParseRecordSet(FindKind(Text(key), Kind::RecordSet)->text); }

void StoreSet(const char* key, const RecordSet& set) {
  Value v = Make(Kind::RecordSet);
  v.text = WriteRecordSet(set);
  Put(Text(key), v);
}

RecordSet SetOrEmpty(const char* key) {
  // A missing key or a key of another kind both start an empty set, which the writer then stores
  // over any old value.
  Value* value = FindOrNull(Text(key), Kind::RecordSet);
  return value == nullptr ? RecordSet() : ParseRecordSet(value->text);
}

using Sectioned = std::map<std::string, std::map<std::string, std::string>>;

Sectioned SectionedOf(const char* key) {
  return ParseSectionedRecord(FindKind(Text(key), Kind::SectionedRecord)->text);
}

void StoreSectioned(const char* key, const Sectioned& ini) {
  Value v = Make(Kind::SectionedRecord);
  v.text = WriteSectionedRecord(ini);
  Put(Text(key), v);
}

}  // namespace

// ---- General ----
int nvctx_1() { return 1; }

// One extra zero byte is allocated, so even a buffer filled to `size` bytes stays NUL-terminated.
// A size of 0 gives a one-byte buffer holding only the terminator.
char* nvctx_2(int size) { return size < 0 ? nullptr : static_cast<char*>(std::calloc(size + 1, 1)); }

void nvctx_3(char* buffer) { std::free(buffer); }

int nvctx_4(const char* prefix, char** out, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    std::string lines, wanted = Text(prefix);
    for (const auto& [key, value] : ContextStore::Get().values)
      if (key.compare(0, wanted.size(), wanted) == 0) lines += key + "\r\n";
    *out = Hand(lines);
  });
}

int nvctx_7(const char* key, char* err, int errLen) {
  // Any kind is erased, and erasing an absent key still succeeds.
  return Guard(err, errLen, [&] { ContextStore::Get().values.erase(Text(key)); });
}

// ---- Integers ----
int nvctx_110(const char* key, int* value, char* err, int errLen) {
  std::int64_t wide = 0;
  int rc = GetInteger(key, &wide, err, errLen);
  // The 32-bit reader shares the key's 64-bit integer and converts it to int with static_cast.
  if (rc == 0) *value = static_cast<int>(wide);
  return rc;
}
int nvctx_111(const char* key, int value, char* err, int errLen) { return SetInteger(key, value, err, errLen); }
int nvctx_112(const char* key) { return Test(key, Kind::Integer); }
int nvctx_113(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::Integer, err, errLen); }
int nvctx_120(const char* key, std::int64_t* value, char* err, int errLen) {
  return GetInteger(key, value, err, errLen);
}
int nvctx_121(const char* key, std::int64_t value, char* err, int errLen) {
  return SetInteger(key, value, err, errLen);
}
int nvctx_122(const char* key) { return Test(key, Kind::Integer); }
int nvctx_123(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::Integer, err, errLen); }
int nvctx_130(const char* key, int* value, char* err, int errLen) {
  std::int64_t wide = 0;
  int rc = GetInteger(key, &wide, err, errLen);
  // Any non-zero stored integer reads as 1, so a key written as 5 through 111 reads true here.
  if (rc == 0) *value = wide != 0 ? 1 : 0;
  return rc;
}
int nvctx_131(const char* key, int value, char* err, int errLen) {
  // The value is stored as 0 or 1, so booleans read back through 110 as exactly 0 or 1.
  return SetInteger(key, value != 0 ? 1 : 0, err, errLen);
}
int nvctx_132(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::Integer, err, errLen); }

// ---- Floating values ----
int nvctx_140(const char* key, double* value, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    // An integer key reads as a double before the float lookup. A missing key or any other kind
    // then fails inside FindKind.
    if (Value* integer = FindOrNull(Text(key), Kind::Integer)) {
      *value = static_cast<double>(integer->integer);
      return;
    }
    *value = FindKind(Text(key), Kind::Float)->real;
  });
}
int nvctx_141(const char* key, double value, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    Value v = Make(Kind::Float);
    v.real = value;
    Put(Text(key), v);
  });
}
int nvctx_142(const char* key) { return Test(key, Kind::Float); }
int nvctx_143(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::Float, err, errLen); }

// ---- Binary values ----
int nvctx_150(const char* key, char** out, int* len, char* err, int errLen) {
  return GetTextKind(key, Kind::Binary, out, len, err, errLen);
}
int nvctx_151(const char* key, const char* bytes, int len, char* err, int errLen) {
  // A null pointer is accepted only with length 0, which stores an empty binary value.
  if (len < 0 || (bytes == nullptr && len > 0)) return Fail(err, errLen, "Invalid binary value");
  // The length-taking constructor keeps embedded NUL bytes that a NUL-terminated copy would cut
  // off.
  return SetTextKind(key, Kind::Binary, std::string(bytes == nullptr ? "" : bytes, len), err, errLen);
}
int nvctx_152(const char* key) { return Test(key, Kind::Binary); }
int nvctx_153(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::Binary, err, errLen); }

// ---- Texts ----
int nvctx_160(const char* key, char** out, int* len, char* err, int errLen) {
  return GetTextKind(key, Kind::Text, out, len, err, errLen);
}
int nvctx_161(const char* key, const char* value, char* err, int errLen) {
  return SetTextKind(key, Kind::Text, Text(value), err, errLen);
}
int nvctx_162(const char* key) {
  std::lock_guard lock(ContextStore::Get().Lock());
  // Unlike the kind tests, this answers 1 for a key of any kind.
  if (key == nullptr || ContextStore::Get().failure) return 0;
  return ContextStore::Get().values.count(key) != 0 ? 1 : 0;
}
int nvctx_163(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::Text, err, errLen); }

// ---- Handles and objects ----
int nvctx_170(const char* key, std::intptr_t* handle, char* err, int errLen) {
  return Guard(err, errLen, [&] { *handle = FindKind(Text(key), Kind::Handle)->handle; });
}
int nvctx_171(const char* key, void* object, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    Value v = Make(Kind::Handle);
    // Only the pointer value is stored. The object itself is neither copied nor owned by the
    // store.
    v.handle = reinterpret_cast<std::intptr_t>(object);
    Put(Text(key), v);
  });
}
int nvctx_172(const char* key, void** object, char* err, int errLen) {
  return Guard(err, errLen, [&] { *object = reinterpret_cast<void*>(FindKind(Text(key), Kind::Handle)->handle); });
}
int nvctx_173(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::Handle, err, errLen); }

// ---- Records ----
int nvctx_200(const char* key, char** line, char* err, int errLen) {
  return GetTextKind(key, Kind::Record, line, nullptr, err, errLen);
}
int nvctx_201(const char* key, const char* line, char* err, int errLen) {
  // A parse followed by a write puts the fields into canonical byte-wise name order before
  // storing.
  return SetTextKind(key, Kind::Record, WriteRecordLine(ParseRecordLine(Text(line))), err, errLen);
}
int nvctx_202(const char* key, const char* field, char** value, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto record = ParseRecordLine(FindKind(Text(key), Kind::Record)->text);
    *value = Hand(record[Text(field)]);
  });
}
int nvctx_203(const char* key, const char* field, const char* value, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    // A missing key, or a key of another kind, starts a new record holding only this field.
    Value* stored = FindOrNull(Text(key), Kind::Record);
    auto record = stored ? ParseRecordLine(stored->text) : std::map<std::string, std::string>();
    record[Text(field)] = Text(value);
    Value v = Make(Kind::Record);
    v.text = WriteRecordLine(record);
    Put(Text(key), v);
  });
}
int nvctx_204(const char* key, char** line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    // A key of another kind also yields an empty text here instead of failing.
    Value* stored = FindOrNull(Text(key), Kind::Record);
    *line = Hand(stored ? stored->text : std::string());
  });
}
int nvctx_205(const char* key) { return Test(key, Kind::Record); }
int nvctx_206(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::Record, err, errLen); }

// ---- Sectioned records ----
int nvctx_210(const char* key, char** text, char* err, int errLen) {
  return GetTextKind(key, Kind::SectionedRecord, text, nullptr, err, errLen);
}
int nvctx_211(const char* key, const char* text, char* err, int errLen) {
  // The text is parsed and rewritten, so the stored form is canonical and section order is
  // byte-wise.
  return SetTextKind(key, Kind::SectionedRecord, WriteSectionedRecord(ParseSectionedRecord(Text(text))), err, errLen);
}
int nvctx_212(const char* key, const char* section, char** line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto ini = SectionedOf(key);
    auto it = ini.find(Text(section));
    // A missing section fails here, while 232 answers an empty text for a missing section.
    if (it == ini.end()) throw CtxError("Section " + Text(section) + " not found in " + Text(key));
    *line = Hand(WriteRecordLine(it->second));
  });
}
int nvctx_213(const char* key, const char* section, const char* line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    Value* stored = FindOrNull(Text(key), Kind::SectionedRecord);
    Sectioned ini = stored ? ParseSectionedRecord(stored->text) : Sectioned();
    // The whole section is replaced by the parsed record, not merged field by field.
    ini[Text(section)] = ParseRecordLine(Text(line));
    StoreSectioned(key, ini);
  });
}
int nvctx_214(const char* key, const char* section) {
  std::lock_guard lock(ContextStore::Get().Lock());
  if (key == nullptr || section == nullptr || ContextStore::Get().failure) return 0;
  Value* stored = FindOrNull(key, Kind::SectionedRecord);
  // The whole stored text is parsed on each test, only to look up one section.
  return stored && ParseSectionedRecord(stored->text).count(section) ? 1 : 0;
}
int nvctx_215(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::SectionedRecord, err, errLen); }
int nvctx_216(const char* key, char** names, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    std::vector<std::string> list;
    for (const auto& [name, record] : SectionedOf(key)) list.push_back(name);
    *names = Hand(JoinLines(list));
  });
}

// ---- Record lists ----
int nvctx_220(const char* key, char** lines, char* err, int errLen) {
  return GetTextKind(key, Kind::RecordList, lines, nullptr, err, errLen);
}
int nvctx_221(const char* key, const char* lines, char* err, int errLen) {
  // SplitLines drops empty lines and JoinLines ends each line with CR LF, so stored list text is
  // canonical.
  return Guard(err, errLen, [&] { StoreList(key, SplitLines(Text(lines))); });
}
int nvctx_222(const char* key, int* count, char* err, int errLen) {
  return Guard(err, errLen, [&] { *count = static_cast<int>(ListOf(key).size()); });
}
int nvctx_223(const char* key, int index, char** line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto rows = ListOf(key);
    *line = Hand(rows[RowIndex(index, rows.size())]);
  });
}
int nvctx_224(const char* key, const char* line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    Value* stored = FindOrNull(Text(key), Kind::RecordList);
    auto rows = stored ? SplitLines(stored->text) : std::vector<std::string>();
    // The appended line is normalized, while 221 stores lines as given.
    rows.push_back(WriteRecordLine(ParseRecordLine(Text(line))));
    StoreList(key, rows);
  });
}
int nvctx_225(const char* key, int index, const char* line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto rows = ListOf(key);
    rows[RowIndex(index, rows.size())] = WriteRecordLine(ParseRecordLine(Text(line)));
    StoreList(key, rows);
  });
}
int nvctx_226(const char* key, int index, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto rows = ListOf(key);
    // Later rows move down by one. Deleting index 1 of rows a, b, c leaves a, c.
    rows.erase(rows.begin() + static_cast<long>(RowIndex(index, rows.size())));
    StoreList(key, rows);
  });
}
int nvctx_227(const char* key) { return Test(key, Kind::RecordList); }
int nvctx_228(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::RecordList, err, errLen); }

// ---- Record sets ----
int nvctx_230(const char* key, char** text, char* err, int errLen) {
  return GetTextKind(key, Kind::RecordSet, text, nullptr, err, errLen);
}
int nvctx_231(const char* key, const char* text, char* err, int errLen) {
  return Guard(err, errLen, [&] { StoreSet(key, ParseRecordSet(Text(text))); });
}
int nvctx_232(const char* key, const char* section, char** lines, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto set = SetOf(key);
    auto it = set.find(Text(section));
    *lines = Hand(it == set.end() ? std::string() : JoinLines(it->second));
  });
}
int nvctx_233(const char* key, const char* section, const char* lines, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto set = SetOrEmpty(key);
    // The whole section is replaced by the given lines, and the set is created when the key holds
    // none.
    set[Text(section)] = SplitLines(Text(lines));
    StoreSet(key, set);
  });
}
int nvctx_234(const char* key, const char* section, int* count, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto set = SetOf(key);
    auto it = set.find(Text(section));
    *count = it == set.end() ? 0 : static_cast<int>(it->second.size());
  });
}
int nvctx_235(const char* key, const char* section, const char* line, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    auto set = SetOrEmpty(key);
    // operator[] creates the section, so the first append to a new section also creates it.
    set[Text(section)].push_back(WriteRecordLine(ParseRecordLine(Text(line))));
    StoreSet(key, set);
  });
}
int nvctx_236(const char* key, char** names, char* err, int errLen) {
  return Guard(err, errLen, [&] {
    std::vector<std::string> list;
    // Section names follow the parsed map's byte-wise order.
    for (const auto& [name, rows] : SetOf(key)) list.push_back(name);
    *names = Hand(JoinLines(list));
  });
}
int nvctx_237(const char* key) { return Test(key, Kind::RecordSet); }
int nvctx_238(const char* key, char* err, int errLen) { return RemoveKind(key, Kind::RecordSet, err, errLen); }
