#pragma once
// libnvprint.so: the client's print library, bound by name. Texts are NUL-terminated GBK;
// functions answer 0 on success and -1 on failure with an error text in `err` (errLen bytes,
// always NUL-terminated).
//
// Page setup: the values "header" and "footer" are the platform's page-setup texts, kept in the
// registry file (section Software\ZVK\Nelvar\PageSetup) so that they hold for every print of the
// user until changed; any other setting lives as long as the process. Codes in header and
// footer: "&b" separates the left, centred and right parts ("&b" alone before a text centres
// it), "&p" page number, "&P" page count, "&w" title, "&u" page file, "&d" / "&D" date short /
// long, "&t" / "&T" time, "&&" an ampersand.
//
// Printing (display builds only; the client's Qt application must exist): pages are HTML files
// whose character-set declaration (gb2312, gbk, big5, UTF-8) says how they are written; without
// one they are read as GBK.
#include "nvplatform/export.h"

// Prepares printing; `cryptHandle` is the crypto library's dlopen handle (may be null).
NV_EXPORT int InitPrint(void* cryptHandle, char* err, int errLen);
// Sets one print setting (e.g. "header", "footer", "orientation").
NV_EXPORT int SetConfigInfo(const char* name, const char* value, char* err, int errLen);
// The setting's value into `value` (valueLen bytes, NUL-terminated; a longer value is refused):
// 0 when set, 1 when not set (`value` then holds the default in force), -1 on failure.
NV_EXPORT int GetConfigInfo(const char* name, char* value, int valueLen, char* err, int errLen);
// Removes a setting, so that its default is in force again.
NV_EXPORT int ResetConfigInfo(const char* name, char* err, int errLen);
// The page setup step; without a display it keeps the current settings.
NV_EXPORT int Setup(char* err, int errLen);

// Prints the page file with the platform's print dialog (withDialog != 0) or straight to the
// default printer: 0 printed, 1 cancelled in the dialog, -1 failure.
NV_EXPORT int PrintPage(const char* pagePath, int withDialog, char* err, int errLen);
// Shows the print preview of the page file (modal; printing from it is the user's choice).
NV_EXPORT int PreviewPage(const char* pagePath, char* err, int errLen);
// Previews `text` (plain text or HTML, GBK) under `title`.
NV_EXPORT int Preview(const char* title, const char* text, char* err, int errLen);
// Writes the page file as a PDF file, with the page-setup header and footer.
NV_EXPORT int PrintPageToPdf(const char* pagePath, const char* pdfPath, char* err, int errLen);
// Writes GBK HTML (e.g. a list as a table) as a PDF file under `title` (the header's "&w").
NV_EXPORT int PrintHtmlToPdf(const char* title, const char* html, const char* pdfPath, char* err, int errLen);

// ---- test hooks ----
// Test mode (also NVPRINT_TEST_MODE=1): no dialog or preview window is shown; PrintPage,
// PreviewPage and Preview render into a scratch PDF and are recorded in the journal.
NV_EXPORT void nvprint_set_test_mode(int on);
// Journal of test mode: number of entries, and a field of entry `index`: "kind" (print,
// preview, pdf), "source" (page file or title), "target" (PDF file), "header", "footer" (the
// texts of the first page as printed, parts joined by "|"), "pages", "dialog" ("1"/"0").
NV_EXPORT int nvprint_journal_count();
NV_EXPORT const char* nvprint_journal_field(int index, const char* field);
// The number of previews since the last reset, and a setting's value (null when not set).
NV_EXPORT int nvprint_preview_count();
NV_EXPORT const char* nvprint_setting(const char* name);
// Forgets the process's settings, the journal and the previews (the registry file stays).
NV_EXPORT void nvprint_reset();
