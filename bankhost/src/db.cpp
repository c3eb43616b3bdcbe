/*
 * Wraps one SQLite connection: Db opens it and runs plain SQL, Stmt prepares a statement on that
 * connection and steps through its rows, and Transaction holds the write lock from BEGIN IMMEDIATE
 * to COMMIT, rolling back from its destructor otherwise.
 */
#include "db.h"

#include <stdexcept>

namespace bankhost {

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("SQL prepare: ") + sqlite3_errmsg(db));
  }
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

Stmt& Stmt::Bind(int index, std::string_view text) {
  // GBK bytes are stored as they are; SQLite never converts a bound text.
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

bool Stmt::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw std::runtime_error(std::string("SQL step: ") + sqlite3_errmsg(db_));
}

void Stmt::Run() {
  while (Step()) {
  }
  // Reset and cleared bindings leave the statement ready to be bound and run again.
  Reset();
}

void Stmt::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Stmt::Text(int column) const {
  // Read as a blob so the bytes come back unconverted; a NULL column gives an empty string.
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  return data == nullptr ? std::string() : std::string(data, static_cast<size_t>(size));
}

std::int64_t Stmt::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

Db::Db(const std::string& path, bool readOnly) {
  int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle, which must be closed; a null handle means none could
    // be allocated.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open bank store " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Db::~Db() { sqlite3_close(db_); }

void Db::Exec(std::string_view sql) {
  char* error = nullptr;
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown";
    sqlite3_free(error);
    throw std::runtime_error("SQL: " + message);
  }
}

// IMMEDIATE takes the write lock at once, so a second writer waits here under the busy timeout.
Transaction::Transaction(Db& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.Exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::Commit() {
  db_.Exec("COMMIT");
  done_ = true;
}

}  // namespace bankhost
