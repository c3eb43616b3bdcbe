/*
 * Gives each result list its count line, its Ctrl+C copy and a context menu with copy, export,
 * print and print to PDF. The constructor ties the object to the list through a property that Of
 * reads back, and it keeps the count line in step with the model's signals. Every action finds its
 * factoring window by walking up the parents. That window supplies the catalogue texts, the status
 * line, the message box, the save dialog, the file tool and the page service. Export and printing
 * act on every line; copying acts on the selection only.
 */
#include "factoring/common/windows/resultlistactions.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <optional>

#include "factoring/common/pages/thtmlpageservice.h"
#include "factoring/common/services/tfiletool.h"
#include "factoring/common/windows/tfactoringfrm.h"
#include "factoring/common/windows/windowguard.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvdatabinding.h"
#include "nvcomponents/tnvlistview.h"

namespace factoring {

namespace {

// The list property through which Of finds the object attached to a list.
constexpr const char* kActionsProperty = "nvResultListActions";
constexpr const char* kExportFilter = "Excel (*.xlsx);;CSV (*.csv);;Text (*.txt)";
constexpr const char* kPdfFilter = "PDF (*.pdf)";

// Every caption, condition and cell text put into the printed page passes through here, so a '<'
// or '&' in the data cannot change the markup.
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// The text a condition control shows; empty when it shows nothing worth a heading.
QString ShownValue(QWidget* control) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().trimmed();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().trimmed();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) return spin->text().trimmed();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText().simplified();
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    return button->isChecked() ? QString(button->text()).remove(QLatin1Char('&')) : QString();
  return QString();
}

// A heading in the file tool's mapping may hold neither its separators nor a line break.
QString MappingHeading(QString heading) {
  for (QChar separator : {QLatin1Char(','), QLatin1Char('|'), QLatin1Char('\n'), QLatin1Char('\r')})
    heading.replace(separator, QLatin1Char(' '));
  return heading.trimmed();
}

// True when the part after the last '/' holds a dot, e.g. "out/list" has none and gets the default
// extension appended.
bool HasExtension(const NVString& path) {
  const size_t name = path.find_last_of('/');
  return path.find('.', name == NVString::npos ? 0 : name + 1) != NVString::npos;
}

}  // namespace

// The list is the parent, so the object goes when the list goes. The property makes it findable,
// and the filter sees the list's key presses for Ctrl+C.
TResultListActions::TResultListActions(TNVListView* list) : QObject(list), list_(list) {
  list_->setProperty(kActionsProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  list_->installEventFilter(this);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is built fresh at each request so that its enabled states match the moment. The
  // unique_ptr deletes it once exec returns.
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    std::unique_ptr<QMenu> menu(NewMenu(list_));
    menu->exec(list_->viewport()->mapToGlobal(at));
  });

  // The label is a sibling of the list, owned by the list's parent. Without a box layout there is
  // no place for it, so it stays hidden but is still kept up to date.
  count_ = new QLabel(list_->parentWidget());
  count_->setObjectName(list_->objectName() + QStringLiteral("Count"));
  // Below the list: straight after it in a column, or at the foot of the group that holds it.
  auto* column =
      list_->parentWidget() != nullptr ? qobject_cast<QBoxLayout*>(list_->parentWidget()->layout()) : nullptr;
  if (column == nullptr)
    count_->hide();
  else if (column->indexOf(list_) >= 0)
    column->insertWidget(column->indexOf(list_) + 1, count_);
  else
    column->addWidget(count_);
  // A reset, an insert or a removal are the changes that alter the number of lines.
  QAbstractItemModel* model = list_->model();
  connect(model, &QAbstractItemModel::modelReset, this, &TResultListActions::UpdateCount);
  connect(model, &QAbstractItemModel::rowsInserted, this, &TResultListActions::UpdateCount);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TResultListActions::UpdateCount);
}

// Null when the property was never set, because qobject_cast of a null pointer yields null.
TResultListActions* TResultListActions::Of(const TNVListView* list) {
  return qobject_cast<TResultListActions*>(list->property(kActionsProperty).value<QObject*>());
}

