// The receivables query (command 15) over the sandbox bank's large seed: pressing the query
// button until the list holds about 10,000 invoices, against parsing the same answer pages
// alone, as the bank's journal recorded them. The click covers the client's whole road:
// condition collection, the channel with its continuation pages over HTTP, parsing, display
// fields, the list fill and the count and total under it. The parse is the floor the click is
// measured against; the goal is a click within 3 times the parse.
//
// The bank is nelvar-bankd in a process of its own, as a real bank is another machine: the
// click is the CPU time of the client's process, and the bank's CPU time per click is printed
// beside it (read from /proc) so that the whole cost of an exchange stays visible.
//
// Memory: receivables_memory (beside this program, run in a process of its own) gives the growth
// of peak resident memory while the same window receives and shows a 100,000-row answer; the
// goal is at most 3 times the answer's text size.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "bankhost/engine.h"
#include "benchfigures.h"
#include "clientapp.h"
#include "formats/nviniplus.h"
#include "formats/tiniplus.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"

namespace {

// The large seed puts its invoices on account E0755001 in USD (bank currency number 32),
// spread evenly over the last 365 days: about 274 a day. 37 days well before the demo
// customer's own invoices (the last 90 days) give about 10,000.
constexpr const char* kAccount = "E0755001";
constexpr const char* kUsd = "32";
constexpr int kFirstDayBack = 186;
constexpr int kLastDayBack = 150;
constexpr const char* kCode = "NTIVCINF";
constexpr const char* kAnswerSection = "NTIVCIFSZ";

std::string LibDir() {
  const char* dir = std::getenv("KX_LIB_DIR");
  return dir != nullptr ? dir : std::string(KX_BINARY_DIR) + "/lib";
}

// CPU seconds (user + system) a process has used so far, from /proc/<pid>/stat.
double ProcessCpuSeconds(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name (field 2) may hold spaces; the fields after it start past its ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stoull(field);
    if (number == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Setup {
  std::string dir;
  std::string bankFile;
  QProcess bank;
  double bankCpuPerClick = -1;  // the bank process's CPU seconds per click, once measured
  std::unique_ptr<ClientApp> app;
  QWidget* window = nullptr;
  QAbstractButton* query = nullptr;
  TNVListView* list = nullptr;
  std::string error;  // why the setup failed; empty when it worked

  std::int64_t LastJournalId() const {
    auto journal = bankhost::Engine::ReadJournal(bankFile, 1);
    return journal.empty() ? 0 : journal.back().id;
  }
  // The answer pages of the query exchanges journalled after `afterId`, asked of the store again
  // with the same requests: the journal keeps only the start of a long answer, but every request
  // whole (they are short), and the query changes nothing, so the answers come back the same.
  // The requests of the query exchanges journalled after `afterId`, in order.
  std::vector<std::string> RequestsAfter(std::int64_t afterId) const {
    std::vector<std::string> requests;
    for (auto& entry : bankhost::Engine::ReadJournal(bankFile, 1000))
      if (entry.id > afterId && entry.code == kCode && entry.ok) requests.push_back(std::move(entry.request));
    return requests;
  }
  std::vector<std::string> AnswerPagesAfter(std::int64_t afterId) const {
    const std::vector<std::string> requests = RequestsAfter(afterId);
    bankhost::EngineOptions options;
    options.dbPath = bankFile;
    options.seed = "none";
    auto bank = bankhost::Engine::Open(options);
    const bankhost::Result login = bank->Login("operator", "demo");
    NVIniPlus loginAnswer;
    loginAnswer.FromText(login.text);
    auto section = loginAnswer.find("NVLOGINZ");
    if (!login.ok || section == loginAnswer.end() || section->second.empty()) return {};
    const NVString session(FieldView(section->second.front(), "SESSID"));
    std::vector<std::string> pages;
    for (const std::string& request : requests) {
      bankhost::Result page = bank->Transact(session, kCode, request);
      if (page.ok) pages.push_back(std::move(page.text));
    }
    return pages;
  }
};

bool Fail(Setup& s, std::string why) {
  s.error = std::move(why);
  return false;
}

Setup& Shared() {
  static Setup setup;
  return setup;
}

// Starts nelvar-bankd on the store on a free loopback port; returns its address, or "" when it
// did not start.
std::string StartBank(Setup& s) {
  s.bank.setProgram(QString::fromStdString(std::string(KX_BINARY_DIR) + "/bin/nelvar-bankd"));
  // No session budget: the benchmark clicks the query as fast as the bank answers.
  s.bank.setArguments(
      {"--port", "0", "--db", QString::fromStdString(s.bankFile), "--session-rate", "0", "--session-kib", "0"});
  s.bank.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  s.bank.start();
  if (!s.bank.waitForStarted(10000)) return "";
  // Its first line names the address it listens on: "... http://127.0.0.1:<port>".
  while (!s.bank.canReadLine())
    if (!s.bank.waitForReadyRead(30000)) return "";
  const std::string banner = s.bank.readLine().trimmed().toStdString();
  const size_t colon = banner.rfind(':');
  if (colon == std::string::npos) return "";
  return "http://127.0.0.1:" + banner.substr(colon + 1);
}

void StopBank(Setup& s) {
  if (s.bank.state() == QProcess::NotRunning) return;
  s.bank.terminate();
  if (!s.bank.waitForFinished(10000)) s.bank.kill();
}

// Creates the large store, starts the bank on it, logs in as operator, opens the receivables
// window and sets the conditions that select about 10,000 invoices.
bool Prepare(Setup& s) {
  s.dir = (std::filesystem::temp_directory_path() / "kx-fbench-XXXXXX").string();
  if (mkdtemp(s.dir.data()) == nullptr) return Fail(s, "no temporary folder");
  if (std::getenv("XDG_DATA_HOME") == nullptr) setenv("XDG_DATA_HOME", s.dir.c_str(), 1);
  s.bankFile = s.dir + "/bank.db";
  try {
    bankhost::EngineOptions options;
    options.dbPath = s.bankFile;
    options.seed = "large";
    bankhost::Engine::Open(options);  // seeds the store and closes it; the bank process reopens it
  } catch (const std::exception& e) {
    return Fail(s, std::string("the sandbox bank did not open: ") + e.what());
  }
  const std::string address = StartBank(s);
  if (address.empty()) return Fail(s, "nelvar-bankd did not start");

  ClientOptions options;
  options.module = LibDir() + "/libkestrine.so";
  options.bank = address;
  s.app = std::make_unique<ClientApp>(options, ResolveInstallation(std::string(KX_BINARY_DIR) + "/bin"));
  if (!s.app->Start()) return Fail(s, "the client did not start: " + s.app->StartError().toStdString());
  QString loginError;
  if (!s.app->Login("operator", "demo", loginError)) return Fail(s, "log-in: " + loginError.toStdString());

  s.app->CallModule(s.app->FirstModule(), "15", "");
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == "TReceivableAccountQueryFrm") s.window = w;
  if (s.window == nullptr) return Fail(s, "command 15 opened no TReceivableAccountQueryFrm");
  auto* accounts = s.window->findChild<TNVComboBoxEx*>("cbxFCTVAL");
  auto* currency = s.window->findChild<TNVComboBoxEx*>("cbxIVCCCY");
  auto* begin = s.window->findChild<TNVDateTimePicker*>("dtSTADAT");
  auto* end = s.window->findChild<TNVDateTimePicker*>("dtENDDAT");
  s.query = s.window->findChild<QAbstractButton*>("btnQry");
  s.list = s.window->findChild<TNVListView*>("lvResult");
  if (!accounts || !currency || !begin || !end || !s.query || !s.list)
    return Fail(s, "the window lacks one of its controls");
  // The deferred initialisation loads the accounts shortly after the window shows.
  for (int waited = 0; accounts->count() == 0 && waited < 5000; waited += 50) QTest::qWait(50);
  if (!accounts->IndexStr(kAccount)) return Fail(s, std::string("no account ") + kAccount);
  if (!currency->IndexStr(kUsd)) return Fail(s, "no USD in the currency box");
  end->setDate(QDate::currentDate().addDays(-kLastDayBack));
  begin->setDate(QDate::currentDate().addDays(-kFirstDayBack));
  return true;
}

bool Click(Setup& s) {
  s.query->click();
  QCoreApplication::processEvents();
  return s.list->Count() > 0;
}

void BM_ReceivablesQueryClick(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  const double bankBefore = ProcessCpuSeconds(s.bank.processId());
  for (auto _ : state) {
    if (!Click(s)) return state.SkipWithError("the query listed nothing");
  }
  const double bankAfter = ProcessCpuSeconds(s.bank.processId());
  // Clock ticks are coarse (10 ms); the last repetition's figure covers all its clicks.
  if (bankBefore >= 0 && bankAfter >= 0)
    s.bankCpuPerClick = (bankAfter - bankBefore) / static_cast<double>(state.iterations());
  state.counters["rows"] = s.list->Count();
}

void BM_ParseAnswerPages(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  std::int64_t before = s.LastJournalId();
  if (!Click(s)) return state.SkipWithError("the query listed nothing");
  std::vector<std::string> pages = s.AnswerPagesAfter(before);
  size_t bytes = 0;
  for (const auto& page : pages) bytes += page.size();
  size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const auto& page : pages) {
      TIniPlus answer;
      answer.LoadStream(page);
      rows += static_cast<size_t>(answer.GetSectionSize(kAnswerSection));
      benchmark::DoNotOptimize(answer);
    }
  }
  if (rows != static_cast<size_t>(s.list->Count()))
    return state.SkipWithError("the journalled pages do not hold the listed rows");
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["pages"] = static_cast<double>(pages.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The client's process: the bank link's work counts wherever it runs.
// The same pages asked for through the client's bank link (its session, HTTP, the bank's answer)
// and parsed, and nothing else: the floor under any click, which shows how much of the click
// is the exchange itself.
void BM_FetchAndParsePages(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  using TransactFn = int (*)(const char*, const char*, char**, char*, int);
  using FreeFn = void (*)(char*);
  void* link = dlopen("libnvbanklink.so", RTLD_NOW | RTLD_NOLOAD);
  auto transact = link != nullptr ? reinterpret_cast<TransactFn>(dlsym(link, "nvbank_transact")) : nullptr;
  auto release = link != nullptr ? reinterpret_cast<FreeFn>(dlsym(link, "nvbank_free")) : nullptr;
  if (transact == nullptr || release == nullptr) return state.SkipWithError("the client's bank link is not loaded");
  std::int64_t before = s.LastJournalId();
  if (!Click(s)) return state.SkipWithError("the query listed nothing");
  const std::vector<std::string> requests = s.RequestsAfter(before);
  size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const std::string& request : requests) {
      char* answer = nullptr;
      char error[512] = {};
      if (transact(kCode, request.c_str(), &answer, error, sizeof error) == 0) return state.SkipWithError(error);
      TIniPlus parsed;
      parsed.LoadStream(answer);
      release(answer);
      rows += static_cast<size_t>(parsed.GetSectionSize(kAnswerSection));
      benchmark::DoNotOptimize(parsed);
    }
  }
  dlclose(link);
  if (rows != static_cast<size_t>(s.list->Count())) return state.SkipWithError("the pages do not hold the listed rows");
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["pages"] = static_cast<double>(requests.size());
}

