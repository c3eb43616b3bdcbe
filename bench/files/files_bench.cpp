// Importing a 10,000-row xlsx of invoices through the file tool (TFileTool::Import: the library's
// reader, the column layout, amounts and dates, the records handed to the module)
// against the reader libraries alone (libzip and pugixml: unzip, parse, and every cell's text
// collected). After the run, prints ours/reference; the target is 2.00 or below.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "factoring/common/services/tfiletool.h"

namespace {

// Row count of the generated workbook; the tool's import must return exactly this many rows, and
// the reference reader one more, because it counts every row element of the sheet.
constexpr int kRows = 10000;

// 发票号码|金额|帐期计算依据|发票日|到期日 ... as the invoice transfer window imports them.
const NVString kColumns =
    "IVCNBR|\xB7\xA2\xC6\xB1\xBA\xC5\xC2\xEB|N,YURREF|\xD2\xB5\xCE\xF1\xB2\xCE\xBF\xBC\xBA\xC5|Y,IVCCCY|"
    "\xB1\xD2\xD6\xD6|N,"
    "C_IVCAMT|\xBD\xF0\xB6\xEE|N,C_PAYFAG|\xD5\xCA\xC6\xDA\xBC\xC6\xCB\xE3\xD2\xC0\xBE\xDD|N,IVCDAT|"
    "\xB7\xA2\xC6\xB1\xC8\xD5|N,"
    "BASDAT|\xCC\xE1\xB5\xA5\xC8\xD5|Y,OTHDAT|\xC6\xE4\xCB\xFB\xC8\xD5\xC6\xDA|Y,DUEDAT|"
    "\xB5\xBD\xC6\xDA\xC8\xD5|N";
const NVString kMapping =
    "IVCNBR|\xB7\xA2\xC6\xB1\xBA\xC5\xC2\xEB,IVCCCY|\xB1\xD2\xD6\xD6,IVCAMT|\xBD\xF0\xB6\xEE,"
    "C_PAYFAG|\xD5\xCA\xC6\xDA\xBC\xC6\xCB\xE3\xD2\xC0\xBE\xDD,IVCDAT|\xB7\xA2\xC6\xB1\xC8\xD5,"
    "BASDAT|\xCC\xE1\xB5\xA5\xC8\xD5,OTHDAT|\xC6\xE4\xCB\xFB\xC8\xD5\xC6\xDA,DUEDAT|\xB5\xBD\xC6\xDA\xC8\xD5";
// Row i takes kBases[i % 3], and the same i % 3 picks its optional date: row 4 takes the second
// base and gets a BASDAT, row 5 the third and an OTHDAT, row 3 neither.
const NVString kBases[] = {"1-\xB7\xA2\xC6\xB1\xC8\xD5", "2-\xCC\xE1\xB5\xA5\xC8\xD5",
                           "3-\xC6\xE4\xCB\xFB\xC8\xD5\xC6\xDA"};

// Shared fixture: the dlopen handle passed to every TFileTool, the temporary workbook, and its
// size, which both benchmarks report as bytes processed per iteration.
struct Data {
  void* library = nullptr;
  std::filesystem::path path;
  std::size_t bytes = 0;
};

const Data& TheData() {
  // A function-local static, so the library is opened and the workbook written once, on first
  // call; main calls this before running, so the export is never timed. A failed dlopen throws
  // from here.
  static const Data data = [] {
    Data d;
    d.library = dlopen(NVFILES_PATH, RTLD_NOW | RTLD_LOCAL);
    if (d.library == nullptr) throw std::runtime_error(dlerror());
    // The process id in the name keeps concurrent runs from writing the same file.
    d.path = std::filesystem::temp_directory_path() / ("bench_files_" + std::to_string(getpid()) + ".xlsx");
    NVPropertyVector invoices;
    for (int i = 0; i < kRows; ++i) {
      NVProperty& r = invoices.emplace_back();
      r["IVCNBR"] = "INV-" + std::to_string(5000000 + i * 13);
      r["IVCCCY"] = "USD";
      // For row 1 this gives 1000 + 7919 = 8919 and 10 + 1 = 11, so "8919.11"; the fraction always
      // has two digits, 10 to 99.
      r["IVCAMT"] = std::to_string(1000 + (i * 7919) % 9000000) + "." + std::to_string(10 + i % 90);
      r["C_PAYFAG"] = kBases[i % 3];
      // Months 1 to 9 get a leading zero: row 0 gives "20240115", row 9 (month 10) gives
      // "20241015".
      r["IVCDAT"] = "2024" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "15";
      if (i % 3 == 1) r["BASDAT"] = "20240120";
      if (i % 3 == 2) r["OTHDAT"] = "20240125";
      r["DUEDAT"] = "20250131";
    }
    TFileTool(d.library, nullptr).Export(d.path.string(), TFileKind::Xlsx, invoices, kMapping);
    d.bytes = std::filesystem::file_size(d.path);
    return d;
  }();
  return data;
}

std::string ReadPart(zip_t* archive, const char* name) {
  std::string content;
  zip_file_t* file = zip_fopen(archive, name, 0);
  char buffer[65536];
  // Copies the named entry in 64 KiB chunks until zip_fread returns zero or less.
  for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;) content.append(buffer, n);
  zip_fclose(file);
  return content;
}

