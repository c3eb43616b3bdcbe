#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbrowser.h"

#ifdef NVCOMPONENTS_PRINT
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#endif

TNVBrowser::TNVBrowser(QWidget* parent) : QTextBrowser(parent) { setOpenLinks(false); }

bool TNVBrowser::LoadFile(const NVString& path) {
  QString qpath = NVText::ToQt(path);
  QFile file(qpath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  path_ = path;
  // Pages are written in the client's character set; relative images resolve beside the file.
  document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(qpath).absoluteFilePath()));
  setHtml(NVText::ToQt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
  return true;
}

void TNVBrowser::SetPageTexts(const QString& header, const QString& footer) {
  header_ = header;
  footer_ = footer;
}

#ifdef NVCOMPONENTS_PRINT

void TNVBrowser::Render(QPrinter* printer) {
  QTextDocument* copy = document()->clone(this);
  QPainter painter(printer);
  QRectF page = printer->pageRect(QPrinter::DevicePixel);
  int margin = painter.fontMetrics().height() * 2;
  QRectF body(0, 0, page.width(), page.height() - 2 * margin);
  copy->setPageSize(body.size());
  int pages = copy->pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i > 0) printer->newPage();
    QString footer = footer_;
    footer.replace(QLatin1String("&p"), QString::number(i + 1)).replace(QLatin1String("&P"), QString::number(pages));
    painter.drawText(QRectF(0, 0, page.width(), margin), Qt::AlignCenter, header_);
    painter.drawText(QRectF(0, page.height() - margin, page.width(), margin), Qt::AlignCenter, footer);
    painter.save();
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
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  Render(&printer);
  return true;
}

bool TNVBrowser::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, &TNVBrowser::Render);
  preview.exec();
  return true;
}

#else

void TNVBrowser::Render(QPrinter*) {}
bool TNVBrowser::Print(bool) { return false; }
bool TNVBrowser::PrintPreview() { return false; }

#endif