// The nearest enclosing factoring window. It is null for a list outside one, and then the actions
// that need a window do nothing.
TFactoringFrm* TResultListActions::Window() const {
  for (QWidget* w = list_->parentWidget(); w != nullptr; w = w->parentWidget())
    if (auto* window = qobject_cast<TFactoringFrm*>(w)) return window;
  return nullptr;
}

// Without a window the request itself is shown unchanged.
QString TResultListActions::Text(const NVString& request) const {
  TFactoringFrm* window = Window();
  return NVText::ToQt(window != nullptr ? window->Services().ComposeText(request) : request);
}

void TResultListActions::UpdateCount() {
  // count_ is a QPointer, so it reads null once the label has been destroyed.
  if (count_ == nullptr) return;
  const int lines = list_->Count();
  // Requests carry their arguments after " ;", e.g. 42 lines give "NVLS001 ;42". An empty list
  // shows an empty line rather than a zero.
  count_->setText(lines > 0 ? Text("NVLS001 ;" + std::to_string(lines)) : QString());
}

void TResultListActions::ShowFound() {
  const int lines = list_->Count();
  // Unlike UpdateCount, an empty result is stated ("NVLS002") instead of left blank.
  const NVString request = lines > 0 ? "NVLS001 ;" + std::to_string(lines) : NVString("NVLS002");
  if (count_ != nullptr) count_->setText(Text(request));
  if (TFactoringFrm* window = Window()) window->ShowMainStatus(request);
}

QMenu* TResultListActions::NewMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("mnResultList"));
  // The shortcut is only shown in the menu; the key itself is handled by eventFilter.
  QAction* copy = menu->addAction(Text("NVLS010"), this, [this] { Copy(); });
  copy->setObjectName(QStringLiteral("acCopy"));
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(list_->selectionModel() != nullptr && list_->selectionModel()->hasSelection());
  menu->addSeparator();
  QAction* exportTo = menu->addAction(Text("NVLS011"), this, [this] { Export(); });
  exportTo->setObjectName(QStringLiteral("acExport"));
  QAction* print = menu->addAction(Text("NVLS012"), this, [this] { Print(); });
  print->setObjectName(QStringLiteral("acPrint"));
  QAction* pdf = menu->addAction(Text("NVLS013"), this, [this] { PrintToPdf(); });
  pdf->setObjectName(QStringLiteral("acPrintPdf"));
  // Export and both prints need at least one line; copy needs a selection.
  for (QAction* action : {exportTo, print, pdf}) action->setEnabled(HasLines());
  return menu;
}

bool TResultListActions::eventFilter(QObject* watched, QEvent* event) {
  // The key press is consumed even when nothing is selected, so the view's own copy handling never
  // runs.
  if (watched != list_ || event->type() != QEvent::KeyPress) return false;
  if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
  Copy();
  return true;
}

QString TResultListActions::SelectedText() const {
  const QAbstractItemModel* model = list_->model();
  QList<int> rows;
  if (list_->selectionModel() != nullptr)
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  QString text;
  for (int row : rows) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column) {
      if (list_->isColumnHidden(column)) continue;
      // Tabs inside a cell become spaces so that the tab separators keep the columns apart.
      cells << model->index(row, column).data(Qt::DisplayRole).toString().replace(QLatin1Char('\t'), QLatin1Char(' '));
    }
    // Every line, the last included, ends in '\n'; Copy relies on that to count lines.
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

int TResultListActions::Copy() {
  const QString text = SelectedText();
  if (text.isEmpty()) return 0;
  QGuiApplication::clipboard()->setText(text);
  // The line count is the number of '\n' characters, e.g. three selected lines give "NVLS003 ;3".
  const int lines = static_cast<int>(text.count(QLatin1Char('\n')));
  if (TFactoringFrm* window = Window()) window->ShowMainStatus("NVLS003 ;" + std::to_string(lines));
  return lines;
}

