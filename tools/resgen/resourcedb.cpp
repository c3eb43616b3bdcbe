/*
 * Builds five SQLite databases from tab-separated source files. ReadSource parses a file into a
 * header and numbered data rows. TBuilder checks the column count, validates integer cells and
 * encodes texts into code pages, then inserts rows through TDatabase. TDatabase recreates the file
 * and wraps all inserts in one transaction committed at the end. Each Build function creates its
 * schema, then loads its files.
 */
#include "resourcedb.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "textcodec.h"

namespace {

using Row = std::vector<std::string>;

// columns is the first non-comment line. Each row keeps its source line number for error messages.
struct TSource {
  std::string path;
  Row columns;
  std::vector<std::pair<int, Row>> rows;  // line number, cells
};

std::string Unescape(const std::string& cell) {
  std::string out;
  for (size_t i = 0; i < cell.size(); ++i) {
    // A lone trailing backslash is kept; any other escaped character stands for itself, so a
    // doubled backslash gives one and \x gives x.
    if (cell[i] != '\\' || i + 1 == cell.size()) {
      out += cell[i];
      continue;
    }
    char next = cell[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
  }
  return out;
}

Row SplitTabs(const std::string& line) {
  Row cells;
  std::stringstream stream(line);
  std::string cell;
  while (std::getline(stream, cell, '\t')) cells.push_back(Unescape(cell));
  // Escapes are undone per cell after splitting, so an escaped \t becomes a tab inside a cell, not
  // a separator. getline yields no empty last cell: "a\t" gives only "a", and this line adds the
  // second, empty cell.
  if (!line.empty() && line.back() == '\t') cells.emplace_back();
  return cells;
}

TSource ReadSource(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  TSource source{path, {}, {}};
  std::string line;
  // Every line is counted, skipped ones too, so error numbers match the file.
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Accepts CR LF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    Row cells = SplitTabs(line);
    if (source.columns.empty()) {
      source.columns = cells;
      continue;
    }
    if (cells.size() > source.columns.size()) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": too many cells");
    }
    // Short rows are padded with empty cells; rows with too many cells were refused above.
    cells.resize(source.columns.size());
    source.rows.emplace_back(number, std::move(cells));
  }
  return source;
}

class TDatabase {
 public:
  explicit TDatabase(const std::string& path) : path_(path) {
    // Any earlier file is deleted so the database starts empty, and the transaction begun here
    // covers every insert until Commit. If a throw skips Commit, SQLite rolls back the open
    // transaction when the connection closes.
    std::remove(path.c_str());
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail("open");
    Exec("begin");
  }
  ~TDatabase() { sqlite3_close(db_); }
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }

  // Inserts one row; integer columns are those whose value `isInteger` marks.
  void Insert(const std::string& table, const Row& values, const std::vector<bool>& isInteger) {
    std::string sql = "insert into " + table + " values(";
    // Adds one placeholder per value, so three values give "insert into t values(?,?,?)".
    for (size_t i = 0; i < values.size(); ++i) sql += i == 0 ? "?" : ",?";
    sql += ")";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail(sql);
    // The guard finalizes the statement on every path, including a throw from stoll or Fail.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    for (size_t i = 0; i < values.size(); ++i) {
      int column = static_cast<int>(i) + 1;
      // isInteger needs at least as many entries as values. An empty integer cell is stored as
      // NULL.
      if (isInteger[i] && values[i].empty()) {
        sqlite3_bind_null(stmt, column);
      } else if (isInteger[i]) {
        sqlite3_bind_int64(stmt, column, std::stoll(values[i]));
      } else {
        // Texts are bound with their byte length, so encoded bytes are stored exactly;
        // SQLITE_TRANSIENT has SQLite take its own copy.
        sqlite3_bind_text(stmt, column, values[i].data(), static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
      }
    }
    // A constraint violation, such as a repeated primary key, fails the step and throws with the
    // SQL.
    if (sqlite3_step(stmt) != SQLITE_DONE) Fail(sql);
  }

  void Commit() { Exec("commit"); }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    // The message carries the database path, the failing SQL or step, and SQLite's error text.
    throw std::runtime_error(path_ + ": " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "no db"));
  }

  std::string path_;
  sqlite3* db_ = nullptr;
};

