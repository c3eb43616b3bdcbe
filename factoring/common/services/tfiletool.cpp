/*
 * Binds the file tool's five C entry points by name and drives them. Import and Export turn a
 * layout or mapping into a one-line parameter record with field kinds added. Plain files go by
 * path; encrypted ones go through TNVCrypt as decrypted data or in-memory output. The tool's
 * return codes map to catalogue requests raised as TException. Results come back as text that
 * TIniPlus reads, and ReadResult turns its ROWS and ERRORS sections into a TFileImport. Each
 * buffer the tool returns is copied and released through the tool's own free function.
 */
#include "factoring/common/services/tfiletool.h"

#include <dlfcn.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "comm/crypt/tnvcrypt.h"
#include "factoring/common/services/displayformat.h"
#include "formats/texception.h"
#include "formats/tiniplus.h"
#include "nvplatform/nvfiles.h"
#include "shell/catalogue/cataloguecontext.h"
#include "shell/core/moduleservices.h"
#include "shell/core/spreadsheetservice.h"

namespace {

constexpr int kErrLen = 512;

// A null library handle is refused with the same message as a missing symbol.
template <typename F>
void Resolve(void* lib, F& entry, const char* name) {
  entry = reinterpret_cast<F>(lib == nullptr ? nullptr : dlsym(lib, name));
  if (entry == nullptr) throw TException(std::string("Get function address failed: ") + name);
}

// A message argument must not hold the argument separator " ;".
NVString Arg(std::string_view text) {
  NVString arg(text);
  for (std::size_t at = 0; (at = arg.find(" ;", at)) != NVString::npos;) arg[at + 1] = ',';
  return arg;
}

// Gives the code, a blank, then " ;" before each argument: ("NVFT011", {"p", "e"}) gives "NVFT011
// ;p ;e".
NVString Request(const char* code, std::initializer_list<std::string_view> args) {
  NVString request = NVString(code) + " ";
  for (std::string_view arg : args) request += " ;" + Arg(arg);
  return request;
}

bool IsEncrypted(TFileKind kind) { return kind == TFileKind::EncryptedCsv || kind == TFileKind::EncryptedText; }

// Encrypted kinds name their plain format, since the tool only sees their decrypted content.
const char* KindName(TFileKind kind) {
  switch (kind) {
    case TFileKind::Csv:
    case TFileKind::EncryptedCsv:
      return "csv";
    case TFileKind::Text:
    case TFileKind::EncryptedText:
      return "txt";
    case TFileKind::Xlsx:
      return "xlsx";
    case TFileKind::Xls:
      return "xls";
  }
  return "";
}

// The kind letter of a field: amounts by the display formatter's list, dates by the host's
// naming (IVCDAT, DUEDAT, ...), everything else text.
const char* FieldKind(std::string_view entryField) {
  const std::string_view field = RecordSetText::TrimSpaces(entryField);
  const std::string_view base = field.starts_with("C_") ? field.substr(2) : field;
  if (displayformat::IsAmountField(base)) return "A";
  if (base.ends_with("DAT")) return "D";
  return "T";
}

// Adds the field's kind to each entry of a column layout (plainParts 3) or field mapping
// (plainParts 2) that does not name one; entries the tool will refuse pass unchanged.
NVString WithKinds(const NVString& entries, std::size_t plainParts) {
  NVStringVector pieces;
  TIniPlus::ParseString(entries, ",", pieces);
  NVString typed;
  for (const NVString& entry : pieces) {
    if (!typed.empty()) typed += ",";
    typed += entry;
    NVStringVector parts;
    TIniPlus::ParseString(entry, "|", parts);
    if (parts.size() == plainParts) typed += NVString("|") + FieldKind(parts[0]);
  }
  return typed;
}

// The text is copied before the tool's buffer is released; a null result becomes empty text.
NVString TakeText(char* text, void (*release)(char*)) {
  NVString copy(text != nullptr ? text : "");
  release(text);
  return copy;
}

TFileImport ReadResult(const NVString& text) {
  TIniPlus result;
  result.LoadStream(text);
  TFileImport import;
  auto& sections = result.Sections();
  if (auto rows = sections.find("ROWS"); rows != sections.end()) import.rows = std::move(rows->second);
  import.rowNumbers.reserve(import.rows.size());
  // Each row's _ROW field moves into rowNumbers (0 when absent or not a number), so rows and
  // rowNumbers share indexes.
  for (NVProperty& row : import.rows) {
    auto number = row.find("_ROW");
    import.rowNumbers.push_back(number != row.end() ? std::atoi(number->second.c_str()) : 0);
    if (number != row.end()) row.erase(number);
  }
  if (auto errors = sections.find("ERRORS"); errors != sections.end()) {
    for (const NVProperty& record : errors->second) {
      TFileRowError& error = import.errors.emplace_back();
      error.code = FieldOf(record, "CODE");
      error.row = std::atoi(FieldOf(record, "ROW").c_str());
      error.column = FieldOf(record, "COLUMN");
      error.field = FieldOf(record, "FIELD");
      error.heading = FieldOf(record, "HEADING");
      error.value = FieldOf(record, "VALUE");
    }
  }
  return import;
}

}  // namespace

