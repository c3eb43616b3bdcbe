#pragma once
// TNVDateTimePicker: a date bound to a field; the record carries it as YYYYMMDD. Entering it
// selects the year, so typed digits fill the date from its start.
#include <QDateEdit>

#include "nvcomponents/tnvdatabinding.h"

class NVCOMPONENTS_EXPORT TNVDateTimePicker : public QDateEdit, public TNVDataBinding {
  Q_OBJECT
 public:
  explicit TNVDateTimePicker(QWidget* parent = nullptr);

  // Sets the date from YYYYMMDD (or YYYY-MM-DD); false and no change for any other text.
  bool Set(const NVString& text);
  // Sets the date from the control's field of `record`, when present and valid.
  void Set(const NVProperty& record) { TNVDataBinding::Set(record); }
  // Stores the date as YYYYMMDD under the control's field.
  void Get(NVProperty& record) const { TNVDataBinding::Get(record); }

  NVString Value() const override;
  void SetValue(const NVString& value) override { Set(value); }
  QWidget* Widget() override { return this; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
};
