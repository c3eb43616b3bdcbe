/*
 * Runs inside the xls reader program: FreeXL opens the workbook, and each non-empty cell of the
 * first worksheet becomes a message buffered in MessageWriter. Every outcome ends in exactly one
 * 'D' or 'E' message, so the client can tell a finished read from a cut-short one. Failure is
 * reported to the caller only when writing to the descriptor fails.
 */
#include "xlscells.h"

#include <freexl.h>

#include <cstdint>
#include <string_view>

#include "fileio.h"

namespace nvfiles {

namespace {

// Groups FreeXL's open errors into reasons a user can act on. All compound-file errors share a
// single message.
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

// The messages, gathered and written in large pieces.
class MessageWriter {
 public:
  explicit MessageWriter(int fd) : fd_(fd) {}

  // Appends the value's raw bytes in native order with no padding between fields. The client reads
  // them back with the same types.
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
  // Writes only once 64 KiB has gathered. A call that is not yet due counts as success.
  bool FlushSometimes() { return buffer_.size() < (1u << 16) || Flush(); }

 private:
  int fd_;
  std::string buffer_;
};

void PutCell(MessageWriter& out, unsigned row, unsigned short column, const FreeXL_CellValue& value) {
  out.Put(kXlsCellMessage);
  out.Put(static_cast<std::uint32_t>(row));
  out.Put(static_cast<std::uint16_t>(column));
  out.Put(value.type);
  if (value.type == FREEXL_CELL_INT) {
    out.Put(static_cast<std::int32_t>(value.value.int_value));
  } else if (value.type == FREEXL_CELL_DOUBLE) {
    out.Put(value.value.double_value);
  } else {
    // A null text pointer is sent as an empty text, so every message keeps its length prefix.
    out.PutText(value.value.text_value != nullptr ? value.value.text_value : "");
  }
}

// The cells of the open workbook's first worksheet, then the end message; false when writing failed.
bool SendCells(const void* book, MessageWriter& out) {
  // An 'E' message is a complete answer rather than a failure to write, so `fail` returns true.
  auto fail = [&out](std::string_view reason) {
    out.Put(kXlsErrorMessage);
    out.PutText(reason);
    return true;
  };
  unsigned info = 0;
  unsigned rows = 0;
  unsigned short columns = 0;
  if (freexl_get_info(book, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
    return fail("the workbook is protected by a password");
  if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0 ||
      freexl_select_active_worksheet(book, 0) != FREEXL_OK)
    return fail("the workbook has no worksheet");
  // Sizes beyond the BIFF8 limits are treated as corruption before any cell is read.
  if (freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK || rows > kMaxXlsRows || columns > kMaxXlsColumns)
    return fail("the worksheet's size is broken");
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue value;
      if (freexl_get_cell_value(book, r, c, &value) != FREEXL_OK) return fail("a cell of the worksheet cannot be read");
      // Empty cells are never sent, which keeps messages to cells with content.
      if (value.type == FREEXL_CELL_NULL) continue;
      PutCell(out, r, c, value);
      if (!out.FlushSometimes()) return false;
    }
  }
  out.Put(kXlsDoneMessage);
  return true;
}

}  // namespace

bool WriteXlsCells(const std::string& path, int fd) {
  MessageWriter out(fd);
  const void* book = nullptr;
  const int rc = freexl_open(path.c_str(), &book);
  if (rc != FREEXL_OK) {
    out.Put(kXlsErrorMessage);
    out.PutText(std::string("not an xls workbook that can be read (") + FreeXlReason(rc) + ")");
    return out.Flush();
  }
  const bool sent = SendCells(book, out);
  // The workbook is closed before the final flush, and a false from SendCells skips that flush.
  freexl_close(book);
  return sent && out.Flush();
}

}  // namespace nvfiles
