// The file tool's C surface: arguments checked and converted here, everything caught at the
// boundary; the work is in the readers, the importer and the exporter.
#include "nvplatform/nvfiles.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "columnlayout.h"
#include "exporter.h"
#include "fileio.h"
#include "formats/recordsettext.h"
#include "formats/tiniplus.h"
#include "importer.h"
#include "tablereader.h"
#include "textcodec.h"

namespace {

using nvfiles::FileKind;

// Copies `text` into the caller's buffer, cut to errLen - 1 bytes and always NUL-terminated, then
// returns `code` so callers can write `return Fail(...)`. For example, errLen 8 and "unknown file
// kind" leave "unknown" in `err`. A null buffer or an errLen of 0 or less writes nothing, but the
// code is still returned.
int Fail(char* err, int errLen, int code, const std::string& text) {
  if (err != nullptr && errLen > 0) {
    std::strncpy(err, text.c_str(), errLen - 1);
    err[errLen - 1] = '\0';
  }
  return code;
}

// A single process-wide name kept in a function-local static. Each NVFilesInit call replaces it.
std::string& AppName() {
  static std::string name;
  return name;
}

// Buffers are allocated with malloc so that NVFilesFree can release them with std::free. The added
// NUL makes text results usable as C strings, while binary results report their length separately.
// A failed allocation throws, and Guarded turns that into an error code.
char* Copy(std::string_view bytes) {
  char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  return copy;
}

// The match is exact and case-sensitive, so "XLSX" or "Csv" is rejected. A null `text` never
// matches.
bool ReadKind(const char* text, FileKind& kind) {
  static const std::pair<std::string_view, FileKind> kKinds[] = {
      {"csv", FileKind::Csv}, {"txt", FileKind::Text}, {"xlsx", FileKind::Xlsx}, {"xls", FileKind::Xls}};
  for (const auto& [name, value] : kKinds) {
    if (text != nullptr && name == text) {
      kind = value;
      return true;
    }
  }
  return false;
}

// A null line parses as the empty string, so every FieldOf lookup on the result sees an absent
// field.
NVProperty ReadParams(const char* line) {
  NVProperty params;
  TIniPlus::ParseString(line != nullptr ? line : "", params);
  return params;
}

// Record lines, each ended by CR LF (a lone LF is taken too); line breaks inside values
// arrive as the record-set tokens.
NVPropertyVector ReadRecords(std::string_view text) {
  // Only NextLine moves `pos`. A blank line is skipped and yields no record.
  NVPropertyVector records;
  std::string unescaped;
  for (std::size_t pos = 0; pos < text.size();) {
    std::string_view line = RecordSetText::NextLine(text, pos);
    if (line.empty()) continue;
    // Only lines holding a record-set token are unescaped, into a buffer reused across lines.
    // `line` then views that buffer, which stays valid until the next clear.
    if (RecordSetText::HasToken(line)) {
      unescaped.clear();
      RecordSetText::AppendUnescaped(unescaped, line);
      line = unescaped;
    }
    // emplace_back adds an empty property, and the line is parsed into it, giving one record per
    // non-blank line.
    TIniPlus::ParseString(line, records.emplace_back());
  }
  return records;
}

// The steps run in a fixed order: the kind is checked, the column layout is parsed from
// "_Columns", and then each row the reader yields goes to the importer. A bad kind or layout gives
// NVFILES_BAD_REQUEST, while a reader failure gives NVFILES_BAD_CONTENT. `*result` is set only on
// success.
int Import(std::string_view data, const char* kindName, const char* paramLine, char** result, char* err, int errLen) {
  FileKind kind;
  if (!ReadKind(kindName, kind)) return Fail(err, errLen, NVFILES_BAD_REQUEST, "unknown file kind");
  std::vector<nvfiles::Column> columns;
  std::string error;
  if (!nvfiles::ParseColumns(FieldOf(ReadParams(paramLine), "_Columns"), columns, error))
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "column layout: " + error);
  nvfiles::Importer importer(std::move(columns));
  // The sink holds the importer by reference. ReadTable calls it once for each row, in file order.
  auto sink = [&importer](const nvfiles::Row& row) { importer.Take(row); };
  if (!nvfiles::ReadTable(kind, data, sink, error)) return Fail(err, errLen, NVFILES_BAD_CONTENT, error);
  *result = Copy(importer.Result());
  return NVFILES_OK;
}

