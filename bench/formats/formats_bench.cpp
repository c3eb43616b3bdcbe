// Reading and writing a 10,000-record answer as record-set text against RapidJSON's DOM parse
// and Writer on the same data as JSON; Base64 against OpenSSL's EVP_EncodeBlock/EVP_DecodeBlock.
// After the run, prints the goal figures and the other ours/reference ratios (CPU time medians).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchfigures.h"
#include "benchnames.h"
#include "formats/base64.h"
#include "formats/nviniplus.h"
#include "formats/tiniplus.h"

namespace {

constexpr int kRecords = 10000;

// Each field carries its text twice: the GBK form goes into the record set and the UTF-8 form into
// the JSON, so both formats hold the same records in their own encodings.
struct Field {
  std::string name, gbk, utf8;
};

// One answer record of about twenty fields: codes, GBK names, amounts with their display
// fields, dates and a remark.
std::vector<Field> MakeRecord(int i, std::mt19937& rng) {
  const auto& seller = kCompanyNames[i % std::size(kCompanyNames)];
  // The buyer uses a different stride from the seller: record 0 takes names 0 and 3, record 1
  // names 1 and 10, both taken modulo the table size.
  const auto& buyer = kCompanyNames[(i * 7 + 3) % std::size(kCompanyNames)];
  const auto& status = kStatusTexts[i % std::size(kStatusTexts)];
  const std::string amount = std::to_string(rng() % 100000000) + "." + std::to_string(10 + rng() % 90);
  const std::string ledger = std::to_string(rng() % 1000000) + ".00";
  // Plain fields hold ASCII values, which read the same in both encodings.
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
  std::string bytes;  // for Base64
  std::string base64;
};

Data MakeData() {
  // A fixed seed makes the records and the random Base64 input identical on every run.
  std::mt19937 rng(42);
  TIniPlus set;
  NVPropertyVector records;
  // The JSON is built by hand alongside the record set, one object per record in an array under
  // the same section name the record set uses.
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
  // The record-set text comes from TIniPlus::ToStream, the same writer BM_RecordSetWrite times.
  Data data{set.ToStream(), json, {}, {}};
  // 1 << 20 gives 1,048,576 random bytes, drawn from the generator after all the records.
  data.bytes.resize(1 << 20);
  for (char& b : data.bytes) b = static_cast<char>(rng());
  // The Base64 text that both decode benchmarks read is produced by the project's own encoder.
  data.base64 = Base64::Encode(data.bytes);
  return data;
}

const Data& TheData() {
  // Built once on first call; main calls it before running, so the build is never timed.
  static const Data data = MakeData();
  return data;
}

// Reads are timed twice: the parse alone (the result is freed with the clock paused), and the
// parse together with freeing the result.
template <class Set, class Parse>
void TimeRead(benchmark::State& state, const std::string& text, Parse parse) {
  // range(0) is the free argument registered below: 0 times the parse alone, 1 the parse plus
  // freeing the result.
  const bool withFree = state.range(0) != 0;
  for (auto _ : state) {
    // A fresh object each iteration means its construction is timed too, and no parse starts from
    // an already filled set.
    auto set = std::make_unique<Set>();
    parse(*set, text);
    benchmark::DoNotOptimize(set.get());
    if (withFree) {
      // With free:1 the result is destroyed inside the timed region and the paused block below is
      // skipped; with free:0 the clock stops only around the destruction.
      set.reset();
      continue;
    }
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  // Throughput is counted on the text each reader parses, so record-set and JSON figures rest on
  // different byte counts; the ratios compare times, not throughput.
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_RecordSetRead(benchmark::State& state) {
  TimeRead<TIniPlus>(state, TheData().recordSet, [](TIniPlus& set, const std::string& text) { set.LoadStream(text); });
}

void BM_HostRead(benchmark::State& state) {
  TimeRead<NVIniPlus>(state, TheData().recordSet, [](NVIniPlus& set, const std::string& text) { set.FromText(text); });
}

void BM_RapidJsonParse(benchmark::State& state) {
  TimeRead<rapidjson::Document>(state, TheData().json, [](rapidjson::Document& document, const std::string& text) {
    document.Parse(text.data(), text.size());
  });
}

void BM_RecordSetWrite(benchmark::State& state) {
  const Data& d = TheData();
  TIniPlus set;
  // Parsed once outside the loop, so only ToStream is timed; the RapidJSON write below does the
  // same, timing only Accept walking the DOM into a Writer.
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
    // Four characters per three bytes, rounded up, plus one for the terminating NUL
    // EVP_EncodeBlock writes: 1,048,576 bytes give 349,526 groups, 1,398,104 characters and a
    // 1,398,105-byte buffer; resize then drops the NUL.
    std::string text((d.bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(d.bytes.data()), static_cast<int>(d.bytes.size()));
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
    // Three bytes for every four characters of input; resize then keeps the n bytes
    // EVP_DecodeBlock reports.
    std::string bytes(d.base64.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(d.base64.data()), static_cast<int>(d.base64.size()));
    bytes.resize(n);
    benchmark::DoNotOptimize(bytes);
  }
  // Both decode benchmarks count the raw byte size, not the text size, so encode and decode
  // throughputs rest on the same basis.
  state.SetBytesProcessed(state.iterations() * d.bytes.size());
}

// Each benchmark runs benchfigures::kRepetitions times and reports only the aggregate rows, from
// which the figures take their medians.
#define KX_REPEATED(bench) bench->Repetitions(benchfigures::kRepetitions)->ReportAggregatesOnly(true)
// Arg(0) and Arg(1) register runs named BM_RecordSetRead/free:0 and /free:1, the names
// PrintFigures looks up.
KX_REPEATED(BENCHMARK(BM_RecordSetRead)->ArgName("free")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond));
KX_REPEATED(BENCHMARK(BM_HostRead)->ArgName("free")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond));
KX_REPEATED(BENCHMARK(BM_RapidJsonParse)->ArgName("free")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond));
KX_REPEATED(BENCHMARK(BM_RecordSetWrite)->Unit(benchmark::kMillisecond));
KX_REPEATED(BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond));
KX_REPEATED(BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMicrosecond));
KX_REPEATED(BENCHMARK(BM_OpenSslEncode)->Unit(benchmark::kMicrosecond));
KX_REPEATED(BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMicrosecond));
KX_REPEATED(BENCHMARK(BM_OpenSslDecode)->Unit(benchmark::kMicrosecond));

