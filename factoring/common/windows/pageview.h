#pragma once
// The page service's views: a TNVBrowser shows the page file the service wrote, and prints it
// through the print library with the service's header and footer.
#include <string>

#include "formats/nvproperty.h"

class THtmlPageService;
class TNVBrowser;

// Composes the page (with the repeated blocks filled from `subRecords`), writes its file and
// loads it into `view`. Raises TException "NVMF055" or "NVMF056 ;<path>"; the view is then blank.
void ShowPage(THtmlPageService& service, TNVBrowser* view, const NVProperty& record,
              const NVPropertyVector& subRecords = {});
// Navigates the view to "about:blank".
void ClearView(TNVBrowser* view);
// Sets the print header and footer, then prints the view's page with the platform's print dialog
// (`withDialog`) or opens its print preview. A blank view prints nothing. Print library failures
// raise TException with the library's text.
void PrintView(THtmlPageService& service, TNVBrowser* view, bool withDialog);
// Writes the view's page as a PDF file with the same header and footer; false for a blank view.
bool PrintViewToPdf(THtmlPageService& service, TNVBrowser* view, const std::string& pdfPath);
