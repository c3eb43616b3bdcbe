#include "xlsreader.h"

#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textcodec.h"
#include "workbookcell.h"

namespace nvfiles {

namespace {

// Every .xls workbook since 1997 is a compound file: its first eight bytes.
constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kZipSignature = "PK\x03\x04";
// The largest sheet of the format (BIFF8).
constexpr unsigned kMaxRows = 65536;
constexpr unsigned kMaxColumns = 256;

const char* FreeXlReason(int code) {
  switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
      return "not enough memory";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
      return "the compound file is broken";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "the file holds no workbook";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return "a text in an unknown or broken character set";
    default:
      return "the workbook is broken";
  }
}

// FreeXL opens workbooks by path only: the bytes go into an anonymous memory file, opened
// again through its /proc/self/fd name, so that no temporary file is left anywhere.
class MemoryFile {
 public:
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }

  bool Fill(std::string_view bytes, std::string& error) {
    fd_ = memfd_create("nvfiles-xls", MFD_CLOEXEC);
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (fd_ >= 0 && done == bytes.size()) return true;
    error = std::string("the workbook cannot be handed to its reader (") + std::strerror(errno) + ")";
    return false;
  }

  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};

class Workbook {
 public:
  ~Workbook() {
    if (handle_ != nullptr) freexl_close(handle_);
  }

  bool Open(const std::string& path, std::string& error) {
    const int rc = freexl_open(path.c_str(), &handle_);
    if (rc == FREEXL_OK) return true;
    error = std::string("not an xls workbook that can be read (") + FreeXlReason(rc) + ")";
    return false;
  }

  unsigned Info(unsigned short what) const {
    unsigned value = 0;
    return freexl_get_info(handle_, what, &value) == FREEXL_OK ? value : 0;
  }

  const void* Handle() const { return handle_; }

 private:
  const void* handle_ = nullptr;
};

// The cell of the active worksheet; false when FreeXL cannot give it.
bool ReadCell(const void* book, unsigned row, unsigned short column, Utf8ToGbk& toGbk, Cell& cell) {
  FreeXL_CellValue value;
  if (freexl_get_cell_value(book, row, column, &value) != FREEXL_OK) return false;
  cell.column = column;
  cell.text.clear();
  switch (value.type) {
    case FREEXL_CELL_INT:
      cell.type = CellType::Number;
      cell.text = std::to_string(value.value.int_value);
      break;
    case FREEXL_CELL_DOUBLE:
      SetWorkbookNumber(value.value.double_value, cell);
      break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
      SetWorkbookText(toGbk, value.value.text_value != nullptr ? value.value.text_value : "", cell);
      break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
      SetWorkbookDate(toGbk, value.value.text_value != nullptr ? value.value.text_value : "", cell);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool ReadXls(std::string_view bytes, const RowSink& sink, std::string& error) {
  if (bytes.starts_with(kZipSignature)) {
    error = "an xlsx workbook, not an xls one";
    return false;
  }
  if (!bytes.starts_with(kCompoundFileSignature)) {
    error = "not an xls workbook";
    return false;
  }
  if (bytes.size() > kMaxXlsBytes) {
    error = "the workbook is too large";
    return false;
  }
  MemoryFile file;
  Workbook book;
  if (!file.Fill(bytes, error) || !book.Open(file.Path(), error)) return false;
  if (book.Info(FREEXL_BIFF_PASSWORD) == FREEXL_BIFF_OBFUSCATED) {
    error = "the workbook is protected by a password";
    return false;
  }
  if (book.Info(FREEXL_BIFF_SHEET_COUNT) == 0 ||
      freexl_select_active_worksheet(book.Handle(), 0) != FREEXL_OK) {
    error = "the workbook has no worksheet";
    return false;
  }
  unsigned rows = 0;
  unsigned short columns = 0;
  if (freexl_worksheet_dimensions(book.Handle(), &rows, &columns) != FREEXL_OK || rows > kMaxRows ||
      columns > kMaxColumns) {
    error = "the worksheet's size is broken";
    return false;
  }
  Utf8ToGbk toGbk;
  Row row;
  Cell cell;
  for (unsigned r = 0; r < rows; ++r) {
    row.number = static_cast<int>(r) + 1;
    row.cells.clear();
    for (unsigned short c = 0; c < columns; ++c) {
      if (!ReadCell(book.Handle(), r, c, toGbk, cell)) {
        error = "a cell of the worksheet cannot be read";
        return false;
      }
      if (!cell.text.empty()) row.cells.push_back(cell);
    }
    if (!row.cells.empty()) sink(row);
  }
  return true;
}

}  // namespace nvfiles
