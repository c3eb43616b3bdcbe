// Start-up of the client to a usable main window, and to a logged-in one with its menus.
// In-process: the libraries and the module are loaded, the host context filled, the main
// window shown and painted. Whole process: nelvar-client started, logged in, menu printed.
// The module is the small test module unless KX_BENCH_MODULE names another (libkestrine.so).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>

#include "clientapp.h"

namespace {

// An environment variable that is set but empty is still returned as it stands, not replaced by
// the test module.
std::string Module() {
  const char* module = std::getenv("KX_BENCH_MODULE");
  return module != nullptr ? module : KX_CLIENT_TESTMODULE;
}

// Runs once per process: it makes a fresh temporary folder, points XDG_DATA_HOME at it
// (overwriting any value) and returns the bank file inside, so every client and child process of
// the run shares one bank store.
const std::string& BankDb() {
  static const std::string db = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "nvclient-bench-XXXXXX").string();
    mkdtemp(dir.data());
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    return dir + "/bank.db";
  }();
  return db;
}

// Returns null when Start fails, so callers can skip instead of timing a broken client;
// processEvents lets the events queued during start-up run inside the timed part.
std::unique_ptr<ClientApp> StartClient() {
  ClientOptions options;
  options.module = Module();
  options.bank = "embedded:" + BankDb();
  auto app = std::make_unique<ClientApp>(options, ResolveInstallation(std::string(KX_BINARY_DIR) + "/bin"));
  if (!app->Start()) return nullptr;
  QCoreApplication::processEvents();
  return app;
}

void BM_StartToMainWindow(benchmark::State& state) {
  for (auto _ : state) {
    auto app = StartClient();
    if (!app) {
      state.SkipWithError("the client did not start (libraries not built?)");
      return;
    }
    // A synchronous repaint makes the first paint of the main window count in the measured time.
    app->Window()->repaint();
    // Destroying the client is left out of the timing, so only start-up is measured.
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
// Each iteration builds a whole client, so the counts are fixed and small rather than left to the
// library.
BENCHMARK(BM_StartToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_StartAndLogIn(benchmark::State& state) {
  for (auto _ : state) {
    auto app = StartClient();
    if (!app) {
      state.SkipWithError("the client did not start (libraries not built?)");
      return;
    }
    QString error;
    if (!app->Login("both", "demo", error)) {
      state.SkipWithError("log-in refused");
      return;
    }
    // Events queued by the log-in, such as building the menus, run here before the repaint, so
    // they are timed.
    QCoreApplication::processEvents();
    app->Window()->repaint();
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartAndLogIn)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

void BM_WholeProcessToMenu(benchmark::State& state) {
  // Copied once, outside the loop, after main has called BankDb, so the child inherits the
  // XDG_DATA_HOME that points at the shared bank folder.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (auto _ : state) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(KX_CLIENT_EXE, {"--module", QString::fromStdString(Module()), "--bank",
                                  QString::fromStdString("embedded:" + BankDb()), "--user", "both", "--password",
                                  "demo", "--print-menu"});
    // A child that runs past 60 seconds or exits non-zero ends the benchmark; the timed span runs
    // from start to exit.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
      state.SkipWithError("nelvar-client failed");
      return;
    }
  }
}
BENCHMARK(BM_WholeProcessToMenu)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  // Both variables get defaults only when unset, and before QApplication is built, since the
  // platform plugin is chosen at construction.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("NELVAR_COMMON_APPDATA") == nullptr) {
    setenv("NELVAR_COMMON_APPDATA", KX_BINARY_DIR "/share", 1);
  }
  QApplication app(argc, argv);
  // Creating the bank folder here sets XDG_DATA_HOME before any benchmark starts a client or reads
  // the environment for a child.
  BankDb();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
