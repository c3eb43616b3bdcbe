#pragma once
// TNVEdit: a single-line data-bound edit. A currency edit is right-aligned, shows its amount
// with grouping and two decimals (reformatted when editing ends) and yields the text as shown.
#include <QLineEdit>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvdatabinding.h"

class NVCOMPONENTS_EXPORT TNVEdit : public QLineEdit, public TNVDataBinding {
  Q_OBJECT
 public:
  explicit TNVEdit(QWidget* parent = nullptr);

  NVString Value() const override;
  void SetValue(const NVString& value) override;
  QWidget* Widget() override { return this; }

  // The value as the record carries it (GBK bank text).
  NVString GetAnsiString() const { return Value(); }
  void SetAnsiString(const NVString& text) { SetValue(text); }

 protected:
  void RulesChanged() override;

 private:
  void FormatAmount();

  NVShownData shown_;
};
