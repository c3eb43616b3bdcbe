// Printing of HTML pages on Qt: the platform's print dialog, the print preview and PDF files, each
// page with the page-setup header and footer.
#include <iconv.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QTime>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "nvplatform/nvprint.h"
#include "printstate.h"

namespace nvprint {
namespace {

// Converts with iconv to UTF-8 in 4096-byte chunks. E2BIG only means the chunk is full, so the
// loop drains it and goes on; any other failure, such as an invalid or cut-off sequence, skips one
// input byte. When iconv cannot open the charset, the bytes are read as Latin-1 up to the first
// NUL.
QString Decode(const std::string& bytes, const char* charset) {
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(bytes.c_str());
  std::string out;
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    out += "\xEF\xBF\xBD";  // a byte that does not decode shows as the replacement character
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  return QString::fromUtf8(out);
}

// GB18030 is a superset of GBK, so every GBK text decodes. A null pointer gives an empty text.
QString FromGbk(const char* text) { return text == nullptr ? QString() : Decode(text, "GB18030"); }

// The iconv name of the page's declared character set; GBK when it declares none.
const char* DeclaredCharset(const std::string& page) {
  // Only the first 4096 bytes are searched, case-insensitively, and only the first "charset="
  // counts. Its value must follow directly: "charset=Big5" gives BIG5 and "charset=utf8" gives
  // UTF-8, while gb2312, gbk or anything else gives GB18030.
  std::string head = page.substr(0, 4096);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = head.find("charset=");
  if (at == std::string::npos) return "GB18030";
  const std::string name = head.substr(at + 8, 8);
  if (name.rfind("big5", 0) == 0) return "BIG5";
  if (name.rfind("utf-8", 0) == 0 || name.rfind("utf8", 0) == 0) return "UTF-8";
  return "GB18030";
}

// A document ready to print. title comes from the page's title element and url is the page file's
// file URL, used by the "&w" and "&u" codes; a page built from a text has an empty url.
struct Page {
  std::unique_ptr<QTextDocument> document;
  QString title;
  QString url;
};

// Any Qt GUI application passes this check; the dialog and the preview check separately for a
// widget application.
bool HasGuiApplication(std::string& error) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) return true;
  error = "Printing needs the client's application";
  return false;
}

// The GBK path is decoded and opened through its UTF-8 form, while error texts quote the path as
// the caller gave it.
bool LoadPage(const char* path, Page& page, std::string& error) {
  if (path == nullptr) {
    error = "No page file";
    return false;
  }
  const QString file = FromGbk(path);
  std::ifstream in(file.toStdString(), std::ios::binary);
  if (!in) {
    error = std::string("Cannot read the page ") + path;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  page.document = std::make_unique<QTextDocument>();
  // Relative images resolve beside the page file.
  page.document->setBaseUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath() + "/"));
  // The bytes are decoded by the declared charset before Qt parses the HTML, so a GBK page without
  // a declaration still reads correctly.
  page.document->setHtml(Decode(bytes, DeclaredCharset(bytes)));
  page.title = page.document->metaInformation(QTextDocument::DocumentTitle);
  page.url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString();
  return true;
}

// Qt's mightBeRichText decides between HTML and plain text, so a text with tags is laid out as
// HTML.
Page HtmlPage(const char* title, const char* html) {
  Page page;
  page.document = std::make_unique<QTextDocument>();
  const QString text = FromGbk(html);
  if (Qt::mightBeRichText(text)) {
    page.document->setHtml(text);
  } else {
    page.document->setPlainText(text);
  }
  page.title = FromGbk(title);
  return page;
}

// The page-setup text with its codes filled in.
QString Expand(const QString& text, int pageNumber, int pageCount, const Page& page) {
  // Each "&" takes the next character as its code. An unknown code, "&b" included, is kept with
  // its "&" so Parts can split on it, and a trailing "&" is kept alone. Example: "&w&b&b&p/&P"
  // with title "Report" on page 2 of 5 gives "Report&b&b2/5".
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '&' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const QChar code = text[++i];
    switch (code.unicode()) {
      case 'p':
        out += QString::number(pageNumber);
        break;
      case 'P':
        out += QString::number(pageCount);
        break;
      case 'w':
        out += page.title;
        break;
      case 'u':
        out += page.url;
        break;
      case 'd':
        out += QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        break;
      case 'D':
        out += QLocale::system().toString(QDate::currentDate(), QLocale::LongFormat);
        break;
      case 't':
        out += QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat);
        break;
      case 'T':
        out += QTime::currentTime().toString("HH:mm:ss");
        break;
      case '&':
        out += '&';
        break;
      default:
        out += '&';
        out += code;
        break;
    }
  }
  return out;
}

