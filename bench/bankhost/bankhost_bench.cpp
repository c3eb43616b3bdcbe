// Transactions per second of the sandbox bank, embedded and over loopback HTTP, on the large
// seed (100,000 invoices on one limit): a small receivables query (one account, 8 rows), a full
// receivables page over the 100,000 invoices (500 rows), all 200 pages of that answer, and a
// submission of 100 invoices; the invoice picker's list over the 100,000 invoices, first page and a
// page near the end (each against the receivables page). Beside their references: the submission committed with
// synchronous=FULL (the bank's setting) against NORMAL, and the small query while four threads
// fail log-ins against the small query alone.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bankhost/engine.h"
#include "bankserver.h"
#include "recordset.h"

namespace {

using bankhost::Engine;
using bankhost::RecordSet;

struct Bank {
  std::unique_ptr<Engine> engine;
  // The same store committing with synchronous=NORMAL: the reference of what FULL costs.
  std::unique_ptr<Engine> normal;
  std::string normalSession;
  std::unique_ptr<bankhost::BankServer> server;
  std::thread thread;
  std::string session;
  std::unique_ptr<httplib::Client> client;
  std::string httpSession;

  Bank() {
    // Seeding 100,000 invoices takes a few seconds; the store is kept between runs.
    std::string path = std::string(KX_BINARY_DIR) + "/bankhost-bench.db";
    bankhost::EngineOptions options;
    options.dbPath = path;
    options.seed = "large";
    // The production work factor, and no back-off, so that failing log-ins hash every time.
    options.kdfIterations = 200000;
    options.loginFreeFailures = 1 << 30;
    options.loginWideFailures = 1 << 30;
    engine = Engine::Open(options);
    session = Login(*engine);
    options.durable = false;
    normal = Engine::Open(options);
    normalSession = Login(*normal);
    bankhost::ServerOptions serverOptions;
    serverOptions.port = 0;
    server = std::make_unique<bankhost::BankServer>(*engine, serverOptions);
    if (!server->Bind()) throw std::runtime_error("cannot bind");
    thread = std::thread([this] { server->Serve(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    httpSession = Login(*engine);
  }
  ~Bank() {
    server->Stop();
    thread.join();
  }
  static std::string Login(Engine& engine) {
    RecordSet answer;
    answer.Parse(engine.Login("operator", "demo").text);
    return FieldOf(answer.Section("NVLOGINZ").at(0), "SESSID");
  }
  std::string Http(const std::string& code, const std::string& body) {
    auto res = client->Post(("/v1/tx/" + code).c_str(), {{"X-NV-Session", httpSession}}, body, "text/plain");
    if (!res || res->get_header_value("X-NV-Result") != "ok") throw std::runtime_error("http transaction failed");
    return res->body;
  }
};

Bank& TheBank() {
  static Bank bank;
  return bank;
}

const std::string kSmall = "[NTFTSQRYX]\r\nSELNBR=E0755002 ;\r\n";
const std::string kLarge = "[NTFTSQRYX]\r\nCONNUM=EL2026000001 ;SELNBR=E0755001 ;\r\n";

std::string Submission(int batch) {
  std::string text = "[NTFNTAPPX]\r\nBUSMOD=EXP01 ;CONNUM=EL2026000001 ;YURREF=BENCH" + std::to_string(batch) +
                     " ;\r\n[NTIVCDTAX]\r\n";
  for (int i = 0; i < 100; ++i) {
    text += "DUEDAT=20270101 ;IVCAMT=" + std::to_string(100 + i) + ".25 ;IVCDAT=20261201 ;IVCNBR=B" +
            std::to_string(batch) + "-" + std::to_string(i) + " ;PAYFAG=1 ;PTENOR=30 ;\r\n";
  }
  return text;
}

void Check(bool ok, benchmark::State& state) {
  if (!ok) state.SkipWithError("transaction refused");
}

void BM_SmallQueryEmbedded(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) Check(bank.engine->Transact(bank.session, "NTIVCINF", kSmall).ok, state);
  state.SetItemsProcessed(state.iterations());
}

void BM_SmallQueryHttp(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) benchmark::DoNotOptimize(bank.Http("NTIVCINF", kSmall));
  state.SetItemsProcessed(state.iterations());
}

void BM_PageOf100kEmbedded(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) Check(bank.engine->Transact(bank.session, "NTIVCINF", kLarge).ok, state);
  state.SetItemsProcessed(state.iterations());
}

void BM_PageOf100kHttp(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) benchmark::DoNotOptimize(bank.Http("NTIVCINF", kLarge));
  state.SetItemsProcessed(state.iterations());
}

