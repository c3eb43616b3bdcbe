/*
 * Apply trims and lower-cases the property name, converts the content bytes from `charset` to a
 * QString, and hands it to one setter per property. Each setter tries the control kinds it knows
 * in a fixed order and returns false when none matches. Apply passes that result back, and also
 * returns false for an unknown property name or a null control.
 */
#include "shell/framework/formtranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvlabelededit.h"
#include "nvcomponents/tnvlistview.h"

namespace {

// Splits item and column texts. CRLF becomes LF first, and one trailing empty piece is dropped, so
// "a\r\nb\r\n" gives two lines, not three, and an empty text gives no lines at all.
QStringList Lines(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QStringList lines = t.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool SetCaption(QObject* control, const QString& text) {
  if (auto* w = qobject_cast<QAbstractButton*>(control)) return w->setText(text), true;
  if (auto* w = qobject_cast<QLabel*>(control)) return w->setText(text), true;
  if (auto* w = qobject_cast<QGroupBox*>(control)) return w->setTitle(text), true;
  if (auto* w = qobject_cast<QAction*>(control)) return w->setText(text), true;
  // A tab page's title is held by the tab widget, which need not be the page's direct parent, so
  // the parents are walked up to the nearest QTabWidget. The result is false when there is no such
  // ancestor or the page is not one of its tabs.
  if (auto* page = qobject_cast<TNVTabSheet*>(control)) {
    for (QObject* p = page->parent(); p != nullptr; p = p->parent()) {
      auto* tabs = qobject_cast<QTabWidget*>(p);
      if (tabs == nullptr) continue;
      int index = tabs->indexOf(page);
      if (index < 0) return false;
      tabs->setTabText(index, text);
      return true;
    }
    return false;
  }
  // Any other top-level widget takes the caption as its window title; a child widget of none of
  // the kinds above is left unchanged.
  auto* widget = qobject_cast<QWidget*>(control);
  if (widget != nullptr && widget->isWindow()) return widget->setWindowTitle(text), true;
  return false;
}

bool SetText(QObject* control, const QString& text) {
  if (auto* w = qobject_cast<QLineEdit*>(control)) return w->setText(text), true;
  if (auto* w = qobject_cast<QLabel*>(control)) return w->setText(text), true;
  auto* combo = qobject_cast<QComboBox*>(control);
  // A combo that is not editable has no free text, so it falls through to false.
  if (combo != nullptr && combo->isEditable()) return combo->setEditText(text), true;
  return false;
}

bool SetItems(QObject* control, const QString& text) {
  auto* combo = qobject_cast<QComboBox*>(control);
  if (combo == nullptr) return false;
  QStringList items = Lines(text);
  // A keyed box keeps its keys: only the shown texts change, line by line.
  if (qobject_cast<TNVComboBoxEx*>(control) != nullptr && combo->count() == items.size()) {
    for (int i = 0; i < items.size(); ++i) combo->setItemText(i, items[i]);
    return true;
  }
  // The old selection index is kept only while it is still in range. With index 4 selected and
  // three new items, the check 4 < 3 fails and the box ends with no selection; an index of -1
  // stays -1.
  int current = combo->currentIndex();
  combo->clear();
  combo->addItems(items);
  combo->setCurrentIndex(current < combo->count() ? current : -1);
  return true;
}

bool SetColumns(QObject* control, const QString& text) {
  auto* list = qobject_cast<TNVListView*>(control);
  if (list == nullptr) return false;
  list->SetColumnCaptions(Lines(text));
  return true;
}

bool SetEditLabel(QObject* control, const QString& text) {
  auto* edit = qobject_cast<TNVLabeledEdit*>(control);
  if (edit == nullptr) return false;
  edit->EditLabel()->setText(text);
  return true;
}

bool SetHint(QObject* control, const QString& text) {
  if (auto* w = qobject_cast<QWidget*>(control)) return w->setToolTip(text), true;
  if (auto* a = qobject_cast<QAction*>(control)) return a->setToolTip(text), true;
  return false;
}

}  // namespace

bool TFormTranslator::Apply(QObject* control, std::string_view property, std::string_view content, int charset) {
  if (control == nullptr) return false;
  // Property names are read as Latin-1, then trimmed and lower-cased, so " Caption" and
  // "EditLabel.Caption" both match.
  QString name = QString::fromLatin1(property.data(), static_cast<qsizetype>(property.size())).trimmed().toLower();
  QString text = NVText::ToQt(content, charset);
  if (name == QLatin1String("caption") || name == QLatin1String("title")) return SetCaption(control, text);
  if (name == QLatin1String("hint")) return SetHint(control, text);
  if (name == QLatin1String("text")) return SetText(control, text);
  if (name == QLatin1String("items")) return SetItems(control, text);
  if (name == QLatin1String("columns")) return SetColumns(control, text);
  if (name == QLatin1String("editlabel.caption")) return SetEditLabel(control, text);
  return false;
}
