#pragma once
// TViewNoticeFrm: one of the bank's factoring notices, fetched by its business number (TRXNBR)
// and type (INTTY1), shown as an HTML page and printed. Opened by command 24 and the key
// N33010ViewNote with TRXNBR and INTTY1 in the first record of section "data".
#include <memory>
#include <string>

#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class THtmlPageService;
class TNVBrowser;
class TNVButton;

class TViewNoticeFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  // The owner, the notice's business number TRXNBR and its type INTTY1, as the dispatch of the
  // notice call gives them.
  TViewNoticeFrm(QWidget* owner, NVString trxNbr, NVString intty1, TFactoringFormServices* services = nullptr);
  ~TViewNoticeFrm() override;

  TNVBrowser* cwbNotice = nullptr;
  TNVButton* btnPrint = nullptr;
  TNVButton* btnPreview = nullptr;
  TNVButton* btnPdf = nullptr;
  TNVButton* btnExit = nullptr;

  void btnPrintClick();
  void btnPreviewClick();
  // Asks where to save, suggesting "<TRXNBR>.pdf", and writes the notice there.
  void btnPdfClick();
  // Writes the notice shown as a PDF file; false when no notice is shown.
  bool SavePdf(const std::string& path);

  // The notice as prepared, and the file name the PDF button suggests.
  const NVProperty& NoticeRecord() const { return record_; }
  const NVPropertyVector& NoticeLines() const { return lines_; }
  std::string PdfFileName() const;

 protected:
  void InitForm() override;

 private:
  void OpenNotice();

  NVString intty1_;
  NVString trxNbr_;
  bool opened_ = false;
  NVProperty record_;
  NVPropertyVector lines_;
  std::unique_ptr<THtmlPageService> pages_;
};
