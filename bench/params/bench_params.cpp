// Cost of one log line (every host exchange writes two) and of reading an encrypted text file.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "comm/crypt/tnvcrypt.h"
#include "params/tlog.h"

namespace {

TNVCrypt& Crypt() {
  static TNVCrypt crypt(dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL), "Kestrine");
  return crypt;
}

std::filesystem::path TempFile(const char* name) {
  return std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
}

// A request text of the size a query sends, logged into a file kept below 1 MB by the size check.
void BM_LogLine(benchmark::State& state) {
  const bool enciphered = state.range(0) != 0;
  const auto path = TempFile("bench.log");
  NVProperty config{{"ID", "U01"}, {"LOGPATH", path.string()}, {"MAXSIZE", "1048576"}};
  if (enciphered) config["PASSWORD"] = "log password";
  TLog log([&] { return config; },
           [](const NVString& text, const NVString& password) { return Crypt().SymkeyEncrypt(text, password); });
  const NVString request(2000, 'Q');
  for (auto _ : state) log.Info("NTQRYFCT", request);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(request.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_LogLine)->Arg(0)->Arg(1);

void BM_ReadNVEncryptedFile(benchmark::State& state) {
  const auto path = TempFile("bench.dat");
  const NVString text(static_cast<size_t>(state.range(0)), 'A');
  Crypt().WriteNVEncryptedFile(path.string(), text);
  NVString out;
  for (auto _ : state) {
    Crypt().ReadNVEncryptedFile(path.string(), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadNVEncryptedFile)->Arg(4 << 10)->Arg(256 << 10);

}  // namespace

BENCHMARK_MAIN();
