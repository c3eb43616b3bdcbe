#pragma once
// TNVComboBox: a data-bound combo box. List-only by default (SetEditable(true) lets the user
// type); its value is the shown text.
#include <QComboBox>

#include "formats/nvproperty.h"
#include "nvcomponents/tnvdatabinding.h"

class NVCOMPONENTS_EXPORT TNVComboBox : public QComboBox, public TNVDataBinding {
  Q_OBJECT
 public:
  explicit TNVComboBox(QWidget* parent = nullptr);

  // The shown text, in the current character set.
  NVString GetAnsiString() const;
  // Shows `text`: selects the item with that text, or (editable boxes) types it; a list-only
  // box without such an item selects nothing.
  void SetAnsiString(const NVString& text);
  // Appends items.
  void AddItem(const NVString& text);
  void AddItems(const NVStringVector& texts);

  NVString Value() const override { return GetAnsiString(); }
  void SetValue(const NVString& value) override { SetAnsiString(value); }
  QWidget* Widget() override { return this; }
};