// What any reader on these libraries does: the file read, the two parts unzipped and parsed,
// every cell's text taken (shared strings looked up).
std::vector<std::vector<std::string>> ReadWithLibraries(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // The source borrows bytes without owning it (freep is 0), so bytes must outlive the archive;
  // zip_discard below closes it while bytes is still in scope.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
  std::string sstXml = ReadPart(archive, "xl/sharedStrings.xml");
  std::string sheetXml = ReadPart(archive, "xl/worksheets/sheet1.xml");
  zip_discard(archive);
  pugi::xml_document sst, sheet;
  // In-place parsing leaves node text inside sstXml and sheetXml, so those strings must outlive
  // both documents, which their earlier declaration ensures.
  sst.load_buffer_inplace(sstXml.data(), sstXml.size());
  sheet.load_buffer_inplace(sheetXml.data(), sheetXml.size());
  std::vector<std::string> strings;
  for (pugi::xml_node si : sst.document_element().children("si")) strings.emplace_back(si.child("t").child_value());
  std::vector<std::vector<std::string>> rows;
  for (pugi::xml_node row : sheet.document_element().child("sheetData").children("row")) {
    auto& cells = rows.emplace_back();
    for (pugi::xml_node c : row.children("c")) {
      const char* value = c.child("v").child_value();
      // A cell with t="s" holds an index into the shared strings, so "3" yields strings[3]; other
      // cells keep their own text. at() throws on an index past the table.
      cells.push_back(std::strcmp(c.attribute("t").value(), "s") == 0 ? strings.at(std::atoi(value)) : value);
    }
  }
  return rows;
}

void BM_ToolImportXlsx(benchmark::State& state) {
  const Data& d = TheData();
  const TFileTool tool(d.library, nullptr);
  for (auto _ : state) {
    TFileImport import = tool.Import(d.path.string(), TFileKind::Xlsx, kColumns);
    if (import.rows.size() != kRows || !import.Ok()) state.SkipWithError("the import lost rows");
    benchmark::DoNotOptimize(import);
  }
  // Both benchmarks count the workbook's file size per iteration, so their throughputs share one
  // basis.
  state.SetBytesProcessed(state.iterations() * d.bytes);
}

void BM_ReaderLibrariesXlsx(benchmark::State& state) {
  const Data& d = TheData();
  for (auto _ : state) {
    auto rows = ReadWithLibraries(d.path);
    if (rows.size() != kRows + 1) state.SkipWithError("the reference lost rows");
    benchmark::DoNotOptimize(rows);
  }
  state.SetBytesProcessed(state.iterations() * d.bytes);
}

BENCHMARK(BM_ToolImportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderLibrariesXlsx)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration, to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Only iteration runs are kept, not aggregate rows; a later run with the same name overwrites
    // the earlier time.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio() const {
    const auto ours = times_.find("BM_ToolImportXlsx"), reference = times_.find("BM_ReaderLibrariesXlsx");
    // Prints nothing when either benchmark did not run, for example under a filter, or when the
    // reference time is not positive.
    if (ours == times_.end() || reference == times_.end() || reference->second <= 0) return;
    std::printf("\nours / reference (CPU time; target 2.00 or below)\n  %-22s / %-24s = %.2f\n", "BM_ToolImportXlsx",
                "BM_ReaderLibrariesXlsx", ours->second / reference->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const Data& d = TheData();
  std::printf("xlsx of %d invoices, %zu bytes\n", kRows, d.bytes);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  std::filesystem::remove(d.path);
  return 0;
}
