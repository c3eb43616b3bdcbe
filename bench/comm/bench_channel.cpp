// One paged query through the whole channel (SdkCallRecords -> libnvcom -> bank link -> HTTP
// on loopback -> a server handing out precomputed pages) against parsing the same page texts
// alone. Pages hold 1,000 records each: 10 pages is the 10,000-record answer; 100 pages shows
// how the cost grows with the number of pages.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "benchfigures.h"
#include "nvcomlibrary.h"
#include "sdkcall.h"
#include "testcomhost.h"
#include "tnvcom.h"
#include "wireserver.h"

namespace {

constexpr int kRecordsPerPage = 1000;

std::string Record(int n) {
  const std::string id = std::to_string(n);
  return "BUSMOD=EXP01 ;CCYNBR=10 ;C_STATUS=\xD2\xD1\xC9\xF3\xC5\xFA ;FCTNAM=\xC9\xEE\xDB\xDA\xBB\xAA\xC4\xCF\xBD\xF8\xB3\xF6\xBF\xDA ;"
         "IVCAMT=" + id + "00.50 ;IVCDAT=20201201 ;IVCNBR=INV" + id + " ;SELNBR=S0755001 ;STATUS=A ;TRXNBR=TR" + id +
         " ;YURREF=REF-" + id + " ;\r\n";
}

// Page p of `pages`: 1,000 records, and while more follow the continuation section and the
// input section with the next position.
std::vector<std::string> MakePages(int pages) {
  std::vector<std::string> texts;
  for (int p = 0; p < pages; ++p) {
    std::string text = "[NTIVCINFZ]\r\n";
    for (int r = 0; r < kRecordsPerPage; ++r) text += Record(p * kRecordsPerPage + r);
    if (p + 1 < pages) {
      text += "[CLTDALCOD]\r\nDALCOD=Y ;\r\n[NTFTSQRYX]\r\nCTNKEY=" + std::to_string(p + 1) + " ;FCTTAG=E ;\r\n";
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

size_t PageOf(const std::string& request) {
  const size_t at = request.find("CTNKEY=");
  return at == std::string::npos ? 0 : std::stoul(request.substr(at + 7));
}

void BM_ParsePagesOnly(benchmark::State& state) {
  const auto pages = MakePages(static_cast<int>(state.range(0)));
  // The parsed pages are kept, as the channel keeps every page's records for its caller.
  for (auto _ : state) {
    std::vector<NVIniPlus> parsed(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) parsed[p].FromText(pages[p]);
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["records"] = static_cast<double>(state.range(0) * kRecordsPerPage);
}

void BM_ChannelRecords(benchmark::State& state) {
  const auto pages = MakePages(static_cast<int>(state.range(0)));
  WireServer server([&](const WireRequest& r) { return WireReply{200, "ok", pages.at(PageOf(r.body))}; });
  NVComLibrary library;
  library.Connect(server.Url());
  TestComHost host;
  TNVCom com(library.Handle(), host);
  for (auto _ : state) {
    NVPropertyVector rows;
    SdkCallRecords(com, "NTIVCINF", "NTFTSQRYX", "NTIVCINFZ", {{"FCTTAG", "E"}}, rows);
    if (rows.size() != pages.size() * kRecordsPerPage) state.SkipWithError("wrong number of records");
    benchmark::DoNotOptimize(rows);
  }
  state.counters["records"] = static_cast<double>(state.range(0) * kRecordsPerPage);
  char err[NVCOM_ERR_LEN] = {};
  library.Entry<NVComConfigure>(2)(server.Url().c_str(), err);  // drop the kept-alive connection
}

// CPU time of the whole process, so that the channel's cost includes the work of the library's
// and the server's threads; waiting on the socket costs none, and a loaded machine does not
// stretch it as it stretches wall time.
BENCHMARK(BM_ParsePagesOnly)
    ->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()
    ->Repetitions(benchfigures::kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ChannelRecords)
    ->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()
    ->Repetitions(benchfigures::kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchfigures::FigureReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  using benchfigures::Goal;
  const std::string how = r.How("BM_ParsePagesOnly/100", "process CPU time");
  benchfigures::PrintFigure("parsing 100 pages of 1,000 records against 10 pages (linear)",
                            r.Ratio("BM_ParsePagesOnly/100", "BM_ParsePagesOnly/10"), Goal::AtMost, 11, how, "",
                            r.Against("BM_ParsePagesOnly/100", "BM_ParsePagesOnly/10"));
  benchfigures::PrintFigure("channel, 10 pages (SdkCallRecords over loopback HTTP), against parsing alone",
                            r.Ratio("BM_ChannelRecords/10", "BM_ParsePagesOnly/10"), Goal::AtMost, 1.3, how, "",
                            r.Against("BM_ChannelRecords/10", "BM_ParsePagesOnly/10"));
  std::printf("channel, 100 pages against 10 pages: %.2fx; 100 pages against parsing alone: %.2fx\n",
              r.Ratio("BM_ChannelRecords/100", "BM_ChannelRecords/10"),
              r.Ratio("BM_ChannelRecords/100", "BM_ParsePagesOnly/100"));
  benchmark::Shutdown();
  return 0;
}
