#pragma once
// TNVBrowser: the view of generated HTML pages. It loads a page file, prints it and shows a
// print preview (print and preview need Qt's print support; without it they answer false).
#include <QTextBrowser>

#include "formats/nvstring.h"
#include "nvcomponents/nvcomponentsexport.h"

class QPrinter;

class NVCOMPONENTS_EXPORT TNVBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit TNVBrowser(QWidget* parent = nullptr);

  // Loads the page at `path` (a local file path in the current character set); false when the
  // file cannot be read. The page is read in the character set its declaration names (gb2312 or
  // gbk, big5, UTF-8), else in the current one.
  bool LoadFile(const NVString& path);
  // Shows the blank page ("about:blank") and forgets the file.
  void ClearPage();
  const NVString& FileName() const { return path_; }
  // Header and footer texts printed on every page.
  void SetPageTexts(const QString& header, const QString& footer);
  // Prints with the print dialog (or directly when `silent`); false when cancelled or impossible.
  bool Print(bool silent = false);
  // Shows the print preview dialog; false when print support is missing.
  bool PrintPreview();
  // Renders the page into `printer` with the header and footer.
  void Render(QPrinter* printer);

 private:
  NVString path_;
  QString header_;
  QString footer_;
};
