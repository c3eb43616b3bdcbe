#include <QLineEdit>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvcombobox.h"
#include "nvcomponents/tnvcomboboxex.h"

namespace {

}  // namespace

TNVComboBox::TNVComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(20);
}

NVString TNVComboBox::GetAnsiString() const { return NVText::FromQt(currentText()); }

void TNVComboBox::SetAnsiString(const NVString& text) {
  QString shown = NVText::ToQt(text);
  int index = findText(shown, Qt::MatchExactly);
  if (isEditable()) {
    setCurrentIndex(index);
    setEditText(shown);
    return;
  }
  setCurrentIndex(index);
}

void TNVComboBox::AddItem(const NVString& text) { addItem(NVText::ToQt(text)); }

void TNVComboBox::AddItems(const NVStringVector& texts) {
  for (const NVString& t : texts) AddItem(t);
}

TNVComboBoxEx::TNVComboBoxEx(QWidget* parent) : TNVComboBox(parent) {}

void TNVComboBoxEx::Clear() { clear(); }

void TNVComboBoxEx::Append(const NVString& key, const NVString& text) {
  addItem(NVText::ToQt(text), QByteArray(key.data(), static_cast<qsizetype>(key.size())));
}

void TNVComboBoxEx::Init(const NVPropertyVector& rows, const NVString& field) { InitEx(rows, field, field); }

void TNVComboBoxEx::InitEx(const NVPropertyVector& rows, const NVString& keyField, const NVString& textField) {
  QSignalBlocker block(this);
  Clear();
  for (const NVProperty& row : rows) Append(FieldOf(row, keyField), FieldOf(row, textField));
  setCurrentIndex(-1);
}

void TNVComboBoxEx::Init(const NVProperty& codeTable, bool withBlank) {
  QSignalBlocker block(this);
  Clear();
  if (withBlank) Append({}, {});
  for (const auto& [code, text] : codeTable) Append(code, code + "-" + text);
  setCurrentIndex(-1);
}

void TNVComboBoxEx::IndexFirst() { setCurrentIndex(count() > 0 ? 0 : -1); }

bool TNVComboBoxEx::IndexStr(const NVString& key, bool clearIfMissing) {
  int index = FindKeyIndex(key);
  if (index >= 0 || clearIfMissing) setCurrentIndex(index);
  return index >= 0;
}

int TNVComboBoxEx::FindKeyIndex(const NVString& key) const {
  QByteArray wanted(key.data(), static_cast<qsizetype>(key.size()));
  for (int i = 0; i < count(); ++i)
    if (itemData(i).toByteArray() == wanted) return i;
  return -1;
}

NVString TNVComboBoxEx::KeyAt(int index) const {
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
  IndexStr(value, true);
}
