#pragma once
// The reader of the old binary workbooks (.xls, FreeXL): the first worksheet, row by row.
// Text becomes GBK; number cells their value to fifteen significant digits and integer cells
// their digits; cells under a date format become YYYYMMDD (FreeXL applies the workbook's date
// system); cells under a time-only format their time text ("12:00:00"). FreeXL gives
// booleans as the integers 1 and 0, and gives no formula results: a formula cell reads empty.
// FreeXL runs in the reader program nvfiles-xlsreader (xlscells.h), started afresh for every
// workbook with an empty environment: a malformed workbook that makes FreeXL read out of bounds
// can reach nothing of the client's memory, and one that makes it loop is stopped after a time.
#include <chrono>
#include <string>
#include <string_view>

#include "table.h"

namespace nvfiles {

// A workbook larger than this is refused rather than read.
inline constexpr std::size_t kMaxXlsBytes = 256u << 20;

inline constexpr const char* kXlsReaderProgramName = "nvfiles-xlsreader";
inline constexpr std::chrono::milliseconds kDefaultXlsReadTimeout{30000};

// The program that reads a workbook, and how long an import waits for it before stopping it.
struct XlsReaderProgram {
  std::string path;
  std::chrono::milliseconds timeout;
};

// nvfiles-xlsreader in the bin folder beside the folder of the code that asks (the build and
// the install put libnvfiles.so in <prefix>/lib and the programs in <prefix>/bin), waited for as
// long as the setting NVFILES_XLS_TIMEOUT_MS says.
XlsReaderProgram InstalledXlsReader();

// The time-out a value of NVFILES_XLS_TIMEOUT_MS gives: a whole number of milliseconds from 1;
// anything else (or no setting) is kDefaultXlsReadTimeout.
std::chrono::milliseconds XlsReadTimeout(const char* setting);

// Hands every row of the first worksheet that has a cell with content to `sink`. False with a
// reason when the data is not an xls workbook that can be read (an xlsx workbook, a workbook
// protected by a password, a broken file), or when the reader cannot be started, fails or takes
// longer than its time-out.
bool ReadXls(std::string_view bytes, const RowSink& sink, std::string& error);
bool ReadXls(std::string_view bytes, const RowSink& sink, std::string& error, const XlsReaderProgram& reader);

}  // namespace nvfiles
