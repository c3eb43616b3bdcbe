/*
 * Sets, presses and reads Qt controls of a loaded window for scripted runs. Find locates a control
 * by object name or by button caption. Set dispatches on the control's Qt class to a setter that
 * checks the value as the control would, giving a reason text on refusal. Press clicks a button or
 * sends a mouse press and release. Text, AllTexts and ListLines read controls back as single
 * lines, while PagePath, FirstList and ListHtml pick what a window can print and render a list as
 * HTML.
 */
#include "controldriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <QUrl>
#include <QValidator>
#include <algorithm>
#include <set>

#include "gbk.h"

namespace controls {

namespace {

// Folds line breaks and tabs into spaces, so one control's text stays on one output line and
// tab-separated cells keep their columns. CR LF is replaced first so it becomes one space, not
// two.
QString OneLine(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

// A control without an object name is described by its Qt class, as in QLineEdit: is read-only.
QString Describe(const QWidget* control) {
  return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                         : control->objectName();
}

// Always returns false, so a setter can fill reason and return the result in one statement.
bool Refuse(QString& reason, const QWidget* control, const QString& why) {
  reason = Describe(control) + QStringLiteral(": ") + why;
  return false;
}

// The first widget of the list that is visible, else the first one.
QWidget* PreferVisible(const QList<QWidget*>& widgets) {
  // A visible widget wins over hidden ones of the same name; with none visible, the first one
  // found is used.
  for (QWidget* widget : widgets) {
    if (widget->isVisible()) return widget;
  }
  return widgets.isEmpty() ? nullptr : widgets.front();
}

bool SetEdit(QLineEdit* edit, const QString& value, QString& reason) {
  if (edit->isReadOnly()) return Refuse(reason, edit, QStringLiteral("is read-only"));
  // Qt gives every line edit a default maximum of 32767 characters, so the check applies to any
  // edit.
  if (value.size() > edit->maxLength()) {
    return Refuse(reason, edit, QStringLiteral("takes at most %1 characters").arg(edit->maxLength()));
  }
  // The validator checks a copy because validate may change text and position; Intermediate
  // passes, and only Invalid refuses.
  if (const QValidator* validator = edit->validator()) {
    QString text = value;
    int position = 0;
    if (validator->validate(text, position) == QValidator::Invalid) {
      return Refuse(reason, edit, QStringLiteral("does not accept \"%1\"").arg(value));
    }
  }
  edit->setText(value);
  // What the control does when the user leaves the field (formatting an amount, for one).
  emit edit->editingFinished();
  return true;
}

// Item data held as bytes is decoded as GBK; any other data is compared by its string form.
QString ItemKey(const QComboBox* combo, int index) {
  QVariant data = combo->itemData(index);
  if (data.typeId() == QMetaType::QByteArray) {
    QByteArray bytes = data.toByteArray();
    return gbk::ToQString(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
  return data.toString();
}

bool SetCombo(QComboBox* combo, const QString& value, QString& reason) {
  for (int index = 0; index < combo->count(); ++index) {
    QString text = combo->itemText(index);
    QVariant data = combo->itemData(index);
    // An entry matches by its data key, by the code before the first dash of its text, or by its
    // whole text. For example, the text 01-Savings is chosen by 01 or by 01-Savings, but not by
    // Savings.
    bool keyed = data.isValid() && ItemKey(combo, index) == value;
    bool coded = text.contains(QLatin1Char('-')) && text.section(QLatin1Char('-'), 0, 0) == value;
    if (keyed || coded || text == value) {
      // The first matching entry wins.
      combo->setCurrentIndex(index);
      return true;
    }
  }
  // With no match, an editable combo takes the value as free text, while a fixed one refuses.
  if (combo->isEditable()) {
    combo->setEditText(value);
    return true;
  }
  return Refuse(reason, combo, QStringLiteral("has no entry \"%1\"").arg(value));
}

// A page control: the page by number (0-based) or by its caption, with or without the marker.
bool SetPage(QTabWidget* pages, const QString& value, QString& reason) {
  // A value that parses as a number is always taken as a page index, so a page whose caption is a
  // number can only be chosen by its index.
  bool number = false;
  int index = value.toInt(&number);
  if (!number) {
    index = -1;
    // A page's caption may end in a count that changes ("待审批 (8)").
    static const QRegularExpression kCount(QStringLiteral("\\s*\\(\\d+\\)$"));
    for (int page = 0; page < pages->count(); ++page) {
      QString caption = PlainCaption(pages->tabText(page));
      // Captions are compared without accelerator markers, both whole and with a trailing
      // bracketed count removed. The loop does not stop, so the last matching page wins.
      if (caption == PlainCaption(value) || caption.remove(kCount) == PlainCaption(value)) index = page;
    }
  }
  // An out-of-range index, an unmatched caption and a disabled page all refuse with the same text.
  if (index < 0 || index >= pages->count() || !pages->isTabEnabled(index)) {
    return Refuse(reason, pages, QStringLiteral("has no page \"%1\"").arg(value));
  }
  pages->setCurrentIndex(index);
  return true;
}

bool SetChecked(QAbstractButton* button, const QString& value, QString& reason) {
  // Only the exact texts 1 and 0 are accepted; yes, true or an empty value refuse.
  if (value != QLatin1String("1") && value != QLatin1String("0")) {
    return Refuse(reason, button, QStringLiteral("takes 1 or 0, not \"%1\"").arg(value));
  }
  bool wanted = value == QLatin1String("1");
  // A button already in the wanted state is not clicked, so none of its signals fire.
  if (button->isChecked() == wanted) return true;
  // Clicking a checked exclusive radio button does not uncheck it, so asking it for 0 refuses.
  if (!wanted && qobject_cast<QRadioButton*>(button) != nullptr && button->autoExclusive()) {
    return Refuse(reason, button, QStringLiteral("is cleared by choosing another radio button"));
  }
  // click() emits clicked and toggled as a user's click would, so the button's handlers run.
  button->click();
  return true;
}

bool SetDate(QDateTimeEdit* edit, const QString& value, QString& reason) {
  // The dashed form is tried first, then eight digits without separators; either must also fall
  // within the control's date range.
  QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid()) date = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
  if (!date.isValid()) return Refuse(reason, edit, QStringLiteral("takes a date YYYY-MM-DD, not \"%1\"").arg(value));
  if (date < edit->minimumDate() || date > edit->maximumDate()) {
    return Refuse(reason, edit,
                  QStringLiteral("takes dates from %1 to %2")
                      .arg(edit->minimumDate().toString(Qt::ISODate), edit->maximumDate().toString(Qt::ISODate)));
  }
  edit->setDate(date);
  return true;
}

bool ColumnShown(const QAbstractItemView* view, int column) {
  // Views other than tables and trees show only their first column.
  if (const auto* table = qobject_cast<const QTableView*>(view)) return !table->isColumnHidden(column);
  if (const auto* tree = qobject_cast<const QTreeView*>(view)) return !tree->isColumnHidden(column);
  return column == 0;
}

std::vector<int> ShownColumns(const QAbstractItemView* view) {
  std::vector<int> columns;
  for (int column = 0; column < view->model()->columnCount(); ++column) {
    if (ColumnShown(view, column)) columns.push_back(column);
  }
  return columns;
}

// The rows `value` names: "all", "2", "0,1,2", or those whose first shown column reads it.
bool ListRows(QAbstractItemView* view, const QString& value, std::vector<int>& rows, QString& reason) {
  const QAbstractItemModel* model = view->model();
  int count = model->rowCount();
  if (value == QLatin1String("all")) {
    for (int row = 0; row < count; ++row) rows.push_back(row);
    if (rows.empty()) return Refuse(reason, view, QStringLiteral("has no rows"));
    return true;
  }
  // A comma-separated list of row numbers. A minus sign cannot match, so no row is negative, and
  // duplicates pass here and are merged later by SetList.
  static const QRegularExpression kNumbers(QStringLiteral("^\\d+(,\\d+)*$"));
  if (kNumbers.match(value).hasMatch()) {
    for (const QString& part : value.split(QLatin1Char(','))) {
      int row = part.toInt();
      // Each number is checked against the row count; asking for row 5 of a 3-row list refuses
      // with has no row 5 (it has 3).
      if (row >= count) return Refuse(reason, view, QStringLiteral("has no row %1 (it has %2)").arg(row).arg(count));
      rows.push_back(row);
    }
    return true;
  }
  // Any other text picks every row whose first shown column reads it exactly; a view with no shown
  // column uses column 0.
  std::vector<int> columns = ShownColumns(view);
  int first = columns.empty() ? 0 : columns.front();
  for (int row = 0; row < count; ++row) {
    if (model->index(row, first).data(Qt::DisplayRole).toString() == value) rows.push_back(row);
  }
  if (rows.empty()) return Refuse(reason, view, QStringLiteral("has no row that reads \"%1\"").arg(value));
  return true;
}

bool SetList(QAbstractItemView* view, const QString& value, QString& reason) {
  QAbstractItemModel* model = view->model();
  if (model == nullptr) return Refuse(reason, view, QStringLiteral("has no rows"));
  std::vector<int> rows;
  if (!ListRows(view, value, rows, reason)) return false;
  std::set<int> chosen(rows.begin(), rows.end());
  // Check boxes are detected from the first cell only. When it is checkable, every row's check
  // state is rewritten, so rows not named end up unchecked.
  bool checkable = model->rowCount() > 0 && (model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
  if (checkable) {
    for (int row = 0; row < model->rowCount(); ++row) {
      model->setData(model->index(row, 0), chosen.count(row) != 0 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
  }
  QAbstractItemView::SelectionMode mode = view->selectionMode();
  // A view without selection accepts the value only when the check states above carried it.
  if (mode == QAbstractItemView::NoSelection) {
    if (checkable) return true;
    return Refuse(reason, view, QStringLiteral("takes no selection"));
  }
  if (mode == QAbstractItemView::SingleSelection && chosen.size() > 1) {
    return Refuse(reason, view, QStringLiteral("takes one row only"));
  }
  QItemSelection selection;
  // Each chosen row is selected from column 0 through the last column.
  for (int row : chosen)
    selection.select(model->index(row, 0), model->index(row, std::max(0, model->columnCount() - 1)));
  // chosen is never empty here, since ListRows refuses when it finds no row; the lowest chosen row
  // becomes current and is scrolled into view.
  QModelIndex current = model->index(*chosen.begin(), 0);
  // NoUpdate moves the current index without touching the selection, which ClearAndSelect then
  // replaces as a whole.
  view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(current);
  return true;
}

QString LabelText(const QLabel* label) {
  // A label that shortens its text for its width still holds the whole of it.
  if (QVariant full = label->property("fullText"); full.isValid()) return full.toString();
  // A full text kept in the fullText property wins. After that, plain labels and labels whose text
  // does not look like markup are returned as they are, and HTML is reduced to plain text through
  // a QTextDocument.
  if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())) return label->text();
  QTextDocument document;
  document.setHtml(label->text());
  return document.toPlainText();
}

// An edit that is part of a combo box or a date field rather than an edit of its own.
bool InsideCompound(const QWidget* widget, const QWidget* scope) {
  // The walk stops at scope, so a combo box or spin box that encloses the whole scope does not
  // count.
  for (const QWidget* parent = widget->parentWidget(); parent != nullptr && parent != scope;
       parent = parent->parentWidget()) {
    if (qobject_cast<const QComboBox*>(parent) != nullptr || qobject_cast<const QAbstractSpinBox*>(parent) != nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Removes a bracketed accelerator such as (&O), then single ampersands, while a doubled && is
// swapped out first and restored as one literal ampersand. For example, Save && Quit(&Q) becomes
// Save & Quit.
QString PlainCaption(const QString& caption) {
  static const QRegularExpression kMarker(QStringLiteral("\\(&[^)]\\)"));
  QString plain = caption;
  plain.remove(kMarker);
  plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  plain.remove(QLatin1Char('&'));
  plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return plain.trimmed();
}

// Tries scope itself, then its descendants by object name, then buttons whose caption matches with
// markers removed. An empty name, or one that is only a marker, finds nothing.
QWidget* Find(QWidget* scope, const QString& name) {
  if (scope == nullptr || name.isEmpty()) return nullptr;
  if (scope->objectName() == name) return scope;
  if (QWidget* named = PreferVisible(scope->findChildren<QWidget*>(name))) return named;
  QString caption = PlainCaption(name);
  if (caption.isEmpty()) return nullptr;
  QList<QWidget*> buttons;
  for (QAbstractButton* button : scope->findChildren<QAbstractButton*>()) {
    if (PlainCaption(button->text()) == caption) buttons << button;
  }
  return PreferVisible(buttons);
}

bool Set(QWidget* control, const QString& value, QString& reason) {
  // A disabled control refuses any value before its type is looked at.
  if (!control->isEnabled()) return Refuse(reason, control, QStringLiteral("is disabled"));
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return SetEdit(edit, value, reason);
  if (auto* combo = qobject_cast<QComboBox*>(control)) return SetCombo(combo, value, reason);
  if (auto* date = qobject_cast<QDateTimeEdit*>(control)) return SetDate(date, value, reason);
  if (auto* view = qobject_cast<QAbstractItemView*>(control)) return SetList(view, value, reason);
  if (auto* pages = qobject_cast<QTabWidget*>(control)) return SetPage(pages, value, reason);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    if (memo->isReadOnly()) return Refuse(reason, control, QStringLiteral("is read-only"));
    memo->setPlainText(value);
    return true;
  }
  if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    if (rich->isReadOnly()) return Refuse(reason, control, QStringLiteral("is read-only"));
    rich->setPlainText(value);
    return true;
  }
  // Only checkable buttons take a value; other buttons must be pressed instead.
  if (auto* button = qobject_cast<QAbstractButton*>(control); button != nullptr && button->isCheckable()) {
    return SetChecked(button, value, reason);
  }
  // Anything else, a label for example, refuses and names its class.
  return Refuse(reason, control, QStringLiteral("takes no value (a %1)").arg(control->metaObject()->className()));
}

void Press(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->click();
    return;
  }
  // A control that is not a button gets a left press and release at its centre, sent synchronously
  // with local and global positions.
  QPointF centre(control->width() / 2.0, control->height() / 2.0);
  QPointF global = control->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(control, &press);
  QApplication::sendEvent(control, &release);
}

// Returns false for types it cannot read and leaves text unchanged.
bool Text(QWidget* control, QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    text = LabelText(label);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // What a password field holds is never printed.
    text = edit->echoMode() == QLineEdit::Normal ? edit->text() : QStringLiteral("(hidden)");
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    text = combo->currentText();
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
    text = spin->text();
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    text = memo->toPlainText();
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    text = rich->toPlainText();
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    // Checkable buttons read as 1 or 0, the same values Set accepts; other buttons read as their
    // caption without markers.
    text = button->isCheckable() ? QString(button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
                                 : PlainCaption(button->text());
  } else {
    return false;
  }
  text = OneLine(text);
  return true;
}

QStringList AllTexts(QWidget* scope) {
  // Gathers visible labels, line edits and plain text edits, leaving out edits inside a combo box
  // or spin box, with each widget's top-left position in scope.
  std::vector<std::pair<QPoint, QWidget*>> shown;
  for (QWidget* widget : scope->findChildren<QWidget*>()) {
    bool kind = qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QLineEdit*>(widget) != nullptr ||
                qobject_cast<QPlainTextEdit*>(widget) != nullptr;
    if (!kind || !widget->isVisibleTo(scope) || InsideCompound(widget, scope)) continue;
    shown.emplace_back(widget->mapTo(scope, QPoint(0, 0)), widget);
  }
  // Sorted top to bottom, then left to right; stable_sort keeps findChildren order for widgets at
  // the same point.
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
  });
  QStringList lines;
  for (const auto& [at, widget] : shown) {
    QString text;
    Text(widget, text);
    // An unnamed control with blank text is dropped, while a named one is listed even when empty.
    if (widget->objectName().isEmpty() && text.trimmed().isEmpty()) continue;
    lines << Describe(widget) + QStringLiteral(": ") + text;
  }
  return lines;
}

// Writes a header line of the shown columns' captions, then one line per row, with cells joined by
// tabs. Returns false when the control is not a view or has no model.
bool ListLines(QWidget* control, QStringList& lines) {
  auto* view = qobject_cast<QAbstractItemView*>(control);
  if (view == nullptr || view->model() == nullptr) return false;
  const QAbstractItemModel* model = view->model();
  std::vector<int> columns = ShownColumns(view);
  QStringList header;
  for (int column : columns) header << OneLine(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
  lines << header.join(QLatin1Char('\t'));
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column : columns) cells << OneLine(model->index(row, column).data(Qt::DisplayRole).toString());
    lines << cells.join(QLatin1Char('\t'));
  }
  return true;
}

QString PagePath(QWidget* scope) {
  // Only visible TNVBrowser widgets holding a document count. The first whose base URL names an
  // existing local file gives the path; otherwise the result is an empty string.
  for (QTextBrowser* browser : scope->findChildren<QTextBrowser*>()) {
    if (!browser->inherits("TNVBrowser") || !browser->isVisibleTo(scope) || browser->document()->isEmpty()) continue;
    // The page view reads its file with the file itself as the document's base.
    QUrl base = browser->document()->baseUrl();
    if (base.isLocalFile() && QFileInfo(base.toLocalFile()).isFile()) return base.toLocalFile();
  }
  return QString();
}

QWidget* FirstList(QWidget* scope) {
  for (QAbstractItemView* view : scope->findChildren<QAbstractItemView*>()) {
    // The first visible view in findChildren order that has a model with at least one column.
    if (view->isVisibleTo(scope) && view->model() != nullptr && view->model()->columnCount() > 0) return view;
  }
  return nullptr;
}

QString ListHtml(QWidget* list, const QString& caption) {
  QStringList lines;
  // The first line from ListLines becomes a row of th cells and the rest td cells, each text
  // HTML-escaped.
  if (!ListLines(list, lines)) return QString();
  QString html = QStringLiteral(
                     "<html><head><meta charset=\"gbk\"><title>%1</title></head><body><h3>%1</h3>"
                     "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">")
                     .arg(caption.toHtmlEscaped());
  for (int line = 0; line < lines.size(); ++line) {
    const char* cell = line == 0 ? "th" : "td";
    html += QStringLiteral("<tr>");
    for (const QString& text : lines[line].split(QLatin1Char('\t'))) {
      html += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(cell), text.toHtmlEscaped());
    }
    html += QStringLiteral("</tr>");
  }
  // The footer count is the number of lines minus the header, so it equals the model's row count.
  html += QStringLiteral("</table><p>共 %1 笔</p></body></html>").arg(lines.size() - 1);
  return html;
}

}  // namespace controls