// Left, centred and right parts: "&b" before a text centres it, a second "&b" moves the rest right.
std::array<QString, 3> Parts(const QString& text) {
  // Splitting "Report&b&b2/5" gives "Report", "" and "2/5": left, nothing centred, right. Pieces
  // after the third are appended to the right part, and a text without "&b" goes entirely to the
  // left.
  std::array<QString, 3> parts;
  const QStringList pieces = text.split("&b");
  for (qsizetype i = 0; i < pieces.size(); ++i) parts[static_cast<std::size_t>(std::min<qsizetype>(i, 2))] += pieces[i];
  return parts;
}

// All three parts are drawn into the same band rectangle, each with its own horizontal alignment,
// and empty parts are skipped.
void DrawBand(QPainter& painter, const QRectF& band, const std::array<QString, 3>& parts) {
  const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!parts[i].isEmpty()) painter.drawText(band, alignments[i] | Qt::AlignVCenter, parts[i]);
}

// What one render produced, kept for the test journal.
struct Printed {
  int pages = 0;
  QString header;  // the first page's texts, parts joined by "|"
  QString footer;
};

// Lays the page out for the printer and paints every page with the header and footer.
bool Render(const Page& page, QPrinter& printer, Printed& printed, std::string& error) {
  // Works on a clone, so laying it out for this printer leaves the page's own document untouched;
  // the preview renders the same page again on each repaint.
  std::unique_ptr<QTextDocument> document(page.document->clone());
  document->documentLayout()->setPaintDevice(&printer);
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = "The printer cannot be opened";
    return false;
  }
  // Latin text and digits from DejaVu: set in the CJK face, the PDF loses the text of digits that
  // follow letters, so a number in the header would not read back.
  QFont bandFont = document->defaultFont();
  bandFont.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
  bandFont.setPointSizeF(8);
  painter.setFont(bandFont);
  // Each band, the header at the top and the footer at the bottom, is two lines of the 8-point
  // font high. The body gets the printable height minus both bands, in device pixels.
  const double band = QFontMetricsF(bandFont, &printer).height() * 2;
  const QRectF area = printer.pageRect(QPrinter::DevicePixel);
  const QSizeF body(area.width(), area.height() - 2 * band);
  document->setPageSize(body);
  // Even an empty document prints one page, so the header and footer still appear.
  const int pages = std::max(1, document->pageCount());
  // The page-setup texts are read at every render, so a change shows on the next print.
  const QString header = FromGbk(SettingOrDefault("header").c_str());
  const QString footer = FromGbk(SettingOrDefault("footer").c_str());
  for (int i = 0; i < pages; ++i) {
    if (i > 0) printer.newPage();
    const auto headerParts = Parts(Expand(header, i + 1, pages, page));
    const auto footerParts = Parts(Expand(footer, i + 1, pages, page));
    if (i == 0) {
      printed.header = headerParts[0] + "|" + headerParts[1] + "|" + headerParts[2];
      printed.footer = footerParts[0] + "|" + footerParts[1] + "|" + footerParts[2];
    }
    DrawBand(painter, QRectF(0, 0, area.width(), band), headerParts);
    DrawBand(painter, QRectF(0, area.height() - band, area.width(), band), footerParts);
    painter.save();
    // The laid-out document is one tall strip of pages. Shifting it up by i body heights and down
    // by one band puts page i's slice just under the header, and the clip hides the neighbouring
    // pages. Example: with body height 1000 and band 50, page 2 (i = 1) draws document y 1000 to
    // 2000 at device y 50.
    painter.translate(0, band - i * body.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, i * body.height(), body.width(), body.height());
    painter.setClipRect(context.clip);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
  }
  printed.pages = pages;
  // end finishes the output; a false result leaves error empty for the caller to fill.
  return painter.end();
}

bool TestMode() {
  std::lock_guard lock(State().mutex);
  return State().testMode;
}

// Entries are kept only in test mode. Header and footer are stored as UTF-8 through toStdString.
void Record(const char* kind, const std::string& source, const std::string& target, bool dialog,
            const Printed& printed) {
  std::lock_guard lock(State().mutex);
  if (!State().testMode) return;
  State().journal.push_back({{{"kind", kind},
                              {"source", source},
                              {"target", target},
                              {"dialog", dialog ? "1" : "0"},
                              {"header", printed.header.toStdString()},
                              {"footer", printed.footer.toStdString()},
                              {"pages", std::to_string(printed.pages)}}});
}

// Test mode paints into a scratch PDF file, so that every road through Render is taken.
bool RenderScratch(const Page& page, Printed& printed, std::string& error) {
  // The temporary file is opened only to get a unique name, then closed so the printer can write
  // it. It is deleted when scratch goes out of scope.
  QTemporaryFile scratch;
  if (!scratch.open()) {
    error = "Cannot open a scratch file";
    return false;
  }
  scratch.close();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(scratch.fileName());
  return Render(page, printer, printed, error);
}