// The invoice picker's list (NTIVCLST) of the 100,000-invoice limit: its first page and a page
// near its end cost the same, a page, read through the limit's index.
std::string InvoiceListPage(Bank& bank, const std::string& ctnkey) {
  std::string request =
      "[NTIVCLSTX]\r\nCONNUM=EL2026000001 ;" + (ctnkey.empty() ? "" : "CTNKEY=" + ctnkey + " ;") + "ENTTYP=2 ;\r\n";
  bankhost::Result result = bank.engine->Transact(bank.session, "NTIVCLST", request);
  if (!result.ok) throw std::runtime_error("NTIVCLST refused: " + result.text);
  return result.text;
}

void BM_InvoiceListFirstPageOf100k(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) benchmark::DoNotOptimize(InvoiceListPage(bank, ""));
  state.SetItemsProcessed(state.iterations());
}

void BM_InvoiceListPageNearTheEndOf100k(benchmark::State& state) {
  Bank& bank = TheBank();
  RecordSet first;
  first.Parse(InvoiceListPage(bank, ""));
  // The large seed's invoices have consecutive ids: 98,000 further on is near the end.
  long long firstKey = std::stoll(FieldOf(first.Section("NTIVCLSTX").at(0), "CTNKEY"));
  std::string deep = std::to_string(firstKey + 98000);
  for (auto _ : state) benchmark::DoNotOptimize(InvoiceListPage(bank, deep));
  state.SetItemsProcessed(state.iterations());
}

// Every page of the receivables of the 100,000-invoice limit (200 pages of 500), fetched as
// the client's channel does: each next request is the input section the page hands back.
void BM_AllPagesOf100kEmbedded(benchmark::State& state) {
  Bank& bank = TheBank();
  size_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    std::string request = kLarge;
    for (;;) {
      bankhost::Result result = bank.engine->Transact(bank.session, "NTIVCINF", request);
      if (!result.ok) {
        state.SkipWithError("transaction refused");
        break;
      }
      RecordSet page;
      page.Parse(result.text);
      rows += page.Section("NTIVCIFSZ").size();
      const bankhost::Records& flag = page.Section("CLTDALCOD");
      if (flag.empty() || FieldOf(flag[0], "DALCOD") != "Y") break;
      RecordSet next;
      for (const bankhost::Record& record : page.Section("NTFTSQRYX")) next.Add("NTFTSQRYX", record);
      request = next.ToText();
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations());
}

int NextBatch() {
  static int batch = static_cast<int>(std::time(nullptr) % 100000) * 1000;
  return ++batch;
}

void BM_Submit100Embedded(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) {
    state.PauseTiming();
    std::string request = Submission(NextBatch());
    state.ResumeTiming();
    Check(bank.engine->Transact(bank.session, "NTIVCTRS", request).ok, state);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Submit100EmbeddedNormalSync(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) {
    state.PauseTiming();
    std::string request = Submission(NextBatch());
    state.ResumeTiming();
    Check(bank.normal->Transact(bank.normalSession, "NTIVCTRS", request).ok, state);
  }
  state.SetItemsProcessed(state.iterations());
}

// The small query while four threads keep failing log-ins with the production work factor;
// p99_ms beside the mean shows whether a query ever waits for a password hash.
void BM_SmallQueryWhileLogInsFail(benchmark::State& state) {
  Bank& bank = TheBank();
  std::atomic<bool> done{false};
  std::vector<std::thread> attackers;
  for (int i = 0; i < 4; ++i) {
    attackers.emplace_back([&, i] {
      while (!done) bank.engine->Login("nobody" + std::to_string(i), "wrong", "10.9.9." + std::to_string(i));
    });
  }
  std::vector<double> millis;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    Check(bank.engine->Transact(bank.session, "NTIVCINF", kSmall).ok, state);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  done = true;
  for (std::thread& attacker : attackers) attacker.join();
  std::sort(millis.begin(), millis.end());
  state.counters["p99_ms"] = millis.empty() ? 0 : millis[millis.size() * 99 / 100];
  state.SetItemsProcessed(state.iterations());
}

void BM_Submit100Http(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) {
    state.PauseTiming();
    std::string request = Submission(NextBatch());
    state.ResumeTiming();
    benchmark::DoNotOptimize(bank.Http("NTIVCTRS", request));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SmallQueryEmbedded)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SmallQueryHttp)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PageOf100kEmbedded)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PageOf100kHttp)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InvoiceListFirstPageOf100k)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_InvoiceListPageNearTheEndOf100k)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AllPagesOf100kEmbedded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Submit100Embedded)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Submit100EmbeddedNormalSync)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SmallQueryWhileLogInsFail)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_Submit100Http)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