bool TResultListActions::HasLines() const { return list_->Count() > 0; }

// One record per model row in the model's row order.
NVPropertyVector TResultListActions::Records() const {
  NVPropertyVector records;
  records.reserve(static_cast<size_t>(list_->Count()));
  for (int row = 0; row < list_->Count(); ++row) records.push_back(list_->Model()->Record(row));
  return records;
}

// Hidden columns are left out, as in the printed table. Example: "CONNUM|保理业务编号,C_IVCAMT|发票金额".
NVString TResultListActions::FieldMappings() const {
  const NVStringVector& fields = list_->Model()->Columns();
  NVString mappings;
  for (size_t column = 0; column < fields.size(); ++column) {
    if (list_->isColumnHidden(static_cast<int>(column))) continue;
    const QString heading = list_->model()->headerData(static_cast<int>(column), Qt::Horizontal).toString();
    if (!mappings.empty()) mappings += ",";
    mappings += fields[column] + "|" + NVText::DataFromQt(MappingHeading(heading));
  }
  return mappings;
}

// The factoring window's caption wins over the top-level window's. Characters that file names
// forbid are removed before "_yyyyMMdd" and the extension are added.
NVString TResultListActions::SuggestedName(const char* extension) const {
  QString name = list_->window()->windowTitle();
  if (TFactoringFrm* window = Window()) name = window->windowTitle();
  name.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")));
  name = name.trimmed() + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
  return NVText::FromQt(name, NVText::kGbk) + extension;
}

bool TResultListActions::Export() {
  TFactoringFrm* window = Window();
  if (window == nullptr) return false;
  if (!HasLines()) {
    window->ShowMsg("NVLS005");
    return false;
  }
  // An empty path means the dialog was cancelled.
  NVString path = window->WindowServices().ChooseSaveFile(window->Services().ComposeText("NVLS011"), kExportFilter,
                                                          SuggestedName(".xlsx"));
  if (path.empty()) return false;
  // A name typed without an extension becomes an xlsx file.
  if (!HasExtension(path)) path += ".xlsx";
  const std::optional<TFileKind> kind = TFileTool::KindOfPath(path);
  // xls is read, never written: the list asks for a kind it writes, as for any other name.
  if (!kind || *kind == TFileKind::Xls) {
    window->ShowMsg("NVLS006 ;" + path);
    return false;
  }
  // The records are read before the call, so the count shown afterwards is the count that was
  // written. If the export throws, Guarded turns the failure into the result, and the status line
  // is not set.
  const NVPropertyVector records = Records();
  return Guarded(window, [&] {
    window->WindowServices().FileTool().Export(path, *kind, records, FieldMappings());
    window->ShowMainStatus("NVLS004 ;" + std::to_string(records.size()) + " ;" + path);
  });
}

// The window's data-bound controls that are visible and show a value, in the order findChildren
// returns them.
QStringList TResultListActions::Conditions() const {
  QStringList conditions;
  TFactoringFrm* window = Window();
  if (window == nullptr) return conditions;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    auto* bound = dynamic_cast<TNVDataBinding*>(control);
    if (bound == nullptr || !control->isVisibleTo(window)) continue;
    const QString value = ShownValue(control);
    if (value.isEmpty()) continue;
    const QString name = NVText::ToQt(bound->CtrlName());
    // A control without a name of its own (the name beside an account) belongs to the one before.
    if (name.isEmpty() && !conditions.isEmpty())
      conditions.back() += QLatin1Char(' ') + value;
    else if (!name.isEmpty())
      conditions << name + QStringLiteral(": ") + value;
  }
  return conditions;
}