// MISSING and DUPLICATE take the heading only, and QUOTE takes the row and column. The value codes
// take row, column, heading and value, and any other code falls back to NVFT014 with those four.
NVString TFileRowError::MessageRequest() const {
  const NVString number = std::to_string(row);
  if (code == "MISSING") return Request("NVFT001", {heading});
  if (code == "DUPLICATE") return Request("NVFT002", {heading});
  if (code == "QUOTE") return Request("NVFT009", {number, column});
  static const std::pair<const char*, const char*> kValueMessages[] = {
      {"AMOUNT", "NVFT003"},   {"PRECISION", "NVFT004"}, {"DATE", "NVFT005"},
      {"ENCODING", "NVFT006"}, {"CHARACTER", "NVFT007"}, {"CELL", "NVFT008"}};
  for (const auto& [name, message] : kValueMessages)
    if (code == name) return Request(message, {number, column, heading, value});
  return Request("NVFT014", {number, column, heading, value});
}

// All five entry points are resolved here, so a constructed tool never holds a null function
// pointer.
TFileTool::TFileTool(void* library, TNVCrypt* crypt) : crypt_(crypt) {
  Resolve(library, importFile_, "NVFilesImportFile");
  Resolve(library, importData_, "NVFilesImportData");
  Resolve(library, exportFile_, "NVFilesExportFile");
  Resolve(library, exportData_, "NVFilesExportData");
  Resolve(library, free_, "NVFilesFree");
}

TFileTool TFileTool::FromModule() {
  const TSpreadsheetService* service = ModuleSpreadsheet();
  if (service == nullptr || service->Library() == nullptr) throw TException("NVFT013");
  return TFileTool(service->Library(), ModuleCrypt());
}

TFileImport TFileTool::Import(const NVString& path, TFileKind kind, const NVString& columns) const {
  NVProperty params;
  params["_Columns"] = WithKinds(columns, 3);
  const NVString paramLine = TIniPlus().ToString(params);
  char err[kErrLen] = {};
  char* result = nullptr;
  int rc = NVFILES_OK;
  // For plain kinds the tool opens the file itself; encrypted ones are decrypted in-process and
  // handed over as data.
  if (!IsEncrypted(kind)) {
    rc = importFile_(path.c_str(), KindName(kind), paramLine.c_str(), &result, err, kErrLen);
  } else {
    if (crypt_ == nullptr) throw TException("NVFT013");
    const NVString native = NativePath(path);
    std::error_code ec;
    // Reading a missing encrypted file would create it; an import only reads.
    if (!std::filesystem::is_regular_file(native, ec))
      throw TException(Request("NVFT011", {path, std::strerror(ENOENT)}));
    NVString plain;
    crypt_->ReadNVEncryptedFile(native, plain);
    rc = importData_(plain.data(), static_cast<int>(plain.size()), KindName(kind), paramLine.c_str(), &result, err,
                     kErrLen);
  }
  // I/O errors become NVFT011 and bad content NVFT010, both with the path; any other failure
  // raises the tool's own text.
  if (rc == NVFILES_IO_ERROR) throw TException(Request("NVFT011", {path, err}));
  if (rc == NVFILES_BAD_CONTENT) throw TException(Request("NVFT010", {path, err}));
  if (rc != NVFILES_OK) throw TException(err);
  return ReadResult(TakeText(result, free_));
}

void TFileTool::Export(const NVString& path, TFileKind kind, const NVPropertyVector& records,
                       const NVString& fieldMappings) const {
  // Checked before any conversion, so nothing is written for an xls path.
  if (kind == TFileKind::Xls) throw TException(Request("NVFT015", {path}));
  NVProperty params;
  params["_FieldMappings"] = WithKinds(fieldMappings, 2);
  TIniPlus writer;
  const NVString paramLine = writer.ToString(params);
  const NVString recordLines = writer.ToString(records);
  char err[kErrLen] = {};
  int rc = NVFILES_OK;
  if (!IsEncrypted(kind)) {
    rc = exportFile_(path.c_str(), KindName(kind), paramLine.c_str(), recordLines.c_str(), err, kErrLen);
  } else {
    if (crypt_ == nullptr) throw TException("NVFT013");
    char* data = nullptr;
    int length = 0;
    // The tool builds the file in memory; the client copies it, releases the buffer and writes it
    // encrypted.
    rc = exportData_(KindName(kind), paramLine.c_str(), recordLines.c_str(), &data, &length, err, kErrLen);
    if (rc == NVFILES_OK) {
      const NVString plain(data, length);
      free_(data);
      try {
        crypt_->WriteNVEncryptedFile(NativePath(path), plain);
      } catch (const TException& e) {
        // A failed encrypted write is reported like a failed export, with the path.
        throw TException(Request("NVFT012", {path, e.Message()}));
      }
    }
  }
  // A refused request raises the tool's text alone; other failures name the path under NVFT012.
  if (rc == NVFILES_BAD_REQUEST) throw TException(err);
  if (rc != NVFILES_OK) throw TException(Request("NVFT012", {path, err}));
}

std::optional<TFileKind> TFileTool::KindOfPath(const NVString& path) {
  const std::size_t dot = path.rfind('.');
  // A dot followed by a '/' belongs to a directory, so "dir.v2/file" has no kind; only the four
  // plain kinds come back.
  if (dot == NVString::npos || path.find('/', dot) != NVString::npos) return std::nullopt;
  NVString extension = path.substr(dot + 1);
  // Lower-cased byte by byte, so "A.CSV" gives Csv.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "csv") return TFileKind::Csv;
  if (extension == "txt") return TFileKind::Text;
  if (extension == "xlsx") return TFileKind::Xlsx;
  if (extension == "xls") return TFileKind::Xls;
  return std::nullopt;
}