// The kind, the records, the mapping from "_FieldMappings" and the encoding are all checked before
// anything is exported, so `bytes` is filled only by ExportTable.
int Export(const char* kindName, const char* paramLine, const char* recordText, std::string& bytes, char* err,
           int errLen) {
  FileKind kind;
  if (!ReadKind(kindName, kind)) return Fail(err, errLen, NVFILES_BAD_REQUEST, "unknown file kind");
  // No well-kept library writes the old binary workbook; xlsx holds the same table.
  if (kind == FileKind::Xls)
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "xls files are not written; write xlsx instead");
  if (recordText == nullptr) return Fail(err, errLen, NVFILES_BAD_REQUEST, "no records");
  const NVProperty params = ReadParams(paramLine);
  std::vector<nvfiles::Column> mapping;
  std::string error;
  if (!nvfiles::ParseMappings(FieldOf(params, "_FieldMappings"), mapping, error))
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "field mapping: " + error);
  nvfiles::ExportOptions options;
  const std::string& encoding = FieldOf(params, "_Encoding");
  // The comparison is exact. An empty or "GBK" encoding gives GBK output, "UTF-8" gives UTF-8, and
  // "utf-8" in lower case is rejected as unknown.
  if (encoding != "" && encoding != "GBK" && encoding != "UTF-8")
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "unknown encoding " + encoding);
  options.utf8 = encoding == "UTF-8";
  // The sheet name replaces ExportOptions' own default only when the parameter is non-empty.
  if (!FieldOf(params, "_SheetName").empty()) options.sheetName = FieldOf(params, "_SheetName");
  if (!nvfiles::ExportTable(kind, mapping, ReadRecords(recordText), options, bytes, error))
    return Fail(err, errLen, NVFILES_BAD_CONTENT, error);
  return NVFILES_OK;
}

// Any std::exception becomes NVFILES_BAD_REQUEST, with what() as the message. This covers
// bad_alloc from Copy and runtime_error from a Converter that iconv cannot open.
template <typename Work>
int Guarded(char* err, int errLen, Work work) {
  try {
    return work();
  } catch (const std::exception& e) {
    return Fail(err, errLen, NVFILES_BAD_REQUEST, std::string("file tool failure: ") + e.what());
  }
}

}  // namespace

// The second parameter is ignored. This call returns 0 or -1 rather than the NVFILES_ codes.
int NVFilesInit(const char* appName, void*, char* err, int errLen) {
  if (appName == nullptr) return Fail(err, errLen, -1, "NVFilesInit: null application name");
  AppName() = appName;
  return 0;
}

// Failure gives -1, and the message names the path rather than the reason. The caller frees
// `*text` with NVFilesFree.
int NVFilesReadText(const char* path, char** text, char* err, int errLen) {
  if (path == nullptr || text == nullptr) return Fail(err, errLen, -1, "NVFilesReadText: null argument");
  return Guarded(err, errLen, [&] {
    std::string bytes, error;
    if (!nvfiles::ReadWholeFile(nvfiles::NativePath(path), bytes, error))
      return Fail(err, errLen, -1, std::string("read file error:") + path);
    *text = Copy(bytes);
    return 0;
  });
}

// `text` is written up to its terminating NUL, replacing the whole file.
int NVFilesWriteText(const char* path, const char* text, char* err, int errLen) {
  if (path == nullptr || text == nullptr) return Fail(err, errLen, -1, "NVFilesWriteText: null argument");
  return Guarded(err, errLen, [&] {
    std::string error;
    if (!nvfiles::ReplaceFile(nvfiles::NativePath(path), text, error))
      return Fail(err, errLen, -1, std::string("write file error:") + path);
    return 0;
  });
}

