/*
 * Splits delimited text into rows of cells following csv quoting rules, after DecodeFileText has
 * removed any BOM and chosen GBK or UTF-8. Each finished row goes to the sink at once, and the Row
 * and value buffers are reused from one record to the next. CellMaker converts UTF-8 fields to GBK
 * and drops empty unquoted-type fields, so rows carry only cells with content.
 */
#include "textreader.h"

#include "textcodec.h"

namespace nvfiles {

namespace {

// Turns the fields of a UTF-8 file into GBK cells; GBK files pass unchanged.
class CellMaker {
 public:
  explicit CellMaker(Charset charset) : charset_(charset) {}

  // Empty Text fields are dropped, but an empty OpenQuote cell is kept. A failed UTF-8 conversion
  // marks only Text cells Unconvertible, and their text then holds '?' substitutes.
  void Add(Row& row, int column, std::string& value, CellType type) {
    if (value.empty() && type == CellType::Text) return;
    Cell& cell = row.cells.emplace_back();
    cell.column = column;
    cell.type = type;
    if (charset_ == Charset::Gbk) {
      cell.text = std::move(value);
    } else if (!toGbk_.Convert(value, cell.text) && type == CellType::Text) {
      cell.type = CellType::Unconvertible;
    }
  }

 private:
  Charset charset_;
  Utf8ToGbk toGbk_;
};

}  // namespace

bool ReadDelimitedText(std::string_view bytes, char delimiter, const RowSink& sink, std::string& error) {
  std::string decoded;
  Charset charset = Charset::Gbk;
  if (!DecodeFileText(bytes, decoded, charset)) {
    error = "the UTF-16 text holds an invalid sequence";
    return false;
  }
  const std::string_view text = decoded;
  const std::string stops = std::string(1, delimiter) + "\r\n";
  CellMaker maker(charset);
  Row row;
  std::string value;
  std::size_t i = 0;
  // A final line break adds no extra row, because the loop stops at the end of the text. A blank
  // line still yields an empty row that goes to the sink.
  for (int number = 1; i < text.size(); ++number) {
    row.number = number;
    row.cells.clear();
    for (int column = 0;; ++column) {
      value.clear();
      CellType type = CellType::Text;
      if (i < text.size() && text[i] == '"') {
        for (++i;;) {
          const std::size_t quote = text.find('"', i);
          if (quote == std::string_view::npos) {
            value.append(text.substr(i));
            i = text.size();
            type = CellType::OpenQuote;
            break;
          }
          value.append(text.substr(i, quote - i));
          i = quote + 1;
          if (i < text.size() && text[i] == '"') {
            value.push_back('"');
            ++i;
            continue;
          }
          break;
        }
      }
      // Text after a closing quote is appended up to the next stop, so `"ab"cd,` gives "abcd".
      const std::size_t stop = std::min(text.find_first_of(stops, i), text.size());
      value.append(text.substr(i, stop - i));
      i = stop;
      maker.Add(row, column, value, type);
      if (i < text.size() && text[i] == delimiter) {
        ++i;
        continue;
      }
      break;
    }
    // CR LF, a lone CR or a lone LF each end the record.
    if (i < text.size() && text[i] == '\r') {
      if (++i < text.size() && text[i] == '\n') ++i;
    } else if (i < text.size() && text[i] == '\n') {
      ++i;
    }
    sink(row);
  }
  return true;
}

}  // namespace nvfiles
