#include "xlsreader.h"

#include <fcntl.h>
#include <freexl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "fileio.h"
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
// The cells the reader hands over: more than this is no workbook the client can take.
constexpr std::size_t kMaxCellBytes = 1024u << 20;

// What the reading process writes, one tagged message after another.
constexpr char kCellMessage = 'C';   // row u32, column u16, FreeXL type u8, value
constexpr char kErrorMessage = 'E';  // the reason, u32 length and bytes
constexpr char kDoneMessage = 'D';   // every cell sent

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

// The messages of the reading process, gathered and written in large pieces.
class MessageWriter {
 public:
  explicit MessageWriter(int fd) : fd_(fd) {}

  template <typename T>
  void Put(T value) {
    buffer_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void PutText(std::string_view text) {
    Put(static_cast<std::uint32_t>(text.size()));
    buffer_.append(text);
  }
  bool Flush() {
    const bool ok = WriteAll(fd_, buffer_);
    buffer_.clear();
    return ok;
  }
  bool FlushSometimes() { return buffer_.size() < (1u << 16) || Flush(); }

 private:
  int fd_;
  std::string buffer_;
};

// The reading process: FreeXL over the workbook at `path`, every cell with a value sent in row
// order, then kDoneMessage; or kErrorMessage with the reason.
void SendCells(const std::string& path, MessageWriter& out) {
  auto fail = [&out](std::string_view reason) {
    out.Put(kErrorMessage);
    out.PutText(reason);
  };
  const void* book = nullptr;
  const int rc = freexl_open(path.c_str(), &book);
  if (rc != FREEXL_OK) {
    fail(std::string("not an xls workbook that can be read (") + FreeXlReason(rc) + ")");
    return;
  }
  unsigned info = 0;
  unsigned rows = 0;
  unsigned short columns = 0;
  if (freexl_get_info(book, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    fail("the workbook is protected by a password");
  } else if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0 ||
             freexl_select_active_worksheet(book, 0) != FREEXL_OK) {
    fail("the workbook has no worksheet");
  } else if (freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK || rows > kMaxRows ||
             columns > kMaxColumns) {
    fail("the worksheet's size is broken");
  } else {
    for (unsigned r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(book, r, c, &value) != FREEXL_OK) {
          fail("a cell of the worksheet cannot be read");
          freexl_close(book);
          return;
        }
        if (value.type == FREEXL_CELL_NULL) continue;
        out.Put(kCellMessage);
        out.Put(static_cast<std::uint32_t>(r));
        out.Put(static_cast<std::uint16_t>(c));
        out.Put(value.type);
        if (value.type == FREEXL_CELL_INT) {
          out.Put(static_cast<std::int32_t>(value.value.int_value));
        } else if (value.type == FREEXL_CELL_DOUBLE) {
          out.Put(value.value.double_value);
        } else {
          out.PutText(value.value.text_value != nullptr ? value.value.text_value : "");
        }
        if (!out.FlushSometimes()) return;
      }
    }
    out.Put(kDoneMessage);
  }
  freexl_close(book);
}

// FreeXL reads past its buffers on some malformed workbooks (found by fuzzing), so it runs in
// a process of its own: such a workbook then costs its import, never the client. The messages
// come back in `messages`; false when the process could not be started or the messages grow
// beyond kMaxCellBytes.
bool ReadInChildProcess(const std::string& path, std::string& messages, std::string& error) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = std::string("the workbook's reader cannot be started (") + std::strerror(errno) + ")";
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    error = std::string("the workbook's reader cannot be started (") + std::strerror(errno) + ")";
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    close(pipeFds[0]);
    MessageWriter out(pipeFds[1]);
    SendCells(path, out);
    _exit(out.Flush() ? 0 : 1);
  }
  close(pipeFds[1]);
  messages.clear();
  char buffer[65536];
  bool tooLarge = false;
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    messages.append(buffer, static_cast<std::size_t>(n));
    if (messages.size() > kMaxCellBytes) {
      tooLarge = true;
      kill(child, SIGKILL);
      break;
    }
  }
  close(pipeFds[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (tooLarge) error = "the workbook holds more than can be read";
  return !tooLarge;
}

// Reads the messages of the reading process one by one.
class MessageReader {
 public:
  explicit MessageReader(std::string_view messages) : rest_(messages) {}

  bool AtEnd() const { return rest_.empty(); }

  template <typename T>
  bool Get(T& value) {
    if (rest_.size() < sizeof value) return false;
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return true;
  }
  bool GetText(std::string_view& text) {
    std::uint32_t length = 0;
    if (!Get(length) || rest_.size() < length) return false;
    text = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
  }

 private:
  std::string_view rest_;
};

// A cell message's value as a cell; false when the message is cut short.
bool ReadCellValue(MessageReader& in, unsigned char type, Utf8ToGbk& toGbk, Cell& cell) {
  if (type == FREEXL_CELL_INT) {
    std::int32_t value = 0;
    if (!in.Get(value)) return false;
    cell.type = CellType::Number;
    cell.text = std::to_string(value);
    return true;
  }
  if (type == FREEXL_CELL_DOUBLE) {
    double value = 0;
    if (!in.Get(value)) return false;
    SetWorkbookNumber(value, cell);
    return true;
  }
  std::string_view text;
  if (!in.GetText(text)) return false;
  if (type == FREEXL_CELL_DATE || type == FREEXL_CELL_DATETIME) {
    SetWorkbookDate(toGbk, text, cell);
  } else {
    SetWorkbookText(toGbk, text, cell);  // text, and the time of a time-only format
  }
  return true;
}

// Hands the cells of the messages to `sink` row by row; false with the reason the reading
// process gave, or when it ended without finishing.
bool SendRows(std::string_view messages, const RowSink& sink, std::string& error) {
  MessageReader in(messages);
  Utf8ToGbk toGbk;
  Row row;
  Cell cell;
  auto flush = [&] {
    if (!row.cells.empty()) sink(row);
    row.cells.clear();
  };
  char tag = 0;
  while (in.Get(tag) && tag == kCellMessage) {
    std::uint32_t r = 0;
    std::uint16_t c = 0;
    unsigned char type = 0;
    if (!in.Get(r) || !in.Get(c) || !in.Get(type) || !ReadCellValue(in, type, toGbk, cell)) break;
    if (static_cast<int>(r) + 1 != row.number) {
      flush();
      row.number = static_cast<int>(r) + 1;
    }
    cell.column = c;
    if (!cell.text.empty()) row.cells.push_back(cell);
  }
  std::string_view reason;
  if (tag == kErrorMessage && in.GetText(reason)) {
    error = reason;
    return false;
  }
  if (tag != kDoneMessage || !in.AtEnd()) {
    error = "not an xls workbook that can be read (its reader failed on it)";
    return false;
  }
  flush();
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
  // FreeXL opens workbooks by path only: the bytes go into a memory file, opened again by its name.
  MemoryFile file("nvfiles-xls");
  if (!file.Write(bytes)) {
    error = std::string("the workbook cannot be handed to its reader (") + std::strerror(errno) + ")";
    return false;
  }
  std::string messages;
  return ReadInChildProcess(file.Path(), messages, error) && SendRows(messages, sink, error);
}

}  // namespace nvfiles