// Releases every buffer that Copy hands out. A null pointer is allowed, since std::free ignores
// it.
void NVFilesFree(char* text) { std::free(text); }

// Files larger than INT_MAX bytes are refused because `*length` is an int.
int NVFilesReadData(const char* path, char** data, int* length, char* err, int errLen) {
  if (path == nullptr || data == nullptr || length == nullptr)
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "NVFilesReadData: null argument");
  return Guarded(err, errLen, [&] {
    std::string bytes, error;
    if (!nvfiles::ReadWholeFile(nvfiles::NativePath(path), bytes, error))
      return Fail(err, errLen, NVFILES_IO_ERROR, error);
    if (bytes.size() > INT_MAX) return Fail(err, errLen, NVFILES_IO_ERROR, "the file is too large");
    *data = Copy(bytes);
    *length = static_cast<int>(bytes.size());
    return NVFILES_OK;
  });
}

// A null `data` is accepted only with `length` 0, which writes an empty file.
int NVFilesWriteData(const char* path, const char* data, int length, char* err, int errLen) {
  if (path == nullptr || (data == nullptr && length != 0) || length < 0)
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "NVFilesWriteData: bad argument");
  return Guarded(err, errLen, [&] {
    std::string error;
    if (!nvfiles::ReplaceFile(nvfiles::NativePath(path), std::string_view(data, length), error))
      return Fail(err, errLen, NVFILES_IO_ERROR, error);
    return NVFILES_OK;
  });
}

// `kind` and `params` may be null. Import rejects a null kind through ReadKind, and a null params
// line parses as empty.
int NVFilesImportFile(const char* path, const char* kind, const char* params, char** result, char* err, int errLen) {
  if (path == nullptr || result == nullptr)
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "NVFilesImportFile: null argument");
  return Guarded(err, errLen, [&] {
    std::string bytes, error;
    if (!nvfiles::ReadWholeFile(nvfiles::NativePath(path), bytes, error))
      return Fail(err, errLen, NVFILES_IO_ERROR, error);
    return Import(bytes, kind, params, result, err, errLen);
  });
}

int NVFilesImportData(const char* data, int length, const char* kind, const char* params, char** result, char* err,
                      int errLen) {
  // The checks mirror NVFilesWriteData: a null `data` is accepted only with `length` 0, which
  // imports an empty table.
  if ((data == nullptr && length != 0) || length < 0 || result == nullptr)
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "NVFilesImportData: bad argument");
  return Guarded(err, errLen,
                 [&] { return Import(std::string_view(data, length), kind, params, result, err, errLen); });
}

// The file is replaced only after the export succeeds, so a failed export leaves any existing file
// as it was.
int NVFilesExportFile(const char* path, const char* kind, const char* params, const char* records, char* err,
                      int errLen) {
  if (path == nullptr) return Fail(err, errLen, NVFILES_BAD_REQUEST, "NVFilesExportFile: null path");
  return Guarded(err, errLen, [&] {
    std::string bytes, error;
    const int rc = Export(kind, params, records, bytes, err, errLen);
    if (rc != NVFILES_OK) return rc;
    if (!nvfiles::ReplaceFile(nvfiles::NativePath(path), bytes, error))
      return Fail(err, errLen, NVFILES_IO_ERROR, error);
    return NVFILES_OK;
  });
}

// Output over INT_MAX bytes is counted as bad content, because `*length` cannot carry its size.
int NVFilesExportData(const char* kind, const char* params, const char* records, char** data, int* length, char* err,
                      int errLen) {
  if (data == nullptr || length == nullptr)
    return Fail(err, errLen, NVFILES_BAD_REQUEST, "NVFilesExportData: null argument");
  return Guarded(err, errLen, [&] {
    std::string bytes;
    const int rc = Export(kind, params, records, bytes, err, errLen);
    if (rc != NVFILES_OK) return rc;
    if (bytes.size() > INT_MAX) return Fail(err, errLen, NVFILES_BAD_CONTENT, "the file would be too large");
    *data = Copy(bytes);
    *length = static_cast<int>(bytes.size());
    return NVFILES_OK;
  });
}
