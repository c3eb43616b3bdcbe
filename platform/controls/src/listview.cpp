/*
 * The table model and view for record lists. TNVRecordModel keeps a Line per record with its
 * check; data() looks the shown field up in the line's record only when a cell is drawn, and
 * sort() reorders lines by a column's kind while moving persistent indexes (current line,
 * selection) with them. TNVListView puts the model in a read-only, row-selecting table, applies
 * the column list given to each Add, and reapplies the header's sort after every addition so new
 * lines join that order. Every read goes by the model's line order, which is the order shown.
 */
#include <QHeaderView>
#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvlistview.h"
#include "nvcomponents/tnvrecordmodel.h"

namespace {

// YYYYMMDD as YYYY-MM-DD, like the date pickers; anything else as it stands.
QString ShownDate(std::string_view value) {
  // Only exactly eight ASCII digits count: "12345678" shows "1234-56-78".
  const bool date =
      value.size() == 8 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!date) return NVText::DataToQt(value);
  return QString::fromLatin1(value.data(), 4) + QLatin1Char('-') + QString::fromLatin1(value.data() + 4, 2) +
         QLatin1Char('-') + QString::fromLatin1(value.data() + 6, 2);
}

// An amount as a number ("-1,234.50" reads -1234.5); false for a text that is none (empty too).
bool AmountOf(std::string_view text, double& amount) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits += c;
  if (digits.empty()) return false;
  char* end = nullptr;
  amount = std::strtod(digits.c_str(), &end);
  // The whole remaining text must be consumed: "12a" is no amount.
  return end != nullptr && *end == '\0';
}

}  // namespace

TNVRecordModel::TNVRecordModel(QObject* parent) : QAbstractTableModel(parent) {}

NVStringVector TNVRecordModel::ParseColumns(const NVString& columns) {
  NVStringVector fields;
  size_t start = 0;
  // The <= reads the last piece after the final ';', or the whole text when there is none. Blank
  // pieces are skipped: " A; ;B;" gives A and B.
  while (start <= columns.size()) {
    size_t end = columns.find(';', start);
    if (end == NVString::npos) end = columns.size();
    size_t b = columns.find_first_not_of(" \t", start);
    // Trailing blanks are trimmed looking back from the piece's last character; e >= b keeps a
    // match from an earlier piece out.
    size_t e = columns.find_last_not_of(" \t", end == 0 ? 0 : end - 1);
    if (b != NVString::npos && b < end && e != NVString::npos && e >= b) fields.push_back(columns.substr(b, e - b + 1));
    start = end + 1;
  }
  return fields;
}

void TNVRecordModel::SetColumns(const NVStringVector& fields) {
  // An equal list does nothing, so repeated Adds with the same columns cause no reset.
  if (fields == fields_) return;
  beginResetModel();
  fields_ = fields;
  endResetModel();
}

