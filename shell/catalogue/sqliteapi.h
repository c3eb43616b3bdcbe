#pragma once
// TSqliteApi: the resource catalogue's only way to SQLite. The library is loaded at run time
// (dlopen) and its functions are resolved by name, so the client can ship its own build of
// SQLite beside the module. Every wrapper raises TException "<function> function haven't init"
// when its function was not resolved; Load raises "Load sqlite3.dll failed!" when no library loads.
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class TSqliteApi {
 public:
  TSqliteApi() = default;
  TSqliteApi(const TSqliteApi&) = delete;
  TSqliteApi& operator=(const TSqliteApi&) = delete;
  // The library handle is never closed: connections of other threads may outlive this object.
  ~TSqliteApi() = default;

  // Loads the first of `paths` that dlopen accepts and resolves the function list. Skipped when
  // sqlite3_open is already resolved. Not thread-safe: the caller serialises it.
  void Load(const std::vector<std::string>& paths);
  // True once a library was loaded (its functions may still be missing).
  bool IsLoaded() const { return lib_ != nullptr; }
  // The path that was loaded, for diagnostics.
  const std::string& LoadedPath() const { return loadedPath_; }

  // `path` is in the client's code page (GBK); it is handed to SQLite as UTF-8.
  int Open(const std::string& path, sqlite3** db) const;
  int Exec(sqlite3* db, const char* sql, char** errmsg) const;
  void Free(void* p) const;
  int Close(sqlite3* db) const;
  int Key(sqlite3* db, const void* key, int size) const;
  int Rekey(sqlite3* db, const void* key, int size) const;
  int BindDouble(sqlite3_stmt* stmt, int index, double value) const;
  int BindInt(sqlite3_stmt* stmt, int index, int value) const;
  // Binds the bytes of `value` (copied by SQLite).
  int BindText(sqlite3_stmt* stmt, int index, const std::string& value) const;
  int PrepareV2(sqlite3* db, const std::string& sql, sqlite3_stmt** stmt) const;
  int Finalize(sqlite3_stmt* stmt) const;
  int Step(sqlite3_stmt* stmt) const;
  // Rewinds a prepared statement so it can run again with new bindings.
  int Reset(sqlite3_stmt* stmt) const;
  std::string ErrMsg(sqlite3* db) const;
  int ColumnCount(sqlite3_stmt* stmt) const;
  double ColumnDouble(sqlite3_stmt* stmt, int column) const;
  int ColumnInt(sqlite3_stmt* stmt, int column) const;
  // The column's bytes up to the first NUL; "" for NULL.
  std::string ColumnText(sqlite3_stmt* stmt, int column) const;
  int ColumnType(sqlite3_stmt* stmt, int column) const;
  std::string ColumnName(sqlite3_stmt* stmt, int column) const;
  std::int64_t LastInsertRowid(sqlite3* db) const;

  static constexpr int kRow = 100;  // SQLITE_ROW
  static constexpr int kOk = 0;     // SQLITE_OK

 private:
  enum Fn {
    kOpen,
    kExec,
    kFree,
    kClose,
    kKey,
    kRekey,
    kBindDouble,
    kBindInt,
    kBindText,
    kPrepareV2,
    kFinalize,
    kStep,
    kReset,
    kErrMsg,
    kColumnCount,
    kColumnDouble,
    kColumnInt,
    kColumnText,
    kColumnType,
    kColumnName,
    kLastInsertRowid,
    kFnCount
  };
  // The resolved entry point of `fn` cast to its type; raises when it was not resolved.
  template <typename F>
  F Get(Fn fn) const;

  void* lib_ = nullptr;
  std::string loadedPath_;
  // Resolved entry points, by name; null when the library lacks one.
  void* fn_[kFnCount] = {};
};
