#pragma once
// TFileTool: the windows' way to the client's file tool (libnvfiles.so, bound by name on the
// handle the host publishes as SYS:BASEDLL:EXCEL; C surface in
// platform/files/include/nvplatform/nvfiles.h; the whole contract in docs/files.md). No Qt.
//
// Import reads a csv, tab-separated text, xlsx or xls file into records by a column layout
// ("IVCNBR|发票号码|N,YURREF|业务参考号|Y,...": field, heading, Y when the file may lack the
// column). Export writes records by a field mapping ("IVCNBR|发票号码,IVCAMT|金额,...") to
// any kind but xls, which is read only.
// Amount fields (the display formatter's, also with their C_ prefix) are read and written as
// amounts and fields ending in DAT as dates; an entry may name its kind itself with a last
// part A, D or T. The encrypted kinds are the client's encrypted text files (TNVCrypt).
// Paths are GBK. A file that cannot be read or written raises TException with a catalogue
// request; problems inside a readable file come back as row errors, all of them.
#include <optional>
#include <vector>

#include "formats/nvproperty.h"

class TNVCrypt;

enum class TFileKind { Csv, Text, Xlsx, Xls, EncryptedCsv, EncryptedText };

struct TFileRowError {
  NVString code;    // MISSING, DUPLICATE, AMOUNT, PRECISION, DATE, ENCODING, CHARACTER, CELL, QUOTE
  int row = 0;      // the file's row as a spreadsheet numbers it; 0 when the file has no rows
  NVString column;  // column letters ("C"); empty for a missing column
  NVString field;   // empty for a broken quote outside the layout's columns
  NVString heading;
  NVString value;  // the cell as it stands, shortened
  // The catalogue request describing the error (NVFT001 to NVFT009, with row, column, heading
  // and value as arguments).
  NVString MessageRequest() const;
};

struct TFileImport {
  NVPropertyVector rows;              // the rows without errors, in file order
  std::vector<int> rowNumbers;        // each good row's row in the file
  std::vector<TFileRowError> errors;  // every problem of the file, in file order
  bool Ok() const { return errors.empty(); }
};

class TFileTool {
 public:
  // Binds the tool behind `library` (a dlopen handle); a library lacking an entry point is
  // refused with "Get function address failed: <name>". `crypt` serves the encrypted kinds
  // (may be null when they are not used).
  TFileTool(void* library, TNVCrypt* crypt);
  // Over the module's spreadsheet and cryptographic services; NVFT013 when the host has not
  // loaded the file tool.
  static TFileTool FromModule();

  // Reads the file. NVFT010 (content not of the kind), NVFT011 (cannot be read), or the
  // encrypted file's own errors ("非法文件：" and the path).
  TFileImport Import(const NVString& path, TFileKind kind, const NVString& columns) const;
  // Replaces the file completely, or raises NVFT012 and leaves it as it was; an xls file is
  // refused with NVFT015 (save as xlsx) before anything is written.
  void Export(const NVString& path, TFileKind kind, const NVPropertyVector& records,
              const NVString& fieldMappings) const;

  // The plain kind that a file name's extension names (.csv, .txt, .xlsx, .xls, in any case).
  static std::optional<TFileKind> KindOfPath(const NVString& path);

 private:
  int (*importFile_)(const char*, const char*, const char*, char**, char*, int) = nullptr;
  int (*importData_)(const char*, int, const char*, const char*, char**, char*, int) = nullptr;
  int (*exportFile_)(const char*, const char*, const char*, const char*, char*, int) = nullptr;
  int (*exportData_)(const char*, const char*, const char*, char**, int*, char*, int) = nullptr;
  void (*free_)(char*) = nullptr;
  TNVCrypt* crypt_ = nullptr;
};
