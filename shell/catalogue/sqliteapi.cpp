/*
 * Loads SQLite at run time with dlopen and resolves its entry points by name into fn_, indexed by
 * the Fn enum in the order of kNames. Load must run once before any wrapper is called; each
 * wrapper fetches its pointer through Get, casts it to the C signature and forwards its arguments,
 * turning C strings into std::string where it returns text. An entry point the library lacks stays
 * null, and only a call to that wrapper raises.
 */
#include "shell/catalogue/sqliteapi.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include "formats/texception.h"
#include "shell/catalogue/cataloguecontext.h"

namespace {

// In the order of TSqliteApi::Fn.
constexpr const char* kNames[] = {
    "sqlite3_open",          "sqlite3_exec",        "sqlite3_free",
    "sqlite3_close",         "sqlite3_key",         "sqlite3_rekey",
    "sqlite3_bind_double",   "sqlite3_bind_int",    "sqlite3_bind_text",
    "sqlite3_prepare_v2",    "sqlite3_finalize",    "sqlite3_step",
    "sqlite3_reset",         "sqlite3_errmsg",      "sqlite3_column_count",
    "sqlite3_column_double", "sqlite3_column_int",  "sqlite3_column_text",
    "sqlite3_column_type",   "sqlite3_column_name", "sqlite3_last_insert_rowid",
};

}  // namespace

// kNames and the Fn enum must stay in step: a name added to one without the other shifts every
// later lookup.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 21, "one name per entry point");

void TSqliteApi::Load(const std::vector<std::string>& paths) {
  // A second call after a successful load neither reloads nor re-resolves anything.
  if (fn_[kOpen] != nullptr) return;
  void* lib = nullptr;
  std::string loaded;
  for (const std::string& path : paths) {
    // Empty entries are skipped, so a caller can pass an optional path as "".
    if (path.empty()) continue;
    // RTLD_NOW resolves the library's own symbols at load time, and RTLD_LOCAL keeps them from
    // satisfying other libraries' lookups.
    lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib != nullptr) {
      loaded = path;
      break;
    }
  }
  if (lib == nullptr) throw TException("Load sqlite3.dll failed!");
  lib_ = lib;
  loadedPath_ = loaded;
  // dlsym yields null for a missing name, which leaves that wrapper raising when called rather
  // than failing the load.
  for (int i = 0; i < kFnCount; ++i) fn_[i] = dlsym(lib_, kNames[i]);
}

template <typename F>
F TSqliteApi::Get(Fn fn) const {
  if (fn_[fn] == nullptr) throw TException(std::string(kNames[fn]) + " function haven't init");
  // The cast is only as correct as the signature each wrapper passes; a mismatch with the C
  // function is undefined behaviour.
  return reinterpret_cast<F>(fn_[fn]);
}

int TSqliteApi::Open(const std::string& path, sqlite3** db) const {
  auto f = Get<int (*)(const char*, sqlite3**)>(kOpen);
  return f(NativePath(path).c_str(), db);
}

int TSqliteApi::Exec(sqlite3* db, const char* sql, char** errmsg) const {
  auto f = Get<int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**)>(kExec);
  return f(db, sql, nullptr, nullptr, errmsg);
}

void TSqliteApi::Free(void* p) const { Get<void (*)(void*)>(kFree)(p); }

int TSqliteApi::Close(sqlite3* db) const { return Get<int (*)(sqlite3*)>(kClose)(db); }

int TSqliteApi::Key(sqlite3* db, const void* key, int size) const {
  return Get<int (*)(sqlite3*, const void*, int)>(kKey)(db, key, size);
}

int TSqliteApi::Rekey(sqlite3* db, const void* key, int size) const {
  return Get<int (*)(sqlite3*, const void*, int)>(kRekey)(db, key, size);
}

int TSqliteApi::BindDouble(sqlite3_stmt* stmt, int index, double value) const {
  return Get<int (*)(sqlite3_stmt*, int, double)>(kBindDouble)(stmt, index, value);
}

int TSqliteApi::BindInt(sqlite3_stmt* stmt, int index, int value) const {
  return Get<int (*)(sqlite3_stmt*, int, int)>(kBindInt)(stmt, index, value);
}

int TSqliteApi::BindText(sqlite3_stmt* stmt, int index, const std::string& value) const {
  auto f = Get<int (*)(sqlite3_stmt*, int, const char*, int, void (*)(void*))>(kBindText);
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, and the explicit length keeps
  // embedded NUL bytes.
  return f(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

int TSqliteApi::PrepareV2(sqlite3* db, const std::string& sql, sqlite3_stmt** stmt) const {
  auto f = Get<int (*)(sqlite3*, const char*, int, sqlite3_stmt**, const char**)>(kPrepareV2);
  // The length counts the terminating NUL, which c_str supplies, so SQLite reads the whole text in
  // one go.
  return f(db, sql.c_str(), static_cast<int>(sql.size()) + 1, stmt, nullptr);
}

int TSqliteApi::Finalize(sqlite3_stmt* stmt) const { return Get<int (*)(sqlite3_stmt*)>(kFinalize)(stmt); }

int TSqliteApi::Step(sqlite3_stmt* stmt) const { return Get<int (*)(sqlite3_stmt*)>(kStep)(stmt); }

int TSqliteApi::Reset(sqlite3_stmt* stmt) const { return Get<int (*)(sqlite3_stmt*)>(kReset)(stmt); }

std::string TSqliteApi::ErrMsg(sqlite3* db) const {
  const char* text = Get<const char* (*)(sqlite3*)>(kErrMsg)(db);
  // A null message becomes "", so callers can use the result directly.
  return text != nullptr ? text : "";
}

int TSqliteApi::ColumnCount(sqlite3_stmt* stmt) const { return Get<int (*)(sqlite3_stmt*)>(kColumnCount)(stmt); }

double TSqliteApi::ColumnDouble(sqlite3_stmt* stmt, int column) const {
  return Get<double (*)(sqlite3_stmt*, int)>(kColumnDouble)(stmt, column);
}

int TSqliteApi::ColumnInt(sqlite3_stmt* stmt, int column) const {
  return Get<int (*)(sqlite3_stmt*, int)>(kColumnInt)(stmt, column);
}

std::string TSqliteApi::ColumnText(sqlite3_stmt* stmt, int column) const {
  auto f = Get<const unsigned char* (*)(sqlite3_stmt*, int)>(kColumnText);
  const unsigned char* text = f(stmt, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

int TSqliteApi::ColumnType(sqlite3_stmt* stmt, int column) const {
  return Get<int (*)(sqlite3_stmt*, int)>(kColumnType)(stmt, column);
}

std::string TSqliteApi::ColumnName(sqlite3_stmt* stmt, int column) const {
  const char* name = Get<const char* (*)(sqlite3_stmt*, int)>(kColumnName)(stmt, column);
  return name != nullptr ? name : "";
}

std::int64_t TSqliteApi::LastInsertRowid(sqlite3* db) const {
  return Get<sqlite3_int64 (*)(sqlite3*)>(kLastInsertRowid)(db);
}