struct TCodePage {
  int number;
  const char* column;
  std::unique_ptr<TTextCodec> codec;
};

class TBuilder {
 public:
  explicit TBuilder(std::string sourceDir) : sourceDir_(std::move(sourceDir)) {
    // The order matches the last three source columns. Page 0 (CP936) also encodes key cells and
    // every Plain cell.
    pages_.push_back({936, "zh_CN", std::make_unique<TTextCodec>("CP936", "UTF-8")});
    pages_.push_back({950, "zh_TW", std::make_unique<TTextCodec>("CP950", "UTF-8")});
    pages_.push_back({437, "en", std::make_unique<TTextCodec>("CP437", "UTF-8")});
  }

  // Loads `file` whose key columns come first and whose last three are the languages; inserts
  // key columns, the code page, then the text (in the layout of `table`'s create statement).
  void Translated(TDatabase& db, const std::string& table, const std::string& file, size_t keyCount,
                  const std::vector<bool>& keyIsInteger) {
    TSource source = ReadSource(sourceDir_ + "/" + file);
    // The header must have exactly the key columns plus one column per code page.
    Expect(source, keyCount + pages_.size());
    std::vector<bool> isInteger = keyIsInteger;
    // Each inserted row holds the keys, then the code page number as an integer, then the text.
    isInteger.push_back(true);
    isInteger.push_back(false);
    for (const auto& [line, cells] : source.rows) {
      for (size_t k = 0; k < keyCount; ++k) {
        if (keyIsInteger[k]) ExpectInteger(source, line, cells[k]);
      }
      for (size_t p = 0; p < pages_.size(); ++p) {
        const std::string& text = cells[keyCount + p];
        // An empty text adds no row: a line whose first and third texts are filled and second is
        // empty yields two rows, with charset 936 and 437.
        if (text.empty()) continue;
        Row values;
        // Keys are encoded with page 0 whatever page the text belongs to.
        for (size_t k = 0; k < keyCount; ++k) values.push_back(Encode(source, line, cells[k], 0));
        values.push_back(std::to_string(pages_[p].number));
        values.push_back(Encode(source, line, text, p));
        db.Insert(table, values, isInteger);
      }
    }
  }

  // Loads `file` as it stands: GBK texts, integer columns as marked.
  void Plain(TDatabase& db, const std::string& table, const std::string& file, const std::vector<bool>& isInteger) {
    TSource source = ReadSource(sourceDir_ + "/" + file);
    Expect(source, isInteger.size());
    for (const auto& [line, cells] : source.rows) {
      Row values;
      for (size_t i = 0; i < cells.size(); ++i) {
        // Integer cells also pass through Encode; their ASCII digits keep the same bytes in CP936.
        if (isInteger[i]) ExpectInteger(source, line, cells[i]);
        values.push_back(Encode(source, line, cells[i], 0));
      }
      db.Insert(table, values, isInteger);
    }
  }

 private:
  void Expect(const TSource& source, size_t columns) const {
    if (source.columns.size() != columns) {
      throw std::runtime_error(source.path + ": expected " + std::to_string(columns) + " columns");
    }
  }

  // An integer cell holds a whole number or nothing (NULL).
  static void ExpectInteger(const TSource& source, int line, const std::string& cell) {
    if (cell.empty()) return;
    // Accepts an optional leading minus, then at least one digit: "-12" passes, while "-", "+3"
    // and "1.5" are refused.
    size_t digits = cell.size() > 1 && cell[0] == '-' ? 1 : 0;
    bool ok = digits < cell.size() && cell.find_first_not_of("0123456789", digits) == std::string::npos;
    if (!ok) {
      throw std::runtime_error(source.path + ":" + std::to_string(line) + ": \"" + cell + "\" is not a whole number");
    }
  }

