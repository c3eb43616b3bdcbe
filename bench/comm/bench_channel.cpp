// One paged query through the whole channel (SdkCallRecords -> libnvcom -> bank link -> HTTP
// on loopback -> a server handing out precomputed pages) against parsing the same page texts
// alone with the reader the channel uses. Pages hold 1,000 records each: 10 pages is the
// 10,000-record answer; 100 pages shows how the cost grows with the number of pages.
//
// Both sides run on a warm heap that the allocator neither hands back to the kernel nor maps
// afresh (see main): otherwise glibc's trimming and mmap heuristics decide, from the order of
// earlier frees, which benchmark re-faults its memory every iteration, and the kernel's page
// clearing swamps the work being compared. Each case reports its page faults per iteration.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchfigures.h"
#include "comm/channel/sdkcall.h"
#include "comm/channel/tnvcom.h"
#include "nvcomlibrary.h"
#include "testcomhost.h"
#include "wireserver.h"

namespace {

constexpr int kRecordsPerPage = 1000;
constexpr int kQueryType = 2002;  // the type the paged calls send with

std::string Record(int n) {
  const std::string id = std::to_string(n);
  return "BUSMOD=EXP01 ;CCYNBR=10 ;C_STATUS=\xD2\xD1\xC9\xF3\xC5\xFA ;"
         "FCTNAM=\xC9\xEE\xDB\xDA\xBB\xAA\xC4\xCF\xBD\xF8\xB3\xF6\xBF\xDA ;IVCAMT=" +
         id + "00.50 ;IVCDAT=20201201 ;IVCNBR=INV" + id + " ;SELNBR=S0755001 ;STATUS=A ;TRXNBR=TR" + id +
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

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What a case costs besides its process CPU time, per iteration: the page faults of the whole
// process, and the CPU time of the calling thread alone (for the channel: the caller, the
// library and the bank link, without the test server's threads).
class IterationCosts {
 public:
  IterationCosts() : faults_(MinorFaults()), cpu_(ThreadCpuSeconds()) {}
  void Report(benchmark::State& state) const {
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - faults_), benchmark::Counter::kAvgIterations);
    state.counters["callerCpu"] = benchmark::Counter(ThreadCpuSeconds() - cpu_, benchmark::Counter::kAvgIterations);
    state.counters["records"] = static_cast<double>(state.range(0) * kRecordsPerPage);
  }

 private:
  long faults_;
  double cpu_;
};

size_t PageOf(const std::string& request) {
  const size_t at = request.find("CTNKEY=");
  return at == std::string::npos ? 0 : std::stoul(request.substr(at + 7));
}

void BM_ParsePagesOnly(benchmark::State& state) {
  const auto pages = MakePages(static_cast<int>(state.range(0)));
  // The parsed pages are kept, as the channel keeps every page's records for its caller, and
  // freed inside the loop, as the channel's answer is.
  const IterationCosts costs;
  for (auto _ : state) {
    std::vector<NVIniPlus> parsed(pages.size());
    for (size_t p = 0; p < pages.size(); ++p) parsed[p].FromText(pages[p]);
    benchmark::DoNotOptimize(parsed);
  }
  costs.Report(state);
}

// The test bank serving `pages`, and the module's channel logged in to it through the real
// library and bank link.
class PagedBank {
 public:
  explicit PagedBank(const std::vector<std::string>& pages)
      : server_([&pages](const WireRequest& r) {
          return WireReply{200, "ok", pages.at(PageOf(r.body))};
        }),
        com_(Connected(library_, server_.Url()), host_) {}
  ~PagedBank() {
    char err[NVCOM_ERR_LEN] = {};
    library_.Entry<NVComConfigure>(2)(server_.Url().c_str(), err);  // drop the kept-alive connection
  }
  TNVCom& Com() { return com_; }

 private:
  static void* Connected(NVComLibrary& library, const std::string& url) {
    library.Connect(url);
    return library.Handle();
  }

  WireServer server_;
  NVComLibrary library_;
  TestComHost host_;
  TNVCom com_;
};

void BM_ChannelRecords(benchmark::State& state) {
  const auto pages = MakePages(static_cast<int>(state.range(0)));
  PagedBank bank(pages);
  const IterationCosts costs;
  for (auto _ : state) {
    NVPropertyVector rows;
    SdkCallRecords(bank.Com(), "NTIVCINF", "NTFTSQRYX", "NTIVCINFZ", {{"FCTTAG", "E"}}, rows);
    if (rows.size() != pages.size() * kRecordsPerPage) state.SkipWithError("wrong number of records");
    benchmark::DoNotOptimize(rows);
  }
  costs.Report(state);
}