// The meta charset and the UTF-8 bytes returned have to agree.
std::string TResultListActions::PrintPage() const {
  const QAbstractItemModel* model = list_->model();
  TFactoringFrm* window = Window();
  const QString caption = window != nullptr ? window->windowTitle() : list_->window()->windowTitle();
  QString page = QStringLiteral(
                     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
                     "<title>%1</title><style>body{font-size:8pt} h3{text-align:center} "
                     "table{border-collapse:collapse;width:100%} th,td{border:1px solid #808080;padding:2px 4px} "
                     "th{background:#e8e8e8}</style></head><body><h3>%1</h3>")
                     .arg(Escaped(caption));
  const QStringList conditions = Conditions();
  if (!conditions.isEmpty()) {
    QStringList cells;
    for (const QString& condition : conditions) cells << Escaped(condition);
    page += QStringLiteral("<p>") + cells.join(QStringLiteral("&nbsp;&nbsp;&nbsp; ")) + QStringLiteral("</p>");
  }
  page += QStringLiteral("<p>") + Escaped(Text("NVLS001 ;" + std::to_string(list_->Count()))) +
          QStringLiteral("</p><table><thead><tr>");
  QList<int> columns;
  for (int column = 0; column < model->columnCount(); ++column)
    if (!list_->isColumnHidden(column)) columns << column;
  for (int column : columns)
    page += QStringLiteral("<th>") + Escaped(model->headerData(column, Qt::Horizontal).toString()) +
            QStringLiteral("</th>");
  page += QStringLiteral("</tr></thead><tbody>");
  for (int row = 0; row < model->rowCount(); ++row) {
    page += QStringLiteral("<tr>");
    for (int column : columns) {
      const QModelIndex index = model->index(row, column);
      // Alignment comes from the model's TextAlignmentRole, so amounts printed right-aligned match
      // how the list shows them.
      const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
      const char* align = alignment & Qt::AlignRight     ? " align=\"right\""
                          : alignment & Qt::AlignHCenter ? " align=\"center\""
                                                         : "";
      // Amounts, dates and codes stay on one line; texts may wrap.
      const bool oneLine = align[0] != '\0' || !index.data().toString().contains(QLatin1Char(' '));
      page += QStringLiteral("<td%1%2>")
                  .arg(QLatin1String(align), oneLine ? QStringLiteral(" style=\"white-space:nowrap\"") : QString()) +
              Escaped(index.data().toString()) + QStringLiteral("</td>");
    }
    page += QStringLiteral("</tr>");
  }
  page += QStringLiteral("</tbody></table></body></html>");
  return page.toUtf8().toStdString();
}

// An empty pdfPath prints on paper; any other value names the PDF file.
bool TResultListActions::PrintInto(const std::string& pdfPath) {
  TFactoringFrm* window = Window();
  if (window == nullptr) return false;
  if (!HasLines()) {
    window->ShowMsg("NVLS005");
    return false;
  }
  // Stays false when Guarded catches an exception from writing or printing.
  bool printed = false;
  Guarded(window, [&] {
    std::unique_ptr<THtmlPageService> pages = window->WindowServices().PageService();
    // The page is written to a file first; SetPrintPageTexts runs before either printing call.
    const std::string pagePath = pages->WritePage(PrintPage());
    pages->SetPrintPageTexts();
    if (pdfPath.empty())
      printed = pages->Printer().PrintPage(pagePath, true);
    else {
      pages->Printer().PrintPageToPdf(pagePath, pdfPath);
      window->ShowMainStatus("NVLS007 ;" + pdfPath);
      printed = true;
    }
  });
  return printed;
}

// The empty path selects paper.
bool TResultListActions::Print() { return PrintInto(std::string()); }

// The checks come before the dialog, so an empty list never asks for a file.
bool TResultListActions::PrintToPdf() {
  TFactoringFrm* window = Window();
  if (window == nullptr) return false;
  if (!HasLines()) {
    window->ShowMsg("NVLS005");
    return false;
  }
  NVString path = window->WindowServices().ChooseSaveFile(window->Services().ComposeText("NVLS013"), kPdfFilter,
                                                          SuggestedName(".pdf"));
  if (path.empty()) return false;
  // As in Export, a name without an extension gets the one its filter implies.
  if (!HasExtension(path)) path += ".pdf";
  return PrintInto(path);
}

}  // namespace factoring
