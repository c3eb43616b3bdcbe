#pragma once
// TResultListActions: what every result list of the factoring windows offers besides its lines
// (SetUpResultList attaches one to each list):
// - a count line below the list ("NVLS001", N records), kept as the lines change; after a query
//   has run to its end, ShowFound says so in the status line too, or that nothing was found
//   ("NVLS002");
// - Ctrl+C copies the selected lines as tab-separated text, as shown;
// - a context menu (right button or the menu key) with copy, export, print and print to PDF;
// - export of all lines to csv, tab-separated text or xlsx through the file tool, the file
//   chosen in the host's save dialog; amounts go out as amounts and dates as dates;
// - printing through the print library, on paper with the platform's print dialog or into a PDF
//   file, headed by the window's caption, the query conditions and the count.
// Failures show through the window's message box; a list without lines exports and prints
// nothing ("NVLS005").
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <string>

#include "formats/nvproperty.h"

class QMenu;
class TFactoringFrm;
class TNVListView;

namespace factoring {

class TResultListActions : public QObject {
  Q_OBJECT
 public:
  // Attaches to `list` (which owns it) and places the count line after it in its parent's layout.
  explicit TResultListActions(TNVListView* list);
  // The actions of `list`; null for a list that was not set up as a result list.
  static TResultListActions* Of(const TNVListView* list);

  QLabel* CountLine() const { return count_; }
  // After a query that ran to its end: the count, or that nothing was found, also in the
  // status line.
  void ShowFound();

  // A new context menu for the list (the caller owns it).
  QMenu* NewMenu(QWidget* parent);
  // Puts the selected lines on the clipboard; the number of lines copied.
  int Copy();
  // Asks for the file and exports every line; false when cancelled, refused or failed.
  bool Export();
  // Prints every line with the print dialog; false when there was nothing to print or it failed.
  bool Print();
  // Asks for the PDF file and prints into it; false when cancelled, refused or failed.
  bool PrintToPdf();

  // What Copy puts on the clipboard: one line per selected line, top to bottom, cells as shown,
  // separated by tabs.
  QString SelectedText() const;
  // Every line's record in the order shown, and the file tool's field mapping of the columns
  // ("FIELD|heading,...", headings in GBK).
  NVPropertyVector Records() const;
  NVString FieldMappings() const;
  // The printed page (UTF-8 HTML): caption, conditions, count and the table as shown.
  std::string PrintPage() const;
  // "caption: value" of every filled condition of the window, in tab order.
  QStringList Conditions() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TFactoringFrm* Window() const;
  // The catalogue text of `request` in the interface language.
  QString Text(const NVString& request) const;
  void UpdateCount();
  // The suggested file name: the caption and today's date, with `extension`.
  NVString SuggestedName(const char* extension) const;
  bool HasLines() const;
  bool PrintInto(const std::string& pdfPath);

  TNVListView* list_;
  QPointer<QLabel> count_;
};

}  // namespace factoring
