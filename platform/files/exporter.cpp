/*
 * Turns records into csv, tab-separated or xlsx bytes by a field mapping, with ExportTable
 * choosing the writer by kind. The delimited path builds the whole GBK text in one string, quoting
 * fields through AppendDelimited, and converts it to UTF-8 with a BOM only at the end. The xlsx
 * path has libxlsxwriter write into a MemoryFile by its path. An XlsxWriter, which owns the cell
 * formats and one reused GBK-to-UTF-8 converter, fills the single sheet; the workbook is then
 * closed and its finished bytes are read back.
 */
#include "exporter.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "cellvalue.h"
#include "fileio.h"
#include "textcodec.h"

namespace nvfiles {

namespace {

// Widths are in characters: each column starts at the minimum, grows with its widest cell, stops
// at the maximum, and gets 2 more when it is set.
constexpr double kMinColumnWidth = 8;
constexpr double kMaxColumnWidth = 60;

const std::string& ValueOf(const NVProperty& record, const std::string& field) { return FieldOf(record, field); }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A text that looks like the workbook's escape of a character ("_x0041_") is kept as text by
// escaping its '_' ("_x005F_x0041_"); libxlsxwriter leaves it alone, and a reader would take it
// for the escaped character.
void EscapeLiteralEscapes(std::string& text) {
  // A match is '_', 'x', four hex digits and '_'. Inserting "x005F_" after the '_' and moving on
  // by 7 + 2 resumes inside the original hex digits, so one escape is never escaped twice:
  // "_x0041_" becomes "_x005F_x0041_".
  for (std::size_t at = 0; (at = text.find("_x", at)) != std::string::npos;) {
    const bool escape = at + 7 <= text.size() && text[at + 6] == '_' && IsHex(text[at + 2]) && IsHex(text[at + 3]) &&
                        IsHex(text[at + 4]) && IsHex(text[at + 5]);
    if (escape) {
      text.insert(at + 1, "x005F_");
      at += 7;
    }
    at += 2;
  }
}

void AppendDelimited(std::string& out, const std::string& value, char delimiter) {
  const bool blankEnds =
      !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t');
  // Inside quotes each quote is doubled, so a"b is written as "a""b".
  const bool quote = blankEnds || value.find_first_of(std::string(1, delimiter) + "\"\r\n") != std::string::npos;
  if (!quote) {
    out += value;
    return;
  }
  out.push_back('"');
  for (char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

bool ExportDelimited(char delimiter, const std::vector<Column>& mapping, const NVPropertyVector& records,
                     const ExportOptions& options, std::string& bytes, std::string& error) {
  std::string text;
  // Every row ends in CR LF, the heading row and the last row included.
  auto endRow = [&] { text += "\r\n"; };
  for (std::size_t c = 0; c < mapping.size(); ++c) {
    if (c > 0) text.push_back(delimiter);
    AppendDelimited(text, mapping[c].heading, delimiter);
  }
  endRow();
  for (const NVProperty& record : records) {
    for (std::size_t c = 0; c < mapping.size(); ++c) {
      if (c > 0) text.push_back(delimiter);
      AppendDelimited(text, ValueOf(record, mapping[c].field), delimiter);
    }
    endRow();
  }
  if (!options.utf8) {
    bytes = std::move(text);
    return true;
  }
  // The values are joined as GBK first, so one conversion covers the whole text, and any value
  // that is not GBK fails the whole export.
  Converter toUtf8("UTF-8", "GBK");
  if (!toUtf8.Convert(text, bytes)) {
    error = "a value is not GBK text";
    return false;
  }
  bytes.insert(0, "\xEF\xBB\xBF");
  return true;
}

class XlsxWriter {
 public:
  explicit XlsxWriter(lxw_workbook* workbook) : workbook_(workbook) {
    heading_ = workbook_add_format(workbook_);
    format_set_bold(heading_);
    date_ = workbook_add_format(workbook_);
    format_set_num_format(date_, "yyyy-mm-dd");
    // The format index equals the number of written decimals, 0 to kAmountDecimals. ReadAmount
    // refuses more decimals, so amounts_ is never indexed past its end.
    static const char* kAmountFormats[] = {"#,##0", "#,##0.0", "#,##0.00", "#,##0.000", "#,##0.0000"};
    for (int decimals = 0; decimals <= kAmountDecimals; ++decimals) {
      amounts_[decimals] = workbook_add_format(workbook_);
      format_set_num_format(amounts_[decimals], kAmountFormats[decimals]);
    }
  }

  bool Write(lxw_worksheet* sheet, const std::vector<Column>& mapping, const NVPropertyVector& records,
             std::string& error) {
    std::vector<double> widths(mapping.size(), kMinColumnWidth);
    for (std::size_t c = 0; c < mapping.size(); ++c) {
      if (!WriteText(sheet, 0, c, mapping[c].heading, heading_, widths[c], error)) return false;
    }
    for (std::size_t r = 0; r < records.size(); ++r) {
      for (std::size_t c = 0; c < mapping.size(); ++c) {
        const std::string& value = ValueOf(records[r], mapping[c].field);
        // An empty value leaves the cell blank instead of writing an empty string.
        if (value.empty()) continue;
        const lxw_row_t row = static_cast<lxw_row_t>(r + 1);
        bool written = false;
        if (mapping[c].kind == ValueKind::Amount) written = WriteAmount(sheet, row, c, value, widths[c]);
        if (mapping[c].kind == ValueKind::Date) written = WriteDate(sheet, row, c, value, widths[c]);
        // An amount or date that does not read as one, or whose cell cannot be written, falls back
        // to a text cell, so no value is dropped. Only a failed text write stops the export; the
        // record's 1-based number and its field are put in front of the reason.
        if (!written && !WriteText(sheet, row, c, value, nullptr, widths[c], error)) {
          error = "row " + std::to_string(r + 1) + ", field " + mapping[c].field + ": " + error;
          return false;
        }
      }
    }
    for (std::size_t c = 0; c < mapping.size(); ++c)
      worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c] + 2, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    return true;
  }

 private:
  static void Widen(double& width, std::size_t shown) {
    width = std::min(kMaxColumnWidth, std::max(width, static_cast<double>(shown)));
  }

  bool WriteText(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, const std::string& gbk, lxw_format* format,
                 double& width, std::string& error) {
    if (!toUtf8_.Convert(gbk, utf8_)) {
      error = "the value is not GBK text";
      return false;
    }
    EscapeLiteralEscapes(utf8_);
    const lxw_error rc = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column), utf8_.c_str(), format);
    if (rc != LXW_NO_ERROR) {
      error = lxw_strerror(rc);
      return false;
    }
    Widen(width, gbk.size());  // a GBK character of two bytes shows about two columns wide
    return true;
  }

