/*
 * Tests TSqliteApi, the wrapper that loads the SQLite library at run time. A missing library fails
 * Load, and every call then reports its function as not initialised. A library without the sqlite3
 * symbols loads, but each wrapped call names the function it lacks. With the system libsqlite3, a
 * full open/prepare/bind/step/reset/finalize/close cycle runs. Two more tests check that a GBK
 * path reaches the folder of the same name, and that TResourceCatalogue takes the library from the
 * client root's Bin folder.
 */
#include "shell/catalogue/sqliteapi.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "cataloguefixture.h"
#include "formats/texception.h"
#include "shell/catalogue/resourcecatalogue.h"

namespace {

// Runs call and returns the message of the TException it throws, or "(no error)" when it returns
// normally; an exception of any other type propagates and fails the test.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const TException& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(SqliteApi, MissingLibrary) {
  TSqliteApi api;
  // The message names sqlite3.dll even though a .so path was tried, so the text is compared
  // verbatim.
  EXPECT_EQ(ErrorOf([&] { api.Load({"/nonexistent/libsqlite3.so.0", ""}); }), "Load sqlite3.dll failed!");
  EXPECT_FALSE(api.IsLoaded());
  // Close is refused once loading has failed, even with a null handle.
  EXPECT_EQ(ErrorOf([&] { api.Close(nullptr); }), "sqlite3_close function haven't init");
}

TEST(SqliteApi, LibraryWithoutTheFunctions) {
  TSqliteApi api;
  // libm loads but exports no sqlite3 symbols, so IsLoaded is true while each wrapper still throws
  // on use.
  api.Load({"libm.so.6"});
  ASSERT_TRUE(api.IsLoaded());
  sqlite3* db = nullptr;
  EXPECT_EQ(ErrorOf([&] { api.Open("x.db", &db); }), "sqlite3_open function haven't init");
  EXPECT_EQ(ErrorOf([&] { api.PrepareV2(nullptr, "select 1", nullptr); }), "sqlite3_prepare_v2 function haven't init");
  EXPECT_EQ(ErrorOf([&] { api.ColumnText(nullptr, 0); }), "sqlite3_column_text function haven't init");
}

TEST(SqliteApi, RunsStatementsOnTheSystemLibrary) {
  TCatalogueFixture fx;
  // The GBK bytes go in through a bound parameter, so ColumnText must hand back exactly those
  // bytes.
  fx.Exec("resource.cli", "insert into msgstrings values('NVIF000', 936, ?)", {Gbk("成功")});
  TSqliteApi api;
  api.Load({"libsqlite3.so.0"});
  api.Load({"/nonexistent"});  // already resolved: not loaded again
  sqlite3* db = nullptr;
  ASSERT_EQ(api.Open(fx.SysData() + "resource.cli", &db), TSqliteApi::kOk);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(api.PrepareV2(db, "select content, charset from msgstrings where msgid = ?", &stmt), TSqliteApi::kOk);
  ASSERT_EQ(api.BindText(stmt, 1, "NVIF000"), TSqliteApi::kOk);
  // Parameter indexes are 1-based; binding NVIF000 yields the single row inserted above.
  ASSERT_EQ(api.Step(stmt), TSqliteApi::kRow);
  EXPECT_EQ(api.ColumnCount(stmt), 2);
  EXPECT_EQ(api.ColumnText(stmt, 0), Gbk("成功"));
  EXPECT_EQ(api.ColumnInt(stmt, 1), 936);
  EXPECT_EQ(api.ColumnName(stmt, 1), "charset");
  // Reset lets the same statement be bound again; a key with no row makes Step return something
  // other than kRow.
  EXPECT_EQ(api.Reset(stmt), TSqliteApi::kOk);
  ASSERT_EQ(api.BindText(stmt, 1, "NVIF999"), TSqliteApi::kOk);
  EXPECT_NE(api.Step(stmt), TSqliteApi::kRow);
  api.Finalize(stmt);
  // A failed prepare leaves its error text on the connection, where ErrMsg reads it back.
  EXPECT_NE(api.PrepareV2(db, "select a from nowhere", &stmt), TSqliteApi::kOk);
  EXPECT_NE(api.ErrMsg(db).find("nowhere"), std::string::npos) << api.ErrMsg(db);
  api.Close(db);
}

TEST(SqliteApi, OpensPathsGivenInGbk) {
  TCatalogueFixture fx;
  const std::string dir = fx.Root() + "/" + Gbk("资料");
  // dir holds the GBK bytes of the folder name, while the folder is created under its UTF-8 name;
  // Open must convert the path for the file to land inside it.
  std::filesystem::create_directories(fx.Root() + "/资料");
  TSqliteApi api;
  api.Load({"libsqlite3.so.0"});
  sqlite3* db = nullptr;
  ASSERT_EQ(api.Open(dir + "/x.db", &db), TSqliteApi::kOk);
  ASSERT_EQ(api.Exec(db, "create table t(a)", nullptr), TSqliteApi::kOk);
  api.Close(db);
  EXPECT_TRUE(std::filesystem::exists(fx.Root() + "/资料/x.db"));
}

TEST(SqliteApi, CatalogueLoadsTheLibraryFromTheClientRoot) {
  TCatalogueFixture fx;
  const std::string root = fx.Root() + "/client";
  std::filesystem::create_directories(root + "/Bin");
  // A library that is not SQLite: the catalogue must have taken this one, not the system's.
  Dl_info info{};
  // dladdr on cos yields the file of the math library; linking it as Bin/libsqlite3.so.0 gives the
  // client root a library with no SQLite symbols.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &info), 0);
  std::filesystem::create_symlink(info.dli_fname, root + "/Bin/libsqlite3.so.0");
  TCatalogueContext context;
  context.rootDir = [&] { return root; };
  context.commonAppData = [&] { return fx.Root(); };
  TResourceCatalogue catalogue(context);
  // The open-function error shows the catalogue took the linked library; the system one would have
  // opened the database.
  EXPECT_EQ(ErrorOf([&] { catalogue.GetCharset(); }), "sqlite3_open function haven't init");
}

}  // namespace
