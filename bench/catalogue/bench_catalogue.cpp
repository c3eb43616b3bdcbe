// Message composition against a bare SQLite lookup of the same row, on the resource databases the
// build made. The composer's cost over the bare lookup is the connection table, the statement
// cache and the text work. Then GB to Big5 conversion of the catalogue's texts against iconv.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "benchfigures.h"
#include "shell/catalogue/gbbig5.h"
#include "shell/catalogue/resourcecatalogue.h"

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
  sqlite3_prepare_v2(db, "select content from msgstrings where msgid = ? and charset = ?", -1, &stmt, nullptr);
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

// One message through the catalogue (table look-up, locking and the conversion).
void BM_GbToBig5(benchmark::State& state) {
  TResourceCatalogue& catalogue = Catalogue();
  const std::string text = catalogue.GetMessage("NVIF032  ;12", 936, false);
  for (auto _ : state) benchmark::DoNotOptimize(catalogue.GbToBig5(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GbToBig5);

// Every simplified-Chinese text of the client messages, one after the other, repeated to 256 KiB:
// what the interface converts, Chinese with ASCII codes, digits and placeholders between.
const std::string& MessageTexts() {
  static const std::string texts = [] {
    std::string all;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((kShare + "/ZVK/Nelvar/SysData/resource.cli").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "select content from msgstrings where charset = 936 order by msgid", -1, &stmt, nullptr);
      while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW)
        all.append(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    if (all.empty()) return all;
    std::string text;
    while (text.size() < 256 * 1024) text += all;
    return text;
  }();
  return texts;
}

void BM_GbToBig5Text(benchmark::State& state) {
  TGbBig5Tables tables;
  const std::string& text = MessageTexts();
  if (!tables.Load(kShare + "/ZVK/Nelvar/SysData/") || text.empty()) return state.SkipWithError("no tables or texts");
  for (auto _ : state) benchmark::DoNotOptimize(tables.GbToBig5(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The same text through iconv (GBK to BIG5, the descriptor opened once). The figure's reference
// turns a character that Big5 lacks into a replacement (//TRANSLIT, argument 0), as the table
// gives one, so both do the same work; dropping such characters instead (//IGNORE, argument 1)
// is shown for comparison.
void BM_IconvGbkToBig5Text(benchmark::State& state) {
  const std::string& text = MessageTexts();
  iconv_t cd = iconv_open(state.range(0) == 0 ? "BIG5//TRANSLIT" : "BIG5//IGNORE", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1) || text.empty())
    return state.SkipWithError("no iconv GBK to BIG5 or no texts");
  size_t converted = 0;
  for (auto _ : state) {
    std::string out(text.size() * 2, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = out.data();
    size_t toLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // glibc may stop after an internal chunk when it had to replace a character; calling again
    // goes on where it stopped.
    for (size_t before = 0; inLeft > 0 && inLeft != before;) {
      before = inLeft;
      iconv(cd, &in, &inLeft, &to, &toLeft);
    }
    converted = text.size() - inLeft;
    out.resize(out.size() - toLeft);
    benchmark::DoNotOptimize(out);
  }
  iconv_close(cd);
  if (converted != text.size()) state.SkipWithError("iconv stopped before the end of the text");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_GbToBig5Text)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(benchfigures::kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IconvGbkToBig5Text)
    ->ArgName("ignore")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(benchfigures::kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchfigures::FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("text for the conversion: %zu bytes of client messages\n", MessageTexts().size());
  const double ratio = reporter.Ratio("BM_GbToBig5Text", "BM_IconvGbkToBig5Text/ignore:0");
  const double ignoring = reporter.Ratio("BM_GbToBig5Text", "BM_IconvGbkToBig5Text/ignore:1");
  std::printf("GB to Big5 against iconv dropping what Big5 lacks (//IGNORE): %.2fx as fast\n",
              ignoring > 0 ? 1 / ignoring : 0);
  benchfigures::PrintFigure("GB to Big5 (TGbBig5Tables::GbToBig5), speed against iconv GBK to BIG5//TRANSLIT",
                            ratio > 0 ? 1 / ratio : 0, benchfigures::Goal::AtLeast, 10, reporter.How("BM_GbToBig5Text"),
                            "", reporter.Against("BM_GbToBig5Text", "BM_IconvGbkToBig5Text/ignore:0"));
  benchmark::Shutdown();
  return 0;
}
