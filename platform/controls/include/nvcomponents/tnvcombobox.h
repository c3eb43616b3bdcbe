#pragma once
// TNVComboBox: a data-bound combo box. List-only by default (SetEditable(true) lets the user
// type); its value is the shown text.
#include <QComboBox>
#include <QVariant>

#include "formats/nvproperty.h"
#include "nvcomponents/tnvdatabinding.h"

class NVCOMPONENTS_EXPORT TNVComboBox : public QComboBox, public TNVDataBinding {
  Q_OBJECT
 public:
  explicit TNVComboBox(QWidget* parent = nullptr);

  // The shown text: the bytes the chosen item was given, or what was typed as GBK bank text.
  NVString GetAnsiString() const;
  // Shows `text`: selects the item given that text, or (editable boxes) types it; a list-only
  // box without such an item selects nothing.
  void SetAnsiString(const NVString& text);
  // Appends items (GBK bank texts).
  void AddItem(const NVString& text);
  void AddItems(const NVStringVector& texts);

  NVString Value() const override { return GetAnsiString(); }
  void SetValue(const NVString& value) override { SetAnsiString(value); }
  QWidget* Widget() override { return this; }

 protected:
  // Inserts an item showing `shown` that reads back as `bytes`, keyed by `key`.
  void InsertItem(int index, const NVString& bytes, const QString& shown, const QVariant& key = {});
};
