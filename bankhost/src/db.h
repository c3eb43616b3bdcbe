#pragma once
// A thin RAII layer over SQLite: one connection, prepared statements with bound parameters.
// Every failure throws std::runtime_error with SQLite's text.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace bankhost {

class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int index, std::string_view text);
  Stmt& Bind(int index, std::int64_t value);
  Stmt& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  // Steps once: true while a row is available.
  bool Step();
  // Runs to completion.
  void Run();
  void Reset();
  std::string Text(int column) const;
  std::int64_t Int(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Db {
 public:
  // Opens (read-only: never creates) the store at `path`.
  // How long a statement waits for another connection's lock before it fails.
  static constexpr int kBusyTimeoutMs = 5000;

  explicit Db(const std::string& path, bool readOnly = false);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void Exec(std::string_view sql);
  Stmt Prepare(std::string_view sql) { return Stmt(db_, sql); }
  std::int64_t LastId() const { return sqlite3_last_insert_rowid(db_); }
  sqlite3* Handle() { return db_; }
  void SetBusyTimeout(int ms) { sqlite3_busy_timeout(db_, ms); }

 private:
  sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back when destroyed without Commit.
class Transaction {
 public:
  explicit Transaction(Db& db);
  ~Transaction();
  void Commit();

 private:
  Db& db_;
  bool done_ = false;
};

}  // namespace bankhost
