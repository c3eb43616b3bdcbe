/*
 * Builds the throwaway resource databases the catalogue tests use. The constructor makes a unique
 * temporary folder, lays out the SysData path under it and creates each database by running its
 * schema through Exec. Exec opens the file, runs one statement and closes it again on every call,
 * and later rows go in the same way. CopyBuiltTables adds the build's conversion tables, and the
 * destructor deletes the whole temporary folder. Encode turns the tests' UTF-8 literals into the
 * legacy bytes the databases hold.
 */
#include "cataloguefixture.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string Encode(const std::string& utf8, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  // The buffer is sized generously and trimmed afterwards to the bytes iconv wrote; a character
  // the target encoding lacks makes iconv return -1 and the process aborts.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) std::abort();
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

namespace {

struct TSchema {
  const char* file;
  std::vector<std::string> statements;
};

std::vector<TSchema> Schemas() {
  return {
      {"resource.db",
       {"create table languagenames(name text, charset integer)",
        "create table nvinis(key text, charset integer, content text)",
        "create table nvinipluss(key text, charset integer, content text)",
        "create table articles(key text, charset integer, content text)"}},
      {"resource.cli",
       {"create table msgstrings(msgid text, charset integer, content text)",
        "create table stringmap(stringid integer, charset integer, content text)"}},
      {"resource.svr", {"create table msgstrings_server(msgid text, charset integer, content text)"}},
      {"resource.vcl",
       {"create table vclstrings(appname text, formid text, control text, property text,"
        " charset integer, content text)"}},
      {"resource.fld",
       {"create table transformparas(itfcid text, filnam text, maxlen integer, minlen integer,"
        " defval text, fixval text, trstyp text, para1 text, para2 text, para3 text, para4 text,"
        " para5 text)",
        "create view v_transformparas as select * from transformparas"}},
  };
}

}  // namespace

TCatalogueFixture::TCatalogueFixture(const std::string& skip, const std::string& folder) {
  std::string pattern = (fs::temp_directory_path() / "kxcatXXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern holds the real folder
  // name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  base_ = pattern;
  root_ = folder.empty() ? base_ : base_ + "/" + folder;
  sysData_ = root_ + "/ZVK/Nelvar/SysData/";
  fs::create_directories(sysData_);
  for (const TSchema& schema : Schemas()) {
    // A const char* compared with a std::string compares text, so the default empty skip matches
    // no file and all five databases are made; sqlite3_open creates each file when its first
    // schema statement runs.
    if (schema.file == skip) continue;
    for (const std::string& sql : schema.statements) Exec(schema.file, sql);
  }
}

TCatalogueFixture::~TCatalogueFixture() {
  std::error_code ignored;
  // Removes base_ rather than root_, so a subfolder given to the constructor goes too; the
  // error_code overload keeps the destructor from throwing.
  fs::remove_all(base_, ignored);
}

void TCatalogueFixture::Exec(const std::string& file, const std::string& sql, const std::vector<std::string>& texts) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((sysData_ + file).c_str(), &db), SQLITE_OK);
  // Scratch data: no need to wait for the disk.
  sqlite3_exec(db, "pragma synchronous=off; pragma journal_mode=memory", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  for (size_t i = 0; i < texts.size(); ++i) {
    // Placeholders are numbered from 1; SQLITE_TRANSIENT makes SQLite copy the bytes, and the
    // explicit length keeps GBK or Big5 text exactly as given.
    sqlite3_bind_text(stmt, static_cast<int>(i) + 1, texts[i].data(), static_cast<int>(texts[i].size()),
                      SQLITE_TRANSIENT);
  }
  // Only a statement that finishes without yielding a row gives SQLITE_DONE, so Exec suits create
  // and insert but not select.
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

void TCatalogueFixture::CopyBuiltTables() {
  const fs::path built = fs::path(KX_BINARY_DIR) / "share/ZVK/Nelvar/SysData";
  // overwrite_existing lets a test copy the tables again after truncating them; a missing built
  // file makes copy_file throw.
  for (const char* name : {"GBToBig5.dat", "Big5ToGB.dat"}) {
    fs::copy_file(built / name, fs::path(sysData_) / name, fs::copy_options::overwrite_existing);
  }
}