  std::string Encode(const TSource& source, int line, const std::string& text, size_t page) const {
    auto bytes = pages_[page].codec->Convert(text);
    if (!bytes) {
      throw std::runtime_error(source.path + ":" + std::to_string(line) + ": \"" + text + "\" does not fit code page " +
                               std::to_string(pages_[page].number));
    }
    return *bytes;
  }

  std::string sourceDir_;
  std::vector<TCodePage> pages_;
};

void BuildResourceDb(TBuilder& builder, const std::string& path) {
  TDatabase db(path);
  // languagenames is loaded as plain rows: a text name and an integer charset.
  db.Exec("create table languagenames(name text primary key, charset integer not null)");
  for (const char* table : {"nvinis", "nvinipluss", "articles"}) {
    // The primary key (key, charset) lets each key hold one text per code page, so a repeated key
    // in a source file fails its insert.
    db.Exec(std::string("create table ") + table +
            "(key text not null, charset integer not null, content text,"
            " primary key(key, charset))");
  }
  builder.Plain(db, "languagenames", "languages.tsv", {false, true});
  builder.Translated(db, "nvinis", "nvinis.tsv", 1, {false});
  builder.Translated(db, "nvinipluss", "nvinipluss.tsv", 1, {false});
  builder.Translated(db, "articles", "articles.tsv", 1, {false});
  db.Commit();
}

void BuildClientDb(TBuilder& builder, const std::string& path) {
  TDatabase db(path);
  db.Exec(
      "create table msgstrings(msgid text not null, charset integer not null, content text,"
      " primary key(msgid, charset))");
  db.Exec(
      "create table stringmap(stringid integer not null, charset integer not null,"
      " content text, primary key(stringid, charset))");
  db.Exec("create index stringmap_content on stringmap(content, charset)");
  builder.Translated(db, "msgstrings", "messages.tsv", 1, {false});
  // stringid keys must be whole numbers and are stored as integers.
  builder.Translated(db, "stringmap", "strings.tsv", 1, {true});
  db.Commit();
}

void BuildServerDb(TBuilder& builder, const std::string& path) {
  TDatabase db(path);
  db.Exec(
      "create table msgstrings_server(msgid text not null, charset integer not null,"
      " content text, primary key(msgid, charset))");
  builder.Translated(db, "msgstrings_server", "servermessages.tsv", 1, {false});
  db.Commit();
}

void BuildVclDb(TBuilder& builder, const std::string& path) {
  TDatabase db(path);
  // This table has no primary key, so repeated key combinations are kept as separate rows.
  db.Exec(
      "create table vclstrings(appname text not null, formid text not null,"
      " control text not null, property text not null, charset integer not null,"
      " content text)");
  db.Exec("create index vclstrings_form on vclstrings(appname, charset, formid)");
  builder.Translated(db, "vclstrings", "vclstrings.tsv", 4, {false, false, false, false});
  db.Commit();
}

void BuildFieldDb(TBuilder& builder, const std::string& path) {
  TDatabase db(path);
  db.Exec(
      "create table transformparas(itfcid text not null, filnam text, maxlen integer,"
      " minlen integer, defval text, fixval text, trstyp text, para1 text, para2 text,"
      " para3 text, para4 text, para5 text)");
  db.Exec("create view v_transformparas as select * from transformparas");
  // Only maxlen and minlen are integer columns; the flags must match the twelve table columns in
  // order.
  builder.Plain(db, "transformparas", "transformparas.tsv",
                {false, false, true, true, false, false, false, false, false, false, false, false});
  db.Commit();
}

}  // namespace

void BuildResourceDatabases(const std::string& sourceDir, const std::string& outDir) {
  // One builder is shared, so its codecs are opened once for all five databases.
  TBuilder builder(sourceDir);
  // The databases are built in order. A failure throws at that file, leaving earlier databases
  // committed and later ones not written.
  BuildResourceDb(builder, outDir + "/resource.db");
  BuildClientDb(builder, outDir + "/resource.cli");
  BuildServerDb(builder, outDir + "/resource.svr");
  BuildVclDb(builder, outDir + "/resource.vcl");
  BuildFieldDb(builder, outDir + "/resource.fld");
}
