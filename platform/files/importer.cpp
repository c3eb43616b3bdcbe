/*
 * Turns a stream of table rows into the import's record-set text. Take sends the first row with
 * content to ReadHeadings, which maps each layout column to a file column and may stop the import.
 * Every later row goes to ReadValues, which checks each found column with ReadValue. ReadValues
 * then appends error records through AddError or one record line to rows_. Result adds the section
 * headers and reports missing columns when no heading row ever came.
 */
#include "importer.h"

#include <algorithm>

#include "cellvalue.h"
#include "formats/recordsettext.h"
#include "textcodec.h"

namespace nvfiles {

namespace {

constexpr std::string_view kRowField = "_ROW";
constexpr std::size_t kShownValueBytes = 64;

// Why a cell's value cannot be taken; the codes of section ERRORS.
constexpr const char* kAmount = "AMOUNT";
constexpr const char* kPrecision = "PRECISION";
constexpr const char* kDate = "DATE";
constexpr const char* kEncoding = "ENCODING";
constexpr const char* kCharacter = "CHARACTER";
constexpr const char* kCellError = "CELL";
constexpr const char* kQuote = "QUOTE";

bool HasContent(const Row& row) {
  for (const Cell& cell : row.cells)
    if (cell.type == CellType::OpenQuote || !TrimBlanks(cell.text).empty()) return true;
  return false;
}

const Cell* CellAt(const Row& row, int column) {
  // Needs row.cells sorted by column. A missing cell gives null, which ReadValue takes as an empty
  // value.
  auto it = std::lower_bound(row.cells.begin(), row.cells.end(), column,
                             [](const Cell& cell, int c) { return cell.column < c; });
  return it != row.cells.end() && it->column == column ? &*it : nullptr;
}

// A record line cannot carry NUL, and " ;" would end the field early.
bool IsCarriable(std::string_view value) {
  return value.find('\0') == std::string_view::npos && value.find(" ;") == std::string_view::npos;
}

// The value as shown beside an error: carriable, and cut (on a character boundary) when long.
std::string Shown(std::string_view value) {
  std::string shown;
  for (std::size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    // A byte of 0x80 or more starts a two-byte GBK character, so the cut never splits one; a lead
    // byte that is the last byte is taken alone.
    const std::size_t length = c >= 0x80 && i + 1 < value.size() ? 2 : 1;
    if (shown.size() + length > kShownValueBytes) {
      shown += "...";
      break;
    }
    // A ';' after a space becomes ',' and NUL bytes are dropped, so the shown value is itself
    // carriable.
    if (c == ';' && shown.ends_with(' ')) {
      shown.push_back(',');
    } else if (c != 0) {
      shown.append(value.substr(i, length));
    }
    i += length;
  }
  return shown;
}

// The value of `cell` for a column of `kind`, or the code of the reason it has none.
const char* ReadValue(const Cell* cell, ValueKind kind, std::string& value) {
  // values_ are reused from row to row, so every return must leave no value from an earlier row
  // behind.
  value.clear();
  if (cell == nullptr) return nullptr;
  if (cell->type == CellType::Unconvertible) return kEncoding;
  if (cell->type == CellType::Error) return kCellError;
  const std::string_view text = TrimBlanks(cell->text);
  if (text.empty()) return nullptr;
  std::string number;
  // Number cells are read through their plain decimal form: a stored "1.5E-3" becomes "0.0015",
  // both as text and as an amount.
  const bool isNumber = cell->type == CellType::Number && SpreadsheetNumber(text, number);
  switch (kind) {
    case ValueKind::Text:
      value = isNumber ? number : std::string(text);
      break;
    case ValueKind::Amount: {
      if (cell->type != CellType::Text && !isNumber) return kAmount;
      const AmountRead read = ReadAmount(isNumber ? std::string_view(number) : text, value);
      if (read == AmountRead::NotAmount) return kAmount;
      if (read == AmountRead::TooPrecise) return kPrecision;
      break;
    }
    case ValueKind::Date:
      if (cell->type == CellType::Date) {
        value = text;
      } else if ((cell->type != CellType::Text && !isNumber) || !ReadDate(isNumber ? number : text, value)) {
        return kDate;
      }
      break;
  }
  return IsCarriable(value) ? nullptr : kCharacter;
}

}  // namespace

Importer::Importer(std::vector<Column> columns) : columns_(std::move(columns)) {}

void Importer::Take(const Row& row) {
  if (stopped_ || !HasContent(row)) return;
  if (!headingsRead_) {
    ReadHeadings(row);
    return;
  }
  ReadValues(row);
}

void Importer::ReadHeadings(const Row& row) {
  headingsRead_ = true;
  for (const Column& column : columns_) {
    int at = -1;
    for (const Cell& cell : row.cells) {
      // An open-quote cell cannot serve as a heading. Every layout column is checked even after an
      // error, so all missing and repeated headings are reported together.
      if (TrimBlanks(cell.text) != column.heading || cell.type == CellType::OpenQuote) continue;
      if (at >= 0) {
        AddError("DUPLICATE", row.number, cell.column, &column, {});
        stopped_ = true;
        break;
      }
      at = cell.column;
    }
    if (at >= 0) {
      found_.push_back({&column, at});
    } else if (!column.optional) {
      AddError("MISSING", row.number, -1, &column, {});
      stopped_ = true;
    }
  }
  // Sorted by field so that ReadValues writes fields in record-line order. found_ points into
  // columns_, so columns_ must not change after this.
  std::sort(found_.begin(), found_.end(),
            [](const Found& a, const Found& b) { return a.column->field < b.column->field; });
  values_.resize(found_.size());
}

void Importer::ReadValues(const Row& row) {
  for (const Cell& cell : row.cells) {
    // A row with an open quote gives one QUOTE error, for its first such cell, and the whole row
    // is dropped.
    if (cell.type != CellType::OpenQuote) continue;
    const Column* asked = nullptr;
    for (const Found& f : found_)
      if (f.fileColumn == cell.column) asked = f.column;
    AddError(kQuote, row.number, cell.column, asked, cell.text);
    return;
  }
  bool good = true;
  bool content = false;
  for (std::size_t i = 0; i < found_.size(); ++i) {
    const Cell* cell = CellAt(row, found_[i].fileColumn);
    content = content || (cell != nullptr && !TrimBlanks(cell->text).empty());
    if (const char* problem = ReadValue(cell, found_[i].column->kind, values_[i])) {
      // ReadValue names a problem only for a cell that exists, so cell is not null here. Every bad
      // column of the row is reported.
      AddError(problem, row.number, found_[i].fileColumn, found_[i].column, cell->text);
      good = false;
    }
  }
  if (!good || !content) return;
  // Fields in byte-wise name order, as every record line has them.
  bool rowWritten = false;
  auto writeRow = [&] {
    rows_ += kRowField;
    rows_ += '=';
    rows_ += std::to_string(row.number);
    rows_ += RecordSetText::kFieldSeparator;
    rowWritten = true;
  };
  for (std::size_t i = 0; i < found_.size(); ++i) {
    // _ROW goes in at its byte-wise place. With fields IVCAMT and IVCNBR, both sort before it
    // because upper-case letters are below '_', so it is written last.
    if (!rowWritten && found_[i].column->field > kRowField) writeRow();
    rows_ += found_[i].column->field;
    rows_ += '=';
    RecordSetText::AppendEscaped(rows_, values_[i]);
    rows_ += RecordSetText::kFieldSeparator;
  }
  if (!rowWritten) writeRow();
  rows_ += RecordSetText::kRecordSeparator;
}

void Importer::AddError(const char* code, int row, int column, const Column* asked, std::string_view value) {
  NVProperty record;
  record["CODE"] = code;
  record["ROW"] = std::to_string(row);
  record["COLUMN"] = column >= 0 ? ColumnLetters(column) : "";
  record["FIELD"] = asked != nullptr ? asked->field : "";
  record["HEADING"] = asked != nullptr ? asked->heading : "";
  record["VALUE"] = Shown(value);
  RecordSetText::AppendRecord(errors_, record, RecordSetText::kFieldSeparator, true);
  errors_ += RecordSetText::kRecordSeparator;
}

std::string Importer::Result() {
  // When no heading row came at all, every required column is reported missing at row 0. Setting
  // headingsRead_ keeps a second call from repeating these errors.
  if (!headingsRead_) {
    for (const Column& column : columns_)
      if (!column.optional) AddError("MISSING", 0, -1, &column, {});
    headingsRead_ = true;
  }
  std::string result = "[ERRORS]\r\n" + errors_ + "[ROWS]\r\n" + rows_;
  return result;
}

}  // namespace nvfiles
