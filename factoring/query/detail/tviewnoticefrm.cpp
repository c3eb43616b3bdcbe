/*
 * Shows one factoring notice as an HTML page and prints it, previews it or saves it as a PDF. The
 * window is built from a transaction number and a notice type code, with the browser above the
 * four buttons. InitForm loads the notice only once, guarded by opened_. OpenNotice checks both
 * inputs, looks up the type, queries the notice record and its lines, and renders them with the
 * type's template. Printing, preview and PDF all work from the shown page through pages_.
 */
#include "factoring/query/detail/tviewnoticefrm.h"

#include <QBoxLayout>

#include "factoring/common/pages/thtmlpageservice.h"
#include "factoring/common/services/pagequeries.h"
#include "factoring/common/windows/pageview.h"
#include "factoring/common/windows/windowguard.h"
#include "nvcomponents/tnvbrowser.h"
#include "nvcomponents/tnvbuttons.h"
#include "shell/core/hostservices.h"
#include "shell/framework/formlayout.h"

namespace {

// Strips spaces, tabs, CR and LF from both ends, and all-blank text gives an empty string.
// Example: "  T123 \r\n" becomes "T123".
NVString Trimmed(const NVString& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == NVString::npos) return NVString();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TViewNoticeFrm::TViewNoticeFrm(QWidget* owner, NVString trxNbr, NVString intty1, TFactoringFormServices* services)
    : TFactoringFrm(owner, services),
      intty1_(std::move(intty1)),
      trxNbr_(std::move(trxNbr)),
      pages_(WindowServices().PageService()) {
  setWindowTitle(QString::fromUtf8("查看保理通知"));
  TFormLayout f(this);
  f.BeginButtons();
  btnPrint = f.Add<TNVButton>({.name = "btnPrint", .caption = "打印(&P)"});
  btnPreview = f.Add<TNVButton>({.name = "btnPreview", .caption = "打印预览(&V)"});
  btnPdf = f.Add<TNVButton>({.name = "btnPdf", .caption = "PDF"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();
  // The page takes the window's room above the buttons.
  cwbNotice = new TNVBrowser(this);
  cwbNotice->setObjectName("cwbNotice");
  if (auto* column = qobject_cast<QBoxLayout*>(layout())) column->insertWidget(0, cwbNotice, 1);

  connect(btnPrint, &QPushButton::clicked, this, &TViewNoticeFrm::btnPrintClick);
  connect(btnPreview, &QPushButton::clicked, this, &TViewNoticeFrm::btnPreviewClick);
  connect(btnPdf, &QPushButton::clicked, this, &TViewNoticeFrm::btnPdfClick);
  SetExitButton(btnExit);
}

TViewNoticeFrm::~TViewNoticeFrm() = default;

std::string TViewNoticeFrm::PdfFileName() const { return Trimmed(trxNbr_) + ".pdf"; }

void TViewNoticeFrm::InitForm() {
  // opened_ limits loading to the first InitForm call, so the page is not queried again.
  if (opened_) return;
  opened_ = true;
  Guarded(this, [this] { OpenNotice(); });
}

void TViewNoticeFrm::OpenNotice() {
  ClearView(cwbNotice);
  const NVString trxNbr = Trimmed(trxNbr_);
  // An empty number or type shows NVIF016 or NVIF017 and closes the window with 0 before any query
  // is run.
  if (trxNbr.empty()) {
    ShowMsg("NVIF016");
    CloseWindow(0);
    return;
  }
  if (Trimmed(intty1_).empty()) {
    ShowMsg("NVIF017");
    CloseWindow(0);
    return;
  }
  const factoring::TNoticeType* type = factoring::FindNoticeType(intty1_);
  if (type == nullptr) return;  // a type this module does not know: the blank page, no message
  // A list notice without lines is still shown, with its number and zero totals, after its message.
  if (factoring::QueryNotice(Factoring(), *type, trxNbr, record_, lines_) == factoring::NoticeAnswer::Failed) return;
  // The page service receives the type's template name inside the record, under _formatfile.
  record_["_formatfile"] = type->templateFile;
  ShowPage(*pages_, cwbNotice, record_, lines_);
}

void TViewNoticeFrm::btnPrintClick() {
  // The third argument is true for printing and false for the preview below.
  Guarded(this, [this] { PrintView(*pages_, cwbNotice, true); });
}

void TViewNoticeFrm::btnPreviewClick() {
  Guarded(this, [this] { PrintView(*pages_, cwbNotice, false); });
}

void TViewNoticeFrm::btnPdfClick() {
  Guarded(this, [this] {
    // Nothing is saved while the browser holds no file, for example after OpenNotice returned
    // early. An empty path from the save dialog also saves nothing.
    if (cwbNotice->FileName().empty()) return;
    // The suggested name is the trimmed transaction number followed by ".pdf".
    const std::string path = ChooseSaveFile(ComposeMessage("NVPR000", true), "PDF (*.pdf)", PdfFileName());
    if (!path.empty()) SavePdf(path);
  });
}

bool TViewNoticeFrm::SavePdf(const std::string& path) { return PrintViewToPdf(*pages_, cwbNotice, path); }
