/*
 * Shows, clears and prints page files made by THtmlPageService in a TNVBrowser.
 */
#include "factoring/common/windows/pageview.h"

#include <QUrl>

#include "factoring/common/pages/thtmlpageservice.h"
#include "formats/texception.h"
#include "nvcomponents/tnvbrowser.h"

void ShowPage(THtmlPageService& service, TNVBrowser* view, const NVProperty& record,
              const NVPropertyVector& subRecords) {
  // The view is cleared first, so a page that fails to compose or load leaves it blank.
  ClearView(view);
  const std::string path = service.MakePageFile(record, subRecords);
  if (!view->LoadFile(path)) throw TException("NVMF056 ;" + path);
}

void ClearView(TNVBrowser* view) { view->ClearPage(); }

void PrintView(THtmlPageService& service, TNVBrowser* view, bool withDialog) {
  // A view with no loaded file prints nothing.
  if (view->FileName().empty()) return;
  service.SetPrintPageTexts();
  if (withDialog) {
    service.Printer().PrintPage(view->FileName(), true);
  } else {
    service.Printer().PreviewPage(view->FileName());
  }
}

bool PrintViewToPdf(THtmlPageService& service, TNVBrowser* view, const std::string& pdfPath) {
  if (view->FileName().empty()) return false;
  service.SetPrintPageTexts();
  service.Printer().PrintPageToPdf(view->FileName(), pdfPath);
  return true;
}
