#pragma once
// libnvfiles.so: the client's file tool, bound by name. It reads csv, tab-separated text, xlsx
// and xls files into records by a column layout and writes records to csv, tab-separated text
// and xlsx files by a field mapping; it also reads and writes whole files.
//
// Texts, paths included, are NUL-terminated GBK (paths are turned into the file system's UTF-8
// here). Records cross as record lines of the record-set text; parameters as one record line.
// Texts and data handed out are released through NVFilesFree. The contract of each entry point
// and the import result are in docs/files.md.
#include "nvplatform/export.h"

// Results of the import and export entry points (the older text entry points answer -1 for
// every failure).
#define NVFILES_OK 0
#define NVFILES_BAD_REQUEST (-1)  // null argument, unknown kind, malformed parameters or records
#define NVFILES_IO_ERROR (-2)     // the file cannot be read or written; err says why
#define NVFILES_BAD_CONTENT (-3)  // the content is not a file of the kind; err says why

// Records the application name and the finance library handle (may be null).
NV_EXPORT int NVFilesInit(const char* appName, void* financeHandle, char* err, int errLen);
// The whole content of `path` (NUL bytes end the text; use files without NUL).
NV_EXPORT int NVFilesReadText(const char* path, char** text, char* err, int errLen);
// Replaces `path` with `text`; the file is replaced completely or left as it was.
NV_EXPORT int NVFilesWriteText(const char* path, const char* text, char* err, int errLen);
NV_EXPORT void NVFilesFree(char* text);

// The whole content of `path`, any bytes; *data is NUL-terminated after its *length bytes.
NV_EXPORT int NVFilesReadData(const char* path, char** data, int* length, char* err, int errLen);
// Replaces `path` with `length` bytes of `data`, completely or not at all.
NV_EXPORT int NVFilesWriteData(const char* path, const char* data, int length, char* err, int errLen);

// Reads a table file of `kind` ("csv", "txt" tab-separated, "xlsx", "xls") by the column
// layout in `params` (record line: _Columns=FIELD|Heading|Y/N[|kind],...). *result is a
// record-set text: section ERRORS (one record per problem: CODE, ROW, COLUMN, FIELD, HEADING,
// VALUE) and section ROWS (the good rows, each with its file row in _ROW).
NV_EXPORT int NVFilesImportFile(const char* path, const char* kind, const char* params, char** result, char* err,
                                int errLen);
// As NVFilesImportFile, from `length` bytes of file content in memory.
NV_EXPORT int NVFilesImportData(const char* data, int length, const char* kind, const char* params, char** result,
                                char* err, int errLen);

// Writes `records` (record lines, each ended by CR LF) as a table file of `kind` ("csv",
// "txt", "xlsx"; "xls" is refused as a bad request) by the field mapping in `params` (record
// line: _FieldMappings=FIELD|Heading[|kind],...; optional _Encoding=UTF-8 for text kinds,
// _SheetName for xlsx). The file is replaced completely or left as it was.
NV_EXPORT int NVFilesExportFile(const char* path, const char* kind, const char* params, const char* records, char* err,
                                int errLen);
// As NVFilesExportFile, into memory: *data (NUL-terminated after *length bytes).
NV_EXPORT int NVFilesExportData(const char* kind, const char* params, const char* records, char** data, int* length,
                                char* err, int errLen);
