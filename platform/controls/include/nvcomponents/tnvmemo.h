#pragma once
// TNVMemo: a multi-line data-bound text. Lines travel joined by CR LF; Enter inserts a line
// break (the window framework leaves Enter to it).
#include <QPlainTextEdit>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvdatabinding.h"

class NVCOMPONENTS_EXPORT TNVMemo : public QPlainTextEdit, public TNVDataBinding {
  Q_OBJECT
 public:
  explicit TNVMemo(QWidget* parent = nullptr);

  NVString Value() const override;
  void SetValue(const NVString& value) override;
  QWidget* Widget() override { return this; }

 private:
  NVShownData shown_;
};
