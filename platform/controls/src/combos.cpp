/*
 * Combo boxes that give back the exact record bytes they were filled with. Each item stores its
 * bytes under kBytesRole beside its shown text; TNVComboBox reads them back while the shown text
 * is still the item's own. TNVComboBoxEx also stores a key per item in the default user data role,
 * so it can select and read by key, and yieldKey_ decides whether its bound value is that key or
 * the bytes.
 */
#include <QLineEdit>
#include <algorithm>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvcombobox.h"
#include "nvcomponents/tnvcomboboxex.h"

namespace {

// Every item keeps the bytes it was given, so that reading the box gives them back unchanged.
constexpr int kBytesRole = Qt::UserRole + 1;

QByteArray Bytes(const NVString& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TNVComboBox::TNVComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(20);
}

NVString TNVComboBox::GetAnsiString() const {
  const int index = currentIndex();
  const QString shown = currentText();
  // In an editable box the user may have typed a different text; then the screen text is converted
  // instead of the stored bytes.
  if (index >= 0 && itemText(index) == shown) {
    QVariant bytes = itemData(index, kBytesRole);
    if (bytes.isValid()) return bytes.toByteArray().toStdString();
  }
  return NVText::DataFromQt(shown);
}

void TNVComboBox::SetAnsiString(const NVString& text) {
  // The exact bytes are looked for first, then an item showing the same converted text; with
  // neither, index stays -1 and no item is current.
  int index = findData(Bytes(text), kBytesRole, Qt::MatchExactly);
  QString shown = index >= 0 ? itemText(index) : NVText::DataToQt(text);
  if (index < 0) index = findText(shown, Qt::MatchExactly);
  // An editable box shows the text itself, so a value not in the list still appears.
  if (isEditable()) {
    setCurrentIndex(index);
    setEditText(shown);
    return;
  }
  setCurrentIndex(index);
}

void TNVComboBox::AddItem(const NVString& text) { InsertItem(count(), text, NVText::DataToQt(text)); }

void TNVComboBox::InsertItem(int index, const NVString& bytes, const QString& shown, const QVariant& key) {
  // The key goes in Qt::UserRole, the role FindKeyIndex and KeyAt read.
  insertItem(index, shown, key);
  setItemData(index, Bytes(bytes), kBytesRole);
}

void TNVComboBox::AddItems(const NVStringVector& texts) {
  for (const NVString& t : texts) AddItem(t);
}

TNVComboBoxEx::TNVComboBoxEx(QWidget* parent) : TNVComboBox(parent) {}

void TNVComboBoxEx::Clear() { clear(); }

void TNVComboBoxEx::Append(const NVString& key, const NVString& text) {
  InsertItem(count(), text, NVText::DataToQt(text), Bytes(key));
}

void TNVComboBoxEx::InsertText(int index, const NVString& key, const NVString& text) {
  // Signals are blocked so the shift of the current index caused by the insertion is not reported.
  QSignalBlocker block(this);
  const int current = currentIndex();
  // Out-of-range indexes are clamped: -1 inserts at the front, anything past the end appends.
  index = std::clamp(index, 0, count());
  InsertItem(index, text, NVText::ToQt(text), Bytes(key));
  // The same item stays current. Example: current 2, inserted at 1, current becomes 3; inserted at
  // 5, it stays 2. No current item stays none.
  setCurrentIndex(current < 0 ? -1 : current + (index <= current ? 1 : 0));
}

void TNVComboBoxEx::Init(const NVPropertyVector& rows, const NVString& field) { InitEx(rows, field, field); }

void TNVComboBoxEx::InitEx(const NVPropertyVector& rows, const NVString& keyField, const NVString& textField) {
  QSignalBlocker block(this);
  Clear();
  for (const NVProperty& row : rows) Append(FieldOf(row, keyField), FieldOf(row, textField));
  // Refilling reports no change and ends with no item current.
  setCurrentIndex(-1);
}

void TNVComboBoxEx::Init(const NVProperty& codeTable, bool withBlank) {
  QSignalBlocker block(this);
  Clear();
  if (withBlank) Append({}, {});
  // Each code shows as "code-text": code "01" with text "Cash" shows "01-Cash". withBlank puts an
  // empty key and text first.
  for (const auto& [code, text] : codeTable) Append(code, code + "-" + text);
  setCurrentIndex(-1);
}

void TNVComboBoxEx::IndexFirst() { setCurrentIndex(count() > 0 ? 0 : -1); }

bool TNVComboBoxEx::IndexStr(const NVString& key, bool clearIfMissing) {
  int index = FindKeyIndex(key);
  // A missing key keeps the current item unless clearIfMissing, which then selects none.
  if (index >= 0 || clearIfMissing) setCurrentIndex(index);
  return index >= 0;
}

int TNVComboBoxEx::FindKeyIndex(const NVString& key) const {
  QByteArray wanted(key.data(), static_cast<qsizetype>(key.size()));
  // With repeated keys the first matching item wins.
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toByteArray() == wanted) return i;
  return -1;
}

NVString TNVComboBoxEx::KeyAt(int index) const {
  // -1 or an out-of-range index reads as an empty key.
  if (index < 0 || index >= count()) return {};
  return itemData(index).toByteArray().toStdString();
}

NVString TNVComboBoxEx::GetKey() const { return KeyAt(currentIndex()); }

NVString TNVComboBoxEx::Value() const { return yieldKey_ ? GetKey() : GetAnsiString(); }

void TNVComboBoxEx::SetValue(const NVString& value) {
  if (!yieldKey_) {
    SetAnsiString(value);
    return;
  }
  // In key mode a value matching no item clears the selection.
  IndexStr(value, true);
}
