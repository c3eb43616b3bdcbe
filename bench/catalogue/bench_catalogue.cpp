// Message composition against a bare SQLite lookup of the same row, on the resource databases the
// build made. The composer's cost over the bare lookup is the connection table, the statement
// cache and the text work.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "shell/resourcecatalogue.h"

namespace {

const std::string kShare = std::string(KX_BINARY_DIR) + "/share";

TResourceCatalogue& Catalogue() {
  static TResourceCatalogue catalogue([] {
    TCatalogueContext context;
    context.commonAppData = [] { return kShare; };
    context.registryValue = [](const std::string&, const std::string&) { return std::string(); };
    return context;
  }());
  return catalogue;
}

void BM_ComposeMessage(benchmark::State& state) {
  TResourceCatalogue& catalogue = Catalogue();
  if (catalogue.GetMessage("NVIF003", 936, false) == "NVIF003") {
    state.SkipWithError("NVIF003 is not in the catalogue");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(catalogue.GetMessage("NVIF003  ;42", 936, false));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeMessage);
BENCHMARK(BM_ComposeMessage)->Threads(2);

void BM_ComposeMessageBig5Fallback(benchmark::State& state) {
  TResourceCatalogue& catalogue = Catalogue();
  for (auto _ : state) {
    benchmark::DoNotOptimize(catalogue.GetMessage("NVXX999 inline ;42", 950, false));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeMessageBig5Fallback);

// The same row read with one prepared statement on one connection, nothing else.
void BM_BareLookup(benchmark::State& state) {
  sqlite3* db = nullptr;
  if (sqlite3_open((kShare + "/ZVK/Nelvar/SysData/resource.cli").c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("cannot open resource.cli");
    return;
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "select content from msgstrings where msgid = ? and charset = ?", -1,
                     &stmt, nullptr);
  for (auto _ : state) {
    sqlite3_bind_text(stmt, 1, "NVIF003", 7, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, 936);
    std::string content;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      content = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(content);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareLookup);

void BM_GbToBig5(benchmark::State& state) {
  TResourceCatalogue& catalogue = Catalogue();
  const std::string text = catalogue.GetMessage("NVIF032  ;12", 936, false);
  for (auto _ : state) benchmark::DoNotOptimize(catalogue.GbToBig5(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GbToBig5);

}  // namespace

BENCHMARK_MAIN();
