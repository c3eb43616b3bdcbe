/*
 * Shows, prints and exports pages in a browser view. ShowPage clears the view, writes a new page
 * file through the service and loads it. Printing and PDF export work on the file the view holds,
 * after setting the service's print header and footer, and go to the module's print library rather
 * than the service's Printer.
 */
#include "pageview.h"

#include <QUrl>

#include "nvcomponents/tnvbrowser.h"
#include "shell/moduleservices.h"
#include "shell/nvprintlib.h"
#include "thtmlpageservice.h"

namespace {

TNVPrint& Print() {
  TNVPrint* print = ModulePrint();
  if (print == nullptr) throw TException("Print library not initialised");
  return *print;
}

}  // namespace

void ShowPage(THtmlPageService& service, TNVBrowser* view, const NVProperty& record,
              const NVPropertyVector& subRecords) {
  // Cleared first, so a failure below leaves an empty view rather than the previous page.
  ClearView(view);
  const std::string path = service.MakePageFile(record, subRecords);
  if (!view->LoadFile(path)) throw TException("NVMF056 ;" + path);
}

void ClearView(TNVBrowser* view) { view->ClearPage(); }

void PrintView(THtmlPageService& service, TNVBrowser* view, bool withDialog) {
  // A view with no file loaded has nothing to print.
  if (view->FileName().empty()) return;
  service.SetPrintPageTexts();
  // Without the dialog, the page is shown as a preview.
  if (withDialog) {
    Print().PrintPage(view->FileName(), true);
  } else {
    Print().PreviewPage(view->FileName());
  }
}

bool PrintViewToPdf(THtmlPageService& service, TNVBrowser* view, const std::string& pdfPath) {
  if (view->FileName().empty()) return false;
  service.SetPrintPageTexts();
  Print().PrintPageToPdf(view->FileName(), pdfPath);
  return true;
}