void TNVRecordModel::SetCaptions(const QStringList& captions) {
  captions_ = captions;
  // Captions beyond the column count are kept but not shown.
  if (!fields_.empty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TNVRecordModel::SetCheckable(bool checkable) {
  // A reset, since the flag changes flags() and data() of every line.
  beginResetModel();
  checkable_ = checkable;
  endResetModel();
}

void TNVRecordModel::Append(const NVPropertyVector& rows) {
  NVPropertyVector copies;
  copies.reserve(rows.size());
  for (const NVProperty& r : rows) copies.push_back(r.Compacted());
  Append(std::move(copies));
}

void TNVRecordModel::Append(NVPropertyVector&& rows) {
  if (rows.empty()) return;
  int first = Count();
  // Filling an empty list is one reset: views re-read it once instead of handling an insertion.
  bool reset = lines_.empty();
  if (reset)
    beginResetModel();
  else
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  lines_.reserve(lines_.size() + rows.size());
  for (NVProperty& r : rows) lines_.push_back(Line{std::move(r), false});
  // The moved-from records are dropped, leaving the vector empty.
  rows.clear();
  if (reset)
    endResetModel();
  else
    endInsertRows();
}

void TNVRecordModel::Append(const NVProperty& record) {
  int row = Count();
  beginInsertRows(QModelIndex(), row, row);
  lines_.push_back(Line{record.Compacted(), false});
  endInsertRows();
}

void TNVRecordModel::Clear() {
  beginResetModel();
  lines_.clear();
  endResetModel();
}

void TNVRecordModel::SetRecord(int row, const NVProperty& record) {
  lines_[static_cast<size_t>(row)].record = record.Compacted();
  // The whole line is reported, since any shown field may differ.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TNVRecordModel::SetChecked(int row, bool checked) {
  lines_[static_cast<size_t>(row)].checked = checked;
  // Only the first column carries the check box.
  emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

int TNVRecordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int TNVRecordModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

void TNVRecordModel::SetAlignment(int column, Qt::Alignment alignment) {
  if (column < 0) return;
  // Alignments may be set for columns not shown yet; the vector grows with empty entries that
  // count as not set.
  if (static_cast<size_t>(column) >= alignments_.size()) alignments_.resize(static_cast<size_t>(column) + 1);
  alignments_[static_cast<size_t>(column)] = alignment;
  if (Count() > 0 && column < columnCount()) emit dataChanged(index(0, column), index(Count() - 1, column));
}

QVariant TNVRecordModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count() || index.column() >= columnCount()) return {};
  const Line& line = lines_[static_cast<size_t>(index.row())];
  if (role == Qt::CheckStateRole && checkable_ && index.column() == 0)
    return line.checked ? Qt::Checked : Qt::Unchecked;
  if (role == Qt::TextAlignmentRole) {
    size_t column = static_cast<size_t>(index.column());
    // An empty alignment leaves the view's default.
    return column < alignments_.size() && alignments_[column] != Qt::Alignment() ? QVariant(alignments_[column].toInt())
                                                                                 : QVariant();
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  std::string_view value;
  // A field missing from the record shows as an empty cell.
  if (!line.record.Lookup(fields_[static_cast<size_t>(index.column())], value)) return QString();
  // The record keeps YYYYMMDD; only the drawn text has dashes.
  if (Kind(index.column()) == ColumnKind::Date) return ShownDate(value);
  return NVText::DataToQt(value);
}

bool TNVRecordModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the check box is editable; every other edit is refused.
  if (!index.isValid() || role != Qt::CheckStateRole || !checkable_ || index.column() != 0) return false;
  SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

QVariant TNVRecordModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  if (section < 0 || section >= columnCount()) return {};
  // Captions match columns by position; an empty caption falls back to the field name.
  if (section < captions_.size() && !captions_[section].isEmpty()) return captions_[section];
  return NVText::ToQt(fields_[static_cast<size_t>(section)]);
}

void TNVRecordModel::SetColumnKind(int column, ColumnKind kind) {
  if (column < 0) return;
  if (static_cast<size_t>(column) >= kinds_.size()) kinds_.resize(static_cast<size_t>(column) + 1);
  kinds_[static_cast<size_t>(column)] = kind;
  if (Count() > 0 && column < columnCount()) emit dataChanged(index(0, column), index(Count() - 1, column));
}

TNVRecordModel::ColumnKind TNVRecordModel::Kind(int column) const {
  return column >= 0 && static_cast<size_t>(column) < kinds_.size() ? kinds_[static_cast<size_t>(column)]
                                                                    : ColumnKind::Text;
}

void TNVRecordModel::sort(int column, Qt::SortOrder order) {
  // A column out of range or fewer than two lines leaves the order as it is.
  if (column < 0 || column >= columnCount() || lines_.size() < 2) return;
  const NVString& field = fields_[static_cast<size_t>(column)];
  const size_t n = lines_.size();
  // Amounts order as numbers, a line without one before every number; dates (YYYYMMDD) and
  // texts order by their bytes.
  std::vector<NVString> texts(n);
  std::vector<double> amounts(n, 0);
  std::vector<char> isAmount(n, 0);
  const bool byAmount = Kind(column) == ColumnKind::Amount;
  // Values are read once per line so the comparator does no lookups. A line without the field
  // sorts as an empty text and, in an amount column, as no amount.
  for (size_t i = 0; i < n; ++i) {
    std::string_view value;
    if (!lines_[i].record.Lookup(field, value)) continue;
    texts[i] = value;
    if (byAmount) isAmount[i] = AmountOf(texts[i], amounts[i]) ? 1 : 0;
  }
  auto less = [&](size_t a, size_t b) {
    // Non-amounts come first: ascending gives "n/a", "2", "10"; descending reverses that.
    if (byAmount && isAmount[a] != isAmount[b]) return isAmount[a] < isAmount[b];
    if (byAmount && isAmount[a]) return amounts[a] < amounts[b];
    // Text, date and non-amount values compare by bytes: in a text column "10" comes before "9".
    return texts[a] < texts[b];
  };
  std::vector<size_t> sequence(n);
  std::iota(sequence.begin(), sequence.end(), 0);
  // Indexes are sorted, not lines, so nothing moves before views are told. stable_sort with the
  // comparison swapped keeps equal lines in their earlier order in both directions.
  std::stable_sort(sequence.begin(), sequence.end(),
                   [&](size_t a, size_t b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); });

  // Views are told before lines move, and persistent indexes are remapped before layoutChanged, so
  // selection and current line follow their records.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<Line> sorted;
  sorted.reserve(n);
  std::vector<int> newRow(n);
  for (size_t i = 0; i < n; ++i) {
    sorted.push_back(std::move(lines_[sequence[i]]));
    // newRow maps each old row to its new one; persistent indexes are moved through it.
    newRow[sequence[i]] = static_cast<int>(i);
  }
  lines_ = std::move(sorted);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& old : from)
    to << (old.isValid() ? index(newRow[static_cast<size_t>(old.row())], old.column()) : QModelIndex());
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Qt::ItemFlags TNVRecordModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // The check box is offered only in the first column of a checkable list.
  if (checkable_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

TNVListView::TNVListView(QWidget* parent) : QTableView(parent), model_(new TNVRecordModel(this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height of one text line plus 6 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  // A click on a heading sorts; until then the lines stay in the order they came.
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling sorting sorts by the indicator column; at -1 the model's sort returns at once.
  setSortingEnabled(true);
}

void TNVListView::KeepOrder() {
  // Before any heading is clicked the section is -1 and nothing is reordered.
  const int column = horizontalHeader()->sortIndicatorSection();
  if (column >= 0 && column < model_->columnCount()) model_->sort(column, horizontalHeader()->sortIndicatorOrder());
}

void TNVListView::UseColumns(const NVString& columns) {
  NVStringVector fields = TNVRecordModel::ParseColumns(columns);
  // An empty or blank column list keeps the current columns.
  if (!fields.empty()) model_->SetColumns(fields);
}

void TNVListView::SetColumns(const NVString& columns) { UseColumns(columns); }

void TNVListView::Add(const NVPropertyVector& rows, const NVString& columns) {
  UseColumns(columns);
  model_->Append(rows);
  KeepOrder();
}

void TNVListView::Add(NVPropertyVector&& rows, const NVString& columns) {
  UseColumns(columns);
  model_->Append(std::move(rows));
  KeepOrder();
}

void TNVListView::Add(const NVProperty& record, const NVString& columns) {
  UseColumns(columns);
  model_->Append(record);
  KeepOrder();
}

// The column list is not used: whole records are read back.
int TNVListView::Get(NVPropertyVector& rows, const NVString&, bool markedOnly) const {
  int n = model_->Count();
  int added = 0;
  if (!markedOnly) {
    rows.reserve(rows.size() + static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rows.push_back(model_->Record(i));
    return n;
  }
  // With check boxes, marked means checked, whatever is selected.
  if (model_->Checkable()) {
    for (int i = 0; i < n; ++i)
      if (model_->Checked(i)) {
        rows.push_back(model_->Record(i));
        ++added;
      }
    return added;
  }
  QModelIndexList selected = selectionModel()->selectedRows();
  // selectedRows comes in selection order; sorting by row returns records in the order shown.
  std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& idx : selected) {
    rows.push_back(model_->Record(idx.row()));
    ++added;
  }
  return added;
}

bool TNVListView::Get(NVProperty& record, const NVString&, int item) const {
  if (item < 0 || item >= model_->Count()) return false;
  record = model_->Record(item);
  return true;
}

int TNVListView::SelectedIndex() const {
  QModelIndex current = currentIndex();
  // The current line wins when it is selected; otherwise the first entry of selectedRows is taken.
  if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex())) return current.row();
  QModelIndexList selected = selectionModel()->selectedRows();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void TNVListView::SetSelectedIndex(int row) {
  // Any out-of-range row, -1 included, clears the selection.
  if (row < 0 || row >= model_->Count()) {
    clearSelection();
    return;
  }
  selectRow(row);
}

bool TNVListView::GetSelected(NVProperty& record, const NVString& columns) const {
  // With nothing selected the index is -1 and Get returns false.
  return Get(record, columns, SelectedIndex());
}

bool TNVListView::SetSelected(const NVProperty& record, const NVString&) {
  int row = SelectedIndex();
  if (row < 0) return false;
  // The line keeps its position; the sort is not reapplied here.
  model_->SetRecord(row, record);
  return true;
}

// Columns, captions, kinds and the sort indicator stay as they are.
void TNVListView::Clear() { model_->Clear(); }
