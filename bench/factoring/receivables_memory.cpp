// Peak resident memory while the receivables window (command 15) receives and shows a large
// answer, against the answer's text size. bench_factoring_query runs it in a process of its own,
// so that the figure starts from a fresh heap without the client that the click benchmark loads.
// The services' test double answers in pages of 1,000 records through the channel's paging loop,
// as the bank does. Prints one line:
//   MEMORY <rows> <answer text bytes> <peak resident growth in bytes>
// Usage: receivables_memory [ROWS]   (default 100,000)
#include <malloc.h>

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "factoring/query/detail/treceivableaccountqueryfrm.h"
#include "fakebank.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvlistview.h"

namespace {

constexpr int kPageRecords = 1000;

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size()) * 1024;
  return -1;
}

// Makes the peak resident size start again from the current one.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

// The answer as the bank pages it: records of the receivables answer section with the fields
// the bank sends, every page but the last announcing another.
std::vector<std::string> AnswerPages(int rows) {
  const std::string buyer = TFakeBank::Gbk("深圳华南进出口有限公司 ACME TRADING");
  std::vector<std::string> pages;
  for (int first = 0; first < rows; first += kPageRecords) {
    std::string page = "[NTIVCIFSZ]\r\n";
    for (int i = first; i < std::min(rows, first + kPageRecords); ++i) {
      const std::string n = std::to_string(100000 + i);
      const std::string amount = std::to_string(1000 + i % 90000) + "." + std::to_string(10 + i % 90);
      page += "BUYNAM=" + buyer + " ;CONNUM=EF2026" + n + " ;DUEDAT=20260315 ;IVCAMT=" + amount +
              " ;IVCCCY=32 ;IVCDAT=20251215 ;IVCNBR=INV-" + n + "-001 ;LEDAMT=" + amount +
              " ;TRADAT=20251217 ;TRXNBR=TB" + n + " ;\r\n";
    }
    if (first + kPageRecords < rows) page += "[CLTDALCOD]\r\nDALCOD=Y ;\r\n";
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::vector<std::string> pages = AnswerPages(rows);
  size_t bytes = 0;
  for (const auto& page : pages) bytes += page.size();

  TFakeBank bank;
  bank.Answer("NTFCTCTL", "ntfctctl.txt");
  bank.AnswerPages("NTIVCINF", std::move(pages));
  TReceivableAccountQueryFrm window(nullptr, &bank);
  bool initialised = false;
  window.SetInitEvent([&](TTemplateFrm*) { initialised = true; });
  window.resize(1000, 700);
  window.show();
  if (!QTest::qWaitFor([&] { return initialised; }, 10000) || !window.cbxIVCCCY->IndexStr("32")) {
    std::fprintf(stderr, "the window did not initialise\n");
    return 1;
  }
  window.dtSTADAT->Set(NVString("20251201"));
  window.dtENDDAT->Set(NVString("20260301"));

  malloc_trim(0);
  if (!ResetPeak()) {
    std::fprintf(stderr, "the peak resident size cannot be reset here\n");
    return 1;
  }
  const long before = StatusBytes("VmRSS");
  window.btnQry->click();
  QCoreApplication::processEvents();
  window.grab();  // draws the filled list as the screen would
  const long peak = StatusBytes("VmHWM");
  if (window.lvResult->Count() != rows) {
    std::fprintf(stderr, "the list shows %d of %d records\n", window.lvResult->Count(), rows);
    return 1;
  }
  std::printf("MEMORY %d %zu %ld\n", rows, bytes, peak - before);
  return 0;
}