// For each record-set reader, prints two goal figures against RapidJSON with the same free
// setting: at most 0.7 for the parse alone and at most 1.0 with freeing included; the write and
// Base64 pairs get plain ratios without goals.
void PrintFigures(const benchfigures::FigureReporter& r) {
  using benchfigures::Goal;
  const struct {
    const char* reader;
    const char* name;
  } readers[] = {{"TIniPlus::LoadStream", "BM_RecordSetRead"}, {"NVIniPlus::FromText", "BM_HostRead"}};
  for (const auto& reader : readers) {
    const std::string parse = std::string(reader.name) + "/free:0";
    const std::string freed = std::string(reader.name) + "/free:1";
    benchfigures::PrintFigure(
        std::string("record-set read (") + reader.reader + "), parse only, against RapidJSON DOM parse",
        r.Ratio(parse, "BM_RapidJsonParse/free:0"), Goal::AtMost, 0.7, r.How(parse), "",
        r.Against(parse, "BM_RapidJsonParse/free:0"));
    benchfigures::PrintFigure(
        std::string("record-set read (") + reader.reader + ") including freeing the records, against RapidJSON",
        r.Ratio(freed, "BM_RapidJsonParse/free:1"), Goal::AtMost, 1.0, r.How(freed), "0.5x",
        r.Against(freed, "BM_RapidJsonParse/free:1"));
  }
  std::printf("\nother ratios, ours / reference (CPU time medians; below 1.00 means ours is faster)\n");
  const std::pair<const char*, const char*> pairs[] = {{"BM_RecordSetWrite", "BM_RapidJsonWrite"},
                                                       {"BM_Base64Encode", "BM_OpenSslEncode"},
                                                       {"BM_Base64Decode", "BM_OpenSslDecode"}};
  for (const auto& [ours, reference] : pairs)
    std::printf("  %-18s / %-18s = %.2f\n", ours, reference, r.Ratio(ours, reference));
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize consumes the benchmark library's own command-line flags before the data is built
  // and its sizes printed.
  benchmark::Initialize(&argc, argv);
  const Data& d = TheData();
  std::printf("record-set text %zu bytes, JSON %zu bytes, %d records\n", d.recordSet.size(), d.json.size(), kRecords);
  benchfigures::FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The figures are printed after all runs, from the times the reporter collected.
  PrintFigures(reporter);
  benchmark::Shutdown();
  return 0;
}