// The preview count rises before any check, so a failed preview is counted too. Test mode renders
// into a scratch file and shows no window.
int ShowPreview(const Page& page, const std::string& source, char* err, int errLen) {
  std::string error;
  Printed printed;
  {
    std::lock_guard lock(State().mutex);
    ++State().previews;
  }
  if (TestMode()) {
    if (!RenderScratch(page, printed, error)) return Answer(err, errLen, error, -1);
    Record("preview", source, "", false, printed);
    return 0;
  }
  // Outside test mode a widget application is required because the preview dialog is a widget;
  // HasGuiApplication alone also accepts a GUI application without widgets.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
    return Answer(err, errLen, "The print preview needs the client's application", -1);
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(page.title);
  QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
  // paintRequested can fire several times while the dialog is open, and each time the page is
  // rendered anew. Render errors are not reported, and the result in printed is not used.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
    std::string ignored;
    Render(page, *target, printed, ignored);
  });
  // Answers 0 whether the user prints from the preview or only closes it.
  preview.exec();
  return 0;
}

int WritePdf(const Page& page, const char* kind, const std::string& source, const char* pdfPath, char* err,
             int errLen) {
  // A null or empty target is refused before any work is done.
  if (pdfPath == nullptr || *pdfPath == '\0') return Answer(err, errLen, "No PDF file named", -1);
  const QString target = FromGbk(pdfPath);
  {
    // Opening the target for writing first reports an unwritable path by name and truncates any
    // old file, so the size check below sees only what this render wrote.
    QFile probe(target);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return Answer(err, errLen, std::string("Cannot write the PDF file ") + pdfPath, -1);
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(target);
  printer.setDocName(page.title);
  printer.setCreator("Nelvar");
  Printed printed;
  std::string error;
  // A render that returned true but wrote nothing still fails. When Render gave no text, the
  // generic message names the file.
  if (!Render(page, printer, printed, error) || QFileInfo(target).size() == 0)
    return Answer(err, errLen, error.empty() ? std::string("Cannot write the PDF file ") + pdfPath : error, -1);
  Record(kind, source, pdfPath, false, printed);
  return 0;
}

}  // namespace
}  // namespace nvprint

using nvprint::Answer;

// Cancelling the print dialog answers 1 and prints nothing. In test mode no dialog appears; the
// request for one is only recorded in the journal's dialog field.
int PrintPage(const char* pagePath, int withDialog, char* err, int errLen) {
  std::string error;
  nvprint::Page page;
  if (!nvprint::HasGuiApplication(error) || !nvprint::LoadPage(pagePath, page, error))
    return Answer(err, errLen, error, -1);
  nvprint::Printed printed;
  if (nvprint::TestMode()) {
    if (!nvprint::RenderScratch(page, printed, error)) return Answer(err, errLen, error, -1);
    nvprint::Record("print", pagePath, "", withDialog != 0, printed);
    return 0;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(page.title);
  if (withDialog != 0) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
      return Answer(err, errLen, "The print dialog needs the client's application", -1);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return 1;
  }
  return nvprint::Render(page, printer, printed, error) ? 0 : Answer(err, errLen, error, -1);
}

int PreviewPage(const char* pagePath, char* err, int errLen) {
  std::string error;
  nvprint::Page page;
  if (!nvprint::HasGuiApplication(error) || !nvprint::LoadPage(pagePath, page, error))
    return Answer(err, errLen, error, -1);
  return nvprint::ShowPreview(page, pagePath, err, errLen);
}

// Unlike the page functions, this preview requires InitPrint since the last reset. The title
// becomes the journal source and the header's "&w".
int Preview(const char* title, const char* text, char* err, int errLen) {
  if (title == nullptr || text == nullptr) return Answer(err, errLen, "Preview: null argument", -1);
  {
    std::lock_guard lock(nvprint::State().mutex);
    if (!nvprint::State().initialised) return Answer(err, errLen, "Print library not initialised", -1);
  }
  std::string error;
  if (!nvprint::HasGuiApplication(error)) return Answer(err, errLen, error, -1);
  return nvprint::ShowPreview(nvprint::HtmlPage(title, text), title, err, errLen);
}

int PrintPageToPdf(const char* pagePath, const char* pdfPath, char* err, int errLen) {
  std::string error;
  nvprint::Page page;
  if (!nvprint::HasGuiApplication(error) || !nvprint::LoadPage(pagePath, page, error))
    return Answer(err, errLen, error, -1);
  return nvprint::WritePdf(page, "pdf", pagePath, pdfPath, err, errLen);
}

// The title serves as the document name, the journal source and the header's "&w". No InitPrint is
// required.
int PrintHtmlToPdf(const char* title, const char* html, const char* pdfPath, char* err, int errLen) {
  if (title == nullptr || html == nullptr) return Answer(err, errLen, "PrintHtmlToPdf: null argument", -1);
  std::string error;
  if (!nvprint::HasGuiApplication(error)) return Answer(err, errLen, error, -1);
  return nvprint::WritePdf(nvprint::HtmlPage(title, html), "pdf", title, pdfPath, err, errLen);
}