// KX_PROFILE_REPS gives the click more repetitions, so that a profiler run (docs/formats.md)
// spends most of its samples in the click rather than in setting up the store.
BENCHMARK(BM_ReceivablesQueryClick)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(std::getenv("KX_PROFILE_REPS") ? std::atoi(std::getenv("KX_PROFILE_REPS")) : 5)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ParseAnswerPages)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);
BENCHMARK(BM_FetchAndParsePages)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->MeasureProcessCPUTime();

// Prints the runs as usual and keeps each benchmark's seconds per iteration (wall clock and CPU
// time) for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      auto n = static_cast<double>(run.iterations);
      wall[run.run_name.function_name].push_back(run.real_accumulated_time / n);
      cpu[run.run_name.function_name].push_back(run.cpu_accumulated_time / n);
    }
  }
  using Times = std::map<std::string, std::vector<double>>;
  static double Median(const Times& times, const std::string& name) {
    auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  Times wall;
  Times cpu;
};

// Runs receivables_memory for a 100,000-row answer and prints its figure.
void PrintMemoryFigure() {
  const std::string probe = std::string(KX_BINARY_DIR) + "/bin/receivables_memory 100000";
  FILE* out = popen(probe.c_str(), "r");
  int rows = 0;
  unsigned long long bytes = 0;
  long long growth = 0;
  bool read = false;
  if (out != nullptr) {
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr)
      if (std::sscanf(line, "MEMORY %d %llu %lld", &rows, &bytes, &growth) == 3) read = true;
    if (pclose(out) != 0) read = false;
  }
  if (!read) std::fprintf(stderr, "receivables_memory gave no figure\n");
  const double ratio = read && bytes > 0 ? static_cast<double>(growth) / static_cast<double>(bytes) : 0;
  char measured[96];
  std::snprintf(measured, sizeof measured, "%.1f MB against %.1f MB of text", growth / 1048576.0, bytes / 1048576.0);
  benchfigures::PrintFigure("peak resident memory while a " + std::to_string(rows) +
                                "-row answer is received and shown, against the answer's text size",
                            ratio, benchfigures::Goal::AtMost, 3,
                            "growth of peak resident memory (VmHWM reset just before the click), "
                            "one run in a process of its own",
                            "", measured);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("NELVAR_COMMON_APPDATA") == nullptr) setenv("NELVAR_COMMON_APPDATA", KX_BINARY_DIR "/share", 1);
  if (std::getenv("NVCOMMON_TEST_MODE") == nullptr) setenv("NVCOMMON_TEST_MODE", "1", 1);
  benchmark::Initialize(&argc, argv);
  QApplication application(argc, argv);
  Setup& s = Shared();
  if (!Prepare(s)) std::fprintf(stderr, "setup failed: %s\n", s.error.c_str());

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* const kClick = "BM_ReceivablesQueryClick";
  const char* const kParse = "BM_ParseAnswerPages";
  for (auto [kind, times] : {std::pair{"wall", &reporter.wall}, std::pair{"cpu", &reporter.cpu}}) {
    double click = RatioReporter::Median(*times, kClick);
    double parse = RatioReporter::Median(*times, kParse);
    if (click <= 0 || parse <= 0) continue;
    std::printf(
        "receivables query, %d rows (%s, median): click %.1f ms, parse alone %.1f ms, ratio %.2fx (goal: at most 3x)\n",
        s.list->Count(), kind, click * 1e3, parse * 1e3, click / parse);
  }
  const double cpuClick = RatioReporter::Median(reporter.cpu, kClick);
  const double cpuParse = RatioReporter::Median(reporter.cpu, kParse);
  benchfigures::PrintFigure("receivables query click to filled list, " + std::to_string(s.list->Count()) +
                                " rows, against parsing the answer alone",
                            cpuClick > 0 && cpuParse > 0 ? cpuClick / cpuParse : 0, benchfigures::Goal::AtMost, 3,
                            "CPU time of the client's process (the bank in a process of its own), median of " +
                                std::to_string(reporter.cpu[kClick].size()) + " repetitions",
                            "",
                            benchfigures::FigureReporter::Milliseconds(cpuClick) + " against " +
                                benchfigures::FigureReporter::Milliseconds(cpuParse));
  const double cpuFetch = RatioReporter::Median(reporter.cpu, "BM_FetchAndParsePages");
  if (cpuClick > 0 && cpuFetch > 0)
    std::printf(
        "receivables query, click against fetching and parsing the same pages through the bank link "
        "alone (cpu, median): %.1f ms against %.1f ms, %.2fx; the exchange alone is %.2fx the parse\n",
        cpuClick * 1e3, cpuFetch * 1e3, cpuClick / cpuFetch, cpuParse > 0 ? cpuFetch / cpuParse : 0);
  if (s.bankCpuPerClick >= 0)
    std::printf("receivables query, the bank's own CPU time per click (nelvar-bankd): %.1f ms\n",
                s.bankCpuPerClick * 1e3);
  s.window = nullptr;
  s.app.reset();
  StopBank(s);
  PrintMemoryFigure();
  std::error_code ignored;
  std::filesystem::remove_all(s.dir, ignored);
  benchmark::Shutdown();
  return 0;
}
