#pragma once
// TNVRadioButton: a radio button bound to a field; the record carries the checked or unchecked
// value ("1" and "0" unless set otherwise).
#include <QRadioButton>

#include "nvcomponents/tnvdatabinding.h"

class NVCOMPONENTS_EXPORT TNVRadioButton : public QRadioButton, public TNVDataBinding {
  Q_OBJECT
 public:
  explicit TNVRadioButton(QWidget* parent = nullptr);

  void SetValues(const NVString& checkedValue, const NVString& uncheckedValue);
  NVString Value() const override { return isChecked() ? checked_ : unchecked_; }
  void SetValue(const NVString& value) override { setChecked(value == checked_); }
  QWidget* Widget() override { return this; }

 private:
  NVString checked_ = "1";
  NVString unchecked_ = "0";
};
