// Reading and writing a 10,000-record answer as record-set text against RapidJSON's DOM parse
// and Writer on the same data as JSON; Base64 against OpenSSL's EVP_EncodeBlock/EVP_DecodeBlock.
// After the run, prints ours/reference time ratios (below 1.0 means ours is faster).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base64.h"
#include "benchnames.h"
#include "nviniplus.h"
#include "tiniplus.h"

namespace {

constexpr int kRecords = 10000;

struct Field {
  std::string name, gbk, utf8;
};

// One answer record of about twenty fields: codes, GBK names, amounts with their display
// fields, dates and a remark.
std::vector<Field> MakeRecord(int i, std::mt19937& rng) {
  const auto& seller = kCompanyNames[i % std::size(kCompanyNames)];
  const auto& buyer = kCompanyNames[(i * 7 + 3) % std::size(kCompanyNames)];
  const auto& status = kStatusTexts[i % std::size(kStatusTexts)];
  const std::string amount = std::to_string(rng() % 100000000) + "." + std::to_string(10 + rng() % 90);
  const std::string ledger = std::to_string(rng() % 1000000) + ".00";
  auto plain = [](std::string name, std::string value) { return Field{name, value, value}; };
  return {
      plain("BUSCOD", "N33010"),
      plain("BUSMOD", "0000" + std::to_string(i % 9)),
      plain("C_IVCAMT", amount),
      plain("C_LEDAMT", ledger),
      Field{"C_STATUS", status.gbk, status.utf8},
      plain("CCYNBR", i % 3 ? "32" : "10"),
      plain("CONNUM", "FE2020" + std::to_string(100000 + i)),
      plain("DUEDAT", "20210" + std::to_string(1 + i % 9) + "15"),
      plain("FCTTAG", "E"),
      Field{"IMPNAM", buyer.gbk, buyer.utf8},
      plain("IVCAMT", amount),
      plain("IVCDAT", "20201" + std::to_string(i % 3) + "01"),
      plain("IVCNBR", "INV-" + std::to_string(5000000 + i * 13)),
      plain("LEDAMT", ledger),
      Field{"SELNAM", seller.gbk, seller.utf8},
      plain("SELNBR", "7559012345" + std::to_string(10000 + i % 50)),
      plain("STATUS", std::to_string(i % 4)),
      plain("TRADAT", "20201130"),
      plain("TRXNBR", "T" + std::to_string(800000000 + i)),
      Field{"BUYNAM", buyer.gbk, buyer.utf8},
  };
}

struct Data {
  std::string recordSet;
  std::string json;
  std::string bytes;   // for Base64
  std::string base64;
};

Data MakeData() {
  std::mt19937 rng(42);
  TIniPlus set;
  NVPropertyVector records;
  std::string json = "{\"NTQRYFCTZ\":[";
  for (int i = 0; i < kRecords; ++i) {
    NVProperty record;
    json += i ? ",{" : "{";
    bool first = true;
    for (const Field& field : MakeRecord(i, rng)) {
      record[field.name] = field.gbk;
      json += (first ? "\"" : ",\"") + field.name + "\":\"" + field.utf8 + "\"";
      first = false;
    }
    json += "}";
    records.push_back(std::move(record));
  }
  json += "]}";
  set.SetVecProperty("NTQRYFCTZ", records);
  Data data{set.ToStream(), json, {}, {}};
  data.bytes.resize(1 << 20);
  for (char& b : data.bytes) b = static_cast<char>(rng());
  data.base64 = Base64::Encode(data.bytes);
  return data;
}

const Data& TheData() {
  static const Data data = MakeData();
  return data;
}

// Reads are timed twice: the parse alone (the result is freed with the clock paused), and the
// parse together with freeing the result, which for node-based maps is a large share.
template <class Set, class Parse>
void TimeRead(benchmark::State& state, const std::string& text, Parse parse) {
  const bool withFree = state.range(0) != 0;
  for (auto _ : state) {
    auto set = std::make_unique<Set>();
    parse(*set, text);
    benchmark::DoNotOptimize(set.get());
    if (withFree) {
      set.reset();
      continue;
    }
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_RecordSetRead(benchmark::State& state) {
  TimeRead<TIniPlus>(state, TheData().recordSet, [](TIniPlus& set, const std::string& text) { set.LoadStream(text); });
}

void BM_HostRead(benchmark::State& state) {
  TimeRead<NVIniPlus>(state, TheData().recordSet, [](NVIniPlus& set, const std::string& text) { set.FromText(text); });
}

// The same reader with each record stored flat (one sorted vector of pairs instead of a tree of
// nodes), to show what a flat record layout would save. Not a product code path.
using FlatRecord = std::vector<std::pair<NVString, NVString>>;
using FlatSet = std::map<NVString, std::vector<FlatRecord>, std::less<>>;

void ParseFlat(FlatSet& sections, std::string_view text) {
  std::vector<FlatRecord> collected;
  NVString current;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? text.size() + 1 : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = RecordSetText::TrimSpaces(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      if (!current.empty()) sections[current] = std::move(collected);
      collected.clear();
      current.assign(line.substr(1, line.size() - 2));
      continue;
    }
    FlatRecord& record = collected.emplace_back();
    record.reserve(24);
    for (std::size_t start = 0;;) {
      const std::size_t hit = RecordSetText::FindSeparator(line, " ;", start);
      const std::string_view piece = line.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
      const std::size_t eq = piece.find('=');
      if (eq != std::string_view::npos) record.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
      if (hit == std::string_view::npos) break;
      start = hit + 2;
    }
  }
  if (!current.empty() && !collected.empty()) sections[current] = std::move(collected);
}

void BM_FlatLayoutRead(benchmark::State& state) {
  TimeRead<FlatSet>(state, TheData().recordSet, [](FlatSet& set, const std::string& text) { ParseFlat(set, text); });
}

void BM_RapidJsonParse(benchmark::State& state) {
  TimeRead<rapidjson::Document>(state, TheData().json, [](rapidjson::Document& document, const std::string& text) {
    document.Parse(text.data(), text.size());
  });
}

void BM_RecordSetWrite(benchmark::State& state) {
  const Data& d = TheData();
  TIniPlus set;
  set.LoadStream(d.recordSet);
  for (auto _ : state) {
    NVString text = set.ToStream();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * d.recordSet.size());
}

void BM_RapidJsonWrite(benchmark::State& state) {
  const Data& d = TheData();
  rapidjson::Document document;
  document.Parse(d.json.data(), d.json.size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.SetBytesProcessed(state.iterations() * d.json.size());
}

void BM_Base64Encode(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    NVString text = Base64::Encode(d.bytes);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

void BM_OpenSslEncode(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    std::string text((d.bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(d.bytes.data()),
                                  static_cast<int>(d.bytes.size()));
    text.resize(n);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

void BM_Base64Decode(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    NVString bytes = Base64::Decode(d.base64);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

void BM_OpenSslDecode(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    std::string bytes(d.base64.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(d.base64.data()),
                                  static_cast<int>(d.base64.size()));
    bytes.resize(n);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

BENCHMARK(BM_RecordSetRead)->ArgName("free")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostRead)->ArgName("free")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatLayoutRead)->ArgName("free")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonParse)->ArgName("free")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSetWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSslDecode)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_RecordSetRead/free:0", "BM_RapidJsonParse/free:0"},
        {"BM_RecordSetRead/free:1", "BM_RapidJsonParse/free:1"},
        {"BM_HostRead/free:0", "BM_RapidJsonParse/free:0"},
        {"BM_HostRead/free:1", "BM_RapidJsonParse/free:1"},
        {"BM_FlatLayoutRead/free:0", "BM_RapidJsonParse/free:0"},
        {"BM_FlatLayoutRead/free:1", "BM_RapidJsonParse/free:1"},
        {"BM_RecordSetWrite", "BM_RapidJsonWrite"}, {"BM_Base64Encode", "BM_OpenSslEncode"},
        {"BM_Base64Decode", "BM_OpenSslDecode"}};
    std::printf("\nours / reference (CPU time; below 1.00 means ours is faster)\n");
    for (const auto& [ours, reference] : pairs) {
      const auto a = times_.find(ours), b = times_.find(reference);
      if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
      std::printf("  %-24s / %-25s = %.2f\n", ours, reference, a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const Data& d = TheData();
  std::printf("record-set text %zu bytes, JSON %zu bytes, %d records\n", d.recordSet.size(), d.json.size(), kRecords);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
