// The resource catalogue's message composer (code, inline text, " ;" arguments, %1..%9) on
// arbitrary requests, in the three code pages, over a small catalogue made at start.
#include <iconv.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/catalogue/resourcecatalogue.h"

namespace {

// Converts UTF-8 text to a code page through iconv; the output buffer is twice the input plus four
// bytes, and iconv returns -1 when it runs out of room as well as on a character it cannot
// convert, so every such case aborts; the result is cut to the bytes written.
std::string Encode(const std::string& utf8, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) abort();
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* at = out.data();
  size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &at, &outLeft) == static_cast<size_t>(-1)) abort();
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Opens the database file anew on each call, prepares one statement, binds texts as parameters 1,
// 2 and so on, and expects one step to finish with SQLITE_DONE; any other outcome aborts.
void Exec(const std::string& file, const std::string& sql, const std::vector<std::string>& texts = {}) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) abort();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) abort();
  for (size_t i = 0; i < texts.size(); ++i) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, and the explicit length keeps NUL bytes inside
    // a text.
    sqlite3_bind_text(stmt, static_cast<int>(i) + 1, texts[i].data(), static_cast<int>(texts[i].size()),
                      SQLITE_TRANSIENT);
  }
  if (sqlite3_step(stmt) != SQLITE_DONE) abort();
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

std::string MakeCatalogue() {
  // The process id in the directory name keeps parallel fuzzing processes from sharing one
  // catalogue.
  std::string root =
      (std::filesystem::temp_directory_path() / ("kx-fuzz-catalogue-" + std::to_string(getpid()))).string();
  std::string data = root + "/ZVK/Nelvar/SysData/";
  std::filesystem::create_directories(data);
  // The other tables are created empty; only languagenames, msgstrings and msgstrings_server get
  // rows.
  Exec(data + "resource.db", "create table languagenames(name text, charset integer)");
  for (const char* table : {"nvinis", "nvinipluss", "articles"}) {
    Exec(data + "resource.db", std::string("create table ") + table + "(key text, charset integer, content text)");
  }
  Exec(data + "resource.db", "insert into languagenames values('English', 437)");
  std::string cli = data + "resource.cli";
  Exec(cli, "create table msgstrings(msgid text, charset integer, content text)");
  Exec(cli, "create table stringmap(stringid integer, charset integer, content text)");
  // Each row is message id, charset number and content; NVTST01 holds reversed and repeated
  // placeholders with "%%" and "%10", and NVTST02 holds empty content.
  const std::vector<std::vector<std::string>> rows = {
      {"NVAC025", "936", Encode("查询的日期范围不能超过%1天！", "GBK")},
      {"NVAC025", "950", Encode("查詢的日期範圍不能超過%1天！", "CP950")},
      {"NVAC025", "437", "The date range must be shorter than %1 days."},
      {"NVTST01", "936", "%9%8%7%6%5%4%3%2%1%1%%10"},
      {"NVTST02", "936", ""},
      {"NVCC001", "936", Encode("%1不能为空", "GBK")},
  };
  // The charset number is spliced into the SQL as a literal while id and content are bound.
  for (const auto& row : rows) Exec(cli, "insert into msgstrings values(?, " + row[1] + ", ?)", {row[0], row[2]});
  Exec(data + "resource.svr", "create table msgstrings_server(msgid text, charset integer, content text)");
  Exec(data + "resource.svr", "insert into msgstrings_server values('FSSC019', 936, ?)",
       {Encode("会话%1已超时", "GBK")});
  Exec(
      data + "resource.vcl",
      "create table vclstrings(appname text, formid text, control text, property text, charset integer, content text)");
  Exec(data + "resource.fld",
       "create table transformparas(itfcid text, filnam text, maxlen integer, minlen integer, defval text, fixval "
       "text, trstyp text, para1 text, para2 text, para3 text, para4 text, para5 text)");
  return root;
}

// Made once in LLVMFuzzerInitialize and never deleted, so it lives for the whole process.
TResourceCatalogue* catalogue = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Static, so MakeCatalogue runs once and the capture-free lambda below can still refer to root.
  static const std::string root = MakeCatalogue();
  TCatalogueContext context = TCatalogueContext::Defaults();
  context.commonAppData = [] { return root; };
  // Every registry lookup answers with an empty string.
  context.registryValue = [](const std::string&, const std::string&) { return std::string(); };
  catalogue = new TResourceCatalogue(context);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const int charsets[] = {TResourceCatalogue::kCharsetGb, TResourceCatalogue::kCharsetBig5,
                                 TResourceCatalogue::kCharsetLatin};
  // Both choices come from the first byte: for 5, 5 % 3 = 2 picks the third charset and 5 & 4 = 4
  // turns showCode on.
  const int charset = charsets[data[0] % 3];
  const bool showCode = (data[0] & 4) != 0;
  const std::string request(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The same request goes through three entry points and every result is discarded; only crashes
  // and sanitizer reports count.
  catalogue->GetMessage(request, charset, showCode);
  catalogue->GetResource(request, charset, TResourceCatalogue::kServerMessage, showCode);
  catalogue->TranslateText(request, charset);
  return 0;
}