  bool WriteAmount(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, const std::string& value, double& width) {
    std::string plain;
    if (ReadAmount(TrimBlanks(value), plain) != AmountRead::Ok) return false;
    const std::size_t point = plain.find('.');
    const std::size_t decimals = point == std::string::npos ? 0 : plain.size() - point - 1;
    // Counts digits without the sign and the point: "-1234.50" has 6 digits and 2 decimals, which
    // gives the format "#,##0.00". More than kSpreadsheetDigits digits returns false, so the value
    // is kept as text.
    const std::size_t digits = plain.size() - (plain.starts_with('-') ? 1 : 0) - (point == std::string::npos ? 0 : 1);
    if (digits > static_cast<std::size_t>(kSpreadsheetDigits)) return false;
    double number = 0;
    // plain has no '+' and no grouping, and std::from_chars accepts neither.
    std::from_chars(plain.data(), plain.data() + plain.size(), number);
    if (worksheet_write_number(sheet, row, static_cast<lxw_col_t>(column), number, amounts_[decimals]) != LXW_NO_ERROR)
      return false;
    // Leaves room for the grouping commas: "1234567.00" is 10 characters, widened to 10 + 10 / 3 =
    // 13.
    Widen(width, plain.size() + plain.size() / 3);
    return true;
  }

  bool WriteDate(lxw_worksheet* sheet, lxw_row_t row, std::size_t column, const std::string& value, double& width) {
    std::string date;
    // The string comparison refuses years before 1900, so those dates are written as text.
    // "19000101" is not less than "1900", because it only extends it.
    if (!ReadDate(TrimBlanks(value), date) || date < "1900") return false;
    lxw_datetime when = {
        std::stoi(date.substr(0, 4)), std::stoi(date.substr(4, 2)), std::stoi(date.substr(6, 2)), 0, 0, 0};
    if (worksheet_write_datetime(sheet, row, static_cast<lxw_col_t>(column), &when, date_) != LXW_NO_ERROR)
      return false;
    Widen(width, 10);
    return true;
  }

  lxw_workbook* workbook_;
  lxw_format* heading_;
  lxw_format* date_;
  lxw_format* amounts_[kAmountDecimals + 1];
  Converter toUtf8_{"UTF-8", "GBK"};
  std::string utf8_;
};

bool ExportXlsx(const std::vector<Column>& mapping, const NVPropertyVector& records, const ExportOptions& options,
                std::string& bytes, std::string& error) {
  // libxlsxwriter writes by name: into a memory file, so the workbook never lies on disk in the
  // clear, whatever the caller does with it afterwards.
  MemoryFile file("nvfiles-xlsx");
  if (!file.Ok()) {
    error = "no memory file for the workbook";
    return false;
  }
  std::string sheetName;
  Converter toUtf8("UTF-8", "GBK");
  if (!toUtf8.Convert(options.sheetName, sheetName)) {
    error = "the sheet name is not GBK text";
    return false;
  }
  lxw_workbook_options workbookOptions = {};
  lxw_workbook* workbook = workbook_new_opt(file.Path().c_str(), &workbookOptions);
  if (workbook == nullptr) {
    error = "the workbook cannot be created";
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.c_str());
  bool ok = sheet != nullptr;
  if (!ok) error = "the sheet name \"" + options.sheetName + "\" cannot be used";
  if (ok) ok = XlsxWriter(workbook).Write(sheet, mapping, records, error);
  // Closing happens on every path once the workbook exists, and its error is reported only when
  // nothing failed before it. The memory file holds the finished workbook only after the close, so
  // the bytes are read back after it.
  const lxw_error closed = workbook_close(workbook);
  if (ok && closed != LXW_NO_ERROR) {
    error = lxw_strerror(closed);
    ok = false;
  }
  if (ok && !file.ReadAll(bytes)) {
    error = "the workbook cannot be read back from memory";
    ok = false;
  }
  return ok;
}

}  // namespace

bool ExportTable(FileKind kind, const std::vector<Column>& mapping, const NVPropertyVector& records,
                 const ExportOptions& options, std::string& bytes, std::string& error) {
  switch (kind) {
    case FileKind::Csv:
      return ExportDelimited(',', mapping, records, options, bytes, error);
    case FileKind::Text:
      return ExportDelimited('\t', mapping, records, options, bytes, error);
    case FileKind::Xlsx:
      return ExportXlsx(mapping, records, options, bytes, error);
    case FileKind::Xls:
      break;
  }
  // Xls ends here, and so does any value outside the enum.
  error = "xls files are not written; write xlsx instead";
  return false;
}

}  // namespace nvfiles