// The same pages fetched as texts, one exchange each, without reading them: what the transport
// (library, bank link, loopback HTTP, test server) costs on its own.
void BM_ReceivePagesOnly(benchmark::State& state) {
  const auto pages = MakePages(static_cast<int>(state.range(0)));
  std::vector<std::string> requests;
  for (size_t p = 0; p < pages.size(); ++p)
    requests.push_back(p == 0 ? "[NTFTSQRYX]\r\nFCTTAG=E ;\r\n"
                              : "[NTFTSQRYX]\r\nCTNKEY=" + std::to_string(p) + " ;FCTTAG=E ;\r\n");
  PagedBank bank(pages);
  const IterationCosts costs;
  for (auto _ : state) {
    for (size_t p = 0; p < pages.size(); ++p) {
      NVString answer;
      bank.Com().Comm(kQueryType, "NTIVCINF", requests[p], answer, false);
      if (answer.size() != pages[p].size()) state.SkipWithError("wrong page received");
      benchmark::DoNotOptimize(answer);
    }
  }
  costs.Report(state);
}

// CPU time of the whole process, so that the channel's cost includes the test server's threads
// (its half of the loopback traffic) besides the calling thread, where the library and the bank
// link do their work; waiting on the socket costs none, and a loaded machine does not stretch it
// as it stretches wall time.
BENCHMARK(BM_ParsePagesOnly)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(benchfigures::kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReceivePagesOnly)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(benchfigures::kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ChannelRecords)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(benchfigures::kRepetitions)
    ->ReportAggregatesOnly(true);

// The goal figures' reporter, also keeping the calling thread's CPU time: each repetition's, or
// the median of them when only the aggregates are reported.
class ChannelReporter : public benchfigures::FigureReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    FigureReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto cpu = run.counters.find("callerCpu");
      if (run.error_occurred || cpu == run.counters.end()) continue;
      Times& times = callerCpu_[run.run_name.function_name + "/" + run.run_name.args];
      if (run.run_type == Run::RT_Iteration) {
        times.repetitions.push_back(cpu->second.value);
      } else if (run.aggregate_name == "median") {
        times.median = cpu->second.value;
      }
    }
  }
  double MedianCallerCpu(const std::string& name) const {
    auto it = callerCpu_.find(name);
    return it == callerCpu_.end() ? 0 : it->second.Median();
  }

 private:
  std::map<std::string, Times> callerCpu_;
};

// Memory freed at the top of the heap stays with the process, and blocks up to 32 MiB (the
// largest threshold the allocator accepts) come from the heap rather than from fresh mappings,
// so that no case pays first-touch page faults that another is spared. Setting the thresholds
// also stops the allocator from moving them as blocks are freed.
bool KeepHeapWarm() { return mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1; }

}  // namespace

int main(int argc, char** argv) {
  if (!KeepHeapWarm()) std::fprintf(stderr, "the allocator refused its thresholds: page faults will differ by case\n");
  benchmark::Initialize(&argc, argv);
  ChannelReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  using benchfigures::Goal;
  const std::string how = r.How("BM_ParsePagesOnly/100", "process CPU time");
  benchfigures::PrintFigure("parsing 100 pages of 1,000 records against 10 pages (linear)",
                            r.Ratio("BM_ParsePagesOnly/100", "BM_ParsePagesOnly/10"), Goal::AtMost, 11, how, "",
                            r.Against("BM_ParsePagesOnly/100", "BM_ParsePagesOnly/10"));
  // The channel's figure is the client's CPU time: everything the client does for the call (the
  // library, the bank link with its HTTP, the reader) runs in the calling thread, while the test
  // server's threads play the bank, which is another machine. The whole process's time, server
  // included, is printed below it.
  const double parse = r.MedianCpu("BM_ParsePagesOnly/10");
  const double callerCpu = r.MedianCallerCpu("BM_ChannelRecords/10");
  const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
  benchfigures::PrintFigure("channel, 10 pages (SdkCallRecords over loopback HTTP), against parsing alone",
                            ratio(callerCpu, parse), Goal::AtMost, 1.3,
                            "CPU time of the calling thread (the test server's threads left out), median of " +
                                std::to_string(r.Repetitions("BM_ChannelRecords/10")) + " repetitions",
                            "",
                            benchfigures::FigureReporter::Milliseconds(callerCpu) + " against " +
                                benchfigures::FigureReporter::Milliseconds(parse));
  std::printf("channel, 100 pages against 10 pages: %.2fx; 100 pages against parsing alone: %.2fx\n",
              r.Ratio("BM_ChannelRecords/100", "BM_ChannelRecords/10"),
              r.Ratio("BM_ChannelRecords/100", "BM_ParsePagesOnly/100"));
  // Where the channel's time goes beyond the parse: the transport, measured on its own, and what
  // is left for the channel's own work (paging, moving the records into the answer).
  const double receive = r.MedianCpu("BM_ReceivePagesOnly/10");
  const double channel = r.MedianCpu("BM_ChannelRecords/10");
  std::printf(
      "10 pages: parsing alone %s, receiving alone %s (%.2fx parsing), channel %s (%.2fx receiving plus parsing)\n",
      benchfigures::FigureReporter::Milliseconds(parse).c_str(),
      benchfigures::FigureReporter::Milliseconds(receive).c_str(), ratio(receive, parse),
      benchfigures::FigureReporter::Milliseconds(channel).c_str(), ratio(channel, receive + parse));
  std::printf("channel, 10 pages, the whole process (the test server included): %s, %.2fx parsing alone\n",
              benchfigures::FigureReporter::Milliseconds(channel).c_str(), ratio(channel, parse));
  benchmark::Shutdown();
  return 0;
}
