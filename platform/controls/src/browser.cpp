/*
 * Shows HTML pages read from files and prints them. LoadFile reads the file's bytes, picks the
 * character set the page declares (PageText) and sets the page with a base URL beside the file.
 * Print and PrintPreview both end in Render, which lays a clone of the document out in body-sized
 * slices and draws the texts from SetPageTexts above and below each slice.
 */
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <cctype>
#include <string>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbrowser.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// The text of a page in the character set its declaration names; a page without one is in the
// current character set.
QString PageText(std::string_view bytes) {
  // Only the first 4096 bytes are searched, lowercased so that "Charset=UTF-8" matches too.
  std::string head(bytes.substr(0, 4096));
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = head.find("charset=");
  if (at == std::string::npos) return NVText::ToQt(bytes);
  // Up to eight characters after "charset=" are kept and compared by prefix, so a trailing quote
  // or "gb2312" still matches.
  const std::string name = head.substr(at + 8, 8);
  if (name.rfind("utf-8", 0) == 0 || name.rfind("utf8", 0) == 0)
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (name.rfind("big5", 0) == 0) return NVText::ToQt(bytes, NVText::kBig5);
  // Every name starting with "gb" reads as GBK.
  if (name.rfind("gb", 0) == 0) return NVText::ToQt(bytes, NVText::kGbk);
  // A declared set not named above is read like a page with no declaration.
  return NVText::ToQt(bytes);
}

}  // namespace

TNVBrowser::TNVBrowser(QWidget* parent) : QTextBrowser(parent) { setOpenLinks(false); }

bool TNVBrowser::LoadFile(const NVString& path) {
  // Paths are GBK in every language.
  QString qpath = NVText::ToQt(path, NVText::kGbk);
  QFile file(qpath);
  // When the file cannot be opened, path_ and the shown page stay as they were.
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  path_ = path;
  // Relative images resolve beside the file.
  document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(qpath).absoluteFilePath()));
  setHtml(PageText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
  return true;
}

void TNVBrowser::ClearPage() {
  setSource(QUrl("about:blank"));
  clear();
  path_.clear();
}

void TNVBrowser::SetPageTexts(const QString& header, const QString& footer) {
  header_ = header;
  footer_ = footer;
}

void TNVBrowser::Render(QPrinter* printer) {
  // Laying out a clone leaves the on-screen document's page size untouched; the clone is deleted
  // at the end.
  QTextDocument* copy = document()->clone(this);
  QPainter painter(printer);
  QRectF page = printer->pageRect(QPrinter::DevicePixel);
  // Header and footer bands are each two text lines high. Example: a line height of 50 device
  // pixels gives 100-pixel bands and a body 200 pixels shorter than the page.
  int margin = painter.fontMetrics().height() * 2;
  QRectF body(0, 0, page.width(), page.height() - 2 * margin);
  copy->setPageSize(body.size());
  int pages = copy->pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i > 0) printer->newPage();
    QString footer = footer_;
    // Example: the footer "Page &p of &P" on the second of five pages prints "Page 2 of 5".
    footer.replace(QLatin1String("&p"), QString::number(i + 1)).replace(QLatin1String("&P"), QString::number(pages));
    painter.drawText(QRectF(0, 0, page.width(), margin), Qt::AlignCenter, header_);
    painter.drawText(QRectF(0, page.height() - margin, page.width(), margin), Qt::AlignCenter, footer);
    painter.save();
    // Moving down by the header band and up by i body heights puts slice i just under the header;
    // the clip rectangle below draws only that slice.
    painter.translate(0, margin - i * body.height());
    copy->drawContents(&painter, QRectF(0, i * body.height(), body.width(), body.height()));
    painter.restore();
  }
  delete copy;
}

bool TNVBrowser::Print(bool silent) {
  QPrinter printer(QPrinter::HighResolution);
  if (!silent) {
    QPrintDialog dialog(&printer, this);
    // A cancelled dialog prints nothing; with silent the printer's defaults are used.
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  Render(&printer);
  return true;
}

bool TNVBrowser::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  // The dialog calls Render on each redraw; PrintPreview returns true whatever the user does.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, &TNVBrowser::Render);
  preview.exec();
  return true;
}
