// Composing a notice page with 1,000 repeated lines through the page service (template read and
// parsed, every value escaped) against concatenating the same markup and values into a string by
// hand. Target: the service within 3x of the concatenation.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "factoring/common/pages/thtmlpageservice.h"

namespace {

const std::string kTemplateDir = std::string(KX_BINARY_DIR) + "/client/Template";
const char* const kTemplate = "IF_Import_ReceivablePayNote.html";

NVPropertyVector Lines() {
  NVPropertyVector lines;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back({{"CONNBR", "IF2026000001"},
                     {"IVCNBR", "INV-0001-" + n},
                     {"C_PAYFAG", "O/A"},
                     {"C_IVCAMT", "4,250.00"},
                     {"C_LEDAMT", "2,000.00"},
                     {"IVCAMT", "4250.00"},
                     {"LEDAMT", "2000.00"},
                     {"PAYFAG", "O"},
                     {"TRXNBR", "NT2026000113"}});
  }
  return lines;
}

void BM_ComposeNoticePage(benchmark::State& state) {
  TPageServiceContext context;
  context.templateDir = kTemplateDir;
  context.message = [](const std::string& code) { return code; };
  THtmlPageService service(context);
  const NVProperty record{
      {"_formatfile", kTemplate}, {"TRXNBR", "NT2026000113"}, {"IVOSUM", "4,250,000.00"}, {"REVAMT", "2,000,000.00"}};
  const NVPropertyVector lines = Lines();
  if (service.ComposePage(record, lines).size() < 100000) {
    state.SkipWithError("the template is missing: build kx_templates first");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(service.ComposePage(record, lines));
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ComposeNoticePage)->Unit(benchmark::kMicrosecond);

// The reference: the template's text and the same lines' values put together by hand.
void BM_ConcatenateValues(benchmark::State& state) {
  std::ifstream file(kTemplateDir + "/" + kTemplate, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const NVPropertyVector lines = Lines();
  const char* const fields[] = {"CONNBR", "IVCNBR", "C_PAYFAG", "C_IVCAMT", "C_LEDAMT"};
  for (auto _ : state) {
    std::string page = text;
    for (const auto& line : lines) {
      page += "<tr>";
      for (const char* field : fields) {
        page += "<td align=\"left\">";
        page += line.find(field)->second;
        page += "</td>";
      }
      page += "</tr>";
    }
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ConcatenateValues)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
