// Filling a TNVListView with records of 12 columns and reading them back, against a plain
// QTableView over a minimal QAbstractTableModel holding the same strings. Both views are shown
// (offscreen) and the event loop runs after each fill, so the views do their layout work.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <cstdio>
#include <vector>

#include "benchfigures.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvlistview.h"

namespace {

// kFields and kColumnList name the same 12 columns in the same order: PlainModel lays its columns
// out by kFields, while TNVListView is given kColumnList.
constexpr int kColumns = 12;
const char* kFields[kColumns] = {"TRXNBR", "BUSCOD",   "BUSMOD", "SELNBR", "BUYNAM",   "INVNBR",
                                 "INVCCY", "C_IVCAMT", "INVDAT", "DUEDAT", "C_STATUS", "COMENT"};
const NVString kColumnList =
    "TRXNBR; BUSCOD; BUSMOD; SELNBR; BUYNAM; INVNBR; INVCCY; C_IVCAMT; INVDAT; DUEDAT; C_STATUS; COMENT";

// Every record holds all 12 fields, and the values vary with the index so the rows differ: i = 7
// gives TRXNBR "T7" and BUYNAM "ACME Trading 7".
NVPropertyVector MakeRecords(int count) {
  NVPropertyVector rows;
  rows.reserve(static_cast<size_t>(count));
  // Converted once, outside the loop, and the same text is shared by every row.
  const NVString status = NVText::FromUtf8("等待审批", NVText::kGbk);
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    rows.push_back({{"TRXNBR", "T" + n},
                    {"BUSCOD", "N33010"},
                    {"BUSMOD", "00001"},
                    {"SELNBR", "S" + n},
                    {"BUYNAM", "ACME Trading " + n},
                    {"INVNBR", "INV-" + n},
                    {"INVCCY", "USD"},
                    {"C_IVCAMT", "1,234,567.89"},
                    {"INVDAT", "20210203"},
                    {"DUEDAT", "20210503"},
                    {"C_STATUS", status},
                    {"COMENT", "comment " + n}});
  }
  return rows;
}

// The plain reference: one vector of strings per line, converted for the screen when drawn.
class PlainModel : public QAbstractTableModel {
 public:
  // The reset bracket makes an attached view drop its state and ask again for every count and
  // cell. A missing field becomes an empty string, so each line always has exactly kColumns
  // entries, which data and Read index without checking.
  void Fill(const NVPropertyVector& records) {
    beginResetModel();
    lines_.clear();
    lines_.reserve(records.size());
    for (const NVProperty& r : records) {
      std::vector<std::string> line;
      line.reserve(kColumns);
      for (const char* f : kFields) {
        auto it = r.find(f);
        line.push_back(it == r.end() ? std::string() : it->second);
      }
      lines_.push_back(std::move(line));
    }
    endResetModel();
  }
  // Rebuilds one property map per line, keyed by kFields, so each record read back has all 12
  // keys, empty ones included.
  NVPropertyVector Read() const {
    NVPropertyVector out;
    out.reserve(lines_.size());
    for (const auto& line : lines_) {
      NVProperty r;
      for (int c = 0; c < kColumns; ++c) r.emplace(kFields[c], line[static_cast<size_t>(c)]);
      out.push_back(std::move(r));
    }
    return out;
  }
  // Only the root has rows; a valid parent index means a cell, which has no children in a flat
  // table.
  int rowCount(const QModelIndex& p = QModelIndex()) const override {
    return p.isValid() ? 0 : static_cast<int>(lines_.size());
  }
  int columnCount(const QModelIndex& p = QModelIndex()) const override { return p.isValid() ? 0 : kColumns; }
  // Only the display role is answered, and the text is converted per cell when the view asks, so
  // only the cells drawn pay for the conversion.
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return NVText::ToQt(lines_[static_cast<size_t>(i.row())][static_cast<size_t>(i.column())]);
  }

 private:
  std::vector<std::vector<std::string>> lines_;
};

void BM_NVListView_FillAndRead(benchmark::State& state) {
  NVPropertyVector records = MakeRecords(static_cast<int>(state.range(0)));
  // Built, sized and shown once, outside the loop, so each iteration pays for the fill, the layout
  // and the reading, not for creating the window.
  TNVListView list;
  list.resize(800, 600);
  list.show();
  for (auto _ : state) {
    // Clearing first makes every iteration start empty; without it the rows would accumulate and
    // the size check below would fail.
    list.Clear();
    list.Add(records, kColumnList);
    // Lets the shown view lay out and paint its new rows inside the timed part.
    QApplication::processEvents();
    NVPropertyVector back;
    list.Get(back, kColumnList, false);
    benchmark::DoNotOptimize(back.data());
    if (back.size() != records.size()) state.SkipWithError("lines lost");
  }
  // Items are rows handled: for example, 3 iterations of 10,000 rows count 30,000.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainTableView_FillAndRead(benchmark::State& state) {
  NVPropertyVector records = MakeRecords(static_cast<int>(state.range(0)));
  PlainModel model;
  QTableView view;
  view.setModel(&model);
  view.resize(800, 600);
  view.show();
  for (auto _ : state) {
    model.Fill(records);
    QApplication::processEvents();
    NVPropertyVector back = model.Read();
    benchmark::DoNotOptimize(back.data());
    if (back.size() != records.size()) state.SkipWithError("lines lost");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Both views run at 10,000 and 100,000 rows, and only the aggregates of the repetitions are
// reported.
BENCHMARK(BM_NVListView_FillAndRead)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(benchfigures::kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainTableView_FillAndRead)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(benchfigures::kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is set before QApplication exists, because the platform is chosen when
  // it is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchfigures::FigureReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  // The goal figure compares the list view with the plain model at 100,000 rows, against a limit
  // of at most 1.5.
  benchfigures::PrintFigure("TNVListView fill and read back, 100,000 rows, against a plain QTableView model",
                            r.Ratio("BM_NVListView_FillAndRead/100000", "BM_PlainTableView_FillAndRead/100000"),
                            benchfigures::Goal::AtMost, 1.5, r.How("BM_NVListView_FillAndRead/100000"), "",
                            r.Against("BM_NVListView_FillAndRead/100000", "BM_PlainTableView_FillAndRead/100000"));
  // The smaller size is printed for reference only, with no goal attached.
  std::printf("the same with 10,000 rows: %.2fx\n",
              r.Ratio("BM_NVListView_FillAndRead/10000", "BM_PlainTableView_FillAndRead/10000"));
  benchmark::Shutdown();
  return 0;
}
