#pragma once
// The reading side of the .xls reader: FreeXL over a workbook, its cells written as messages to
// a file descriptor. It runs in the reader program nvfiles-xlsreader (xlsreadermain.cpp), never
// in the client, since FreeXL reads out of bounds on some malformed workbooks; the client reads
// the messages back (xlsreader.cpp).
//
// The messages, one after another, in native byte order:
//   'C' row u32, column u16, FreeXL cell type u8, then the value: an i32 for an integer cell, a
//       double for a number cell, otherwise a text (u32 length and its UTF-8 bytes)
//   'E' the reason the workbook cannot be read, a text; nothing follows
//   'D' every cell sent; nothing follows
#include <string>

namespace nvfiles {

inline constexpr char kXlsCellMessage = 'C';
inline constexpr char kXlsErrorMessage = 'E';
inline constexpr char kXlsDoneMessage = 'D';

// The largest sheet of the format (BIFF8).
inline constexpr unsigned kMaxXlsRows = 65536;
inline constexpr unsigned kMaxXlsColumns = 256;

// Reads the first worksheet of the workbook at `path` and writes its cells with content, in row
// order, to `fd`, then 'D'; or 'E' with the reason. False when writing to `fd` failed.
bool WriteXlsCells(const std::string& path, int fd);

}  // namespace nvfiles
