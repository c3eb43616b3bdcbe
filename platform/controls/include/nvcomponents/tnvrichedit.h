#pragma once
// TNVRichEdit: a rich-text view/edit bound to a field by its plain text (lines joined by CR LF).
#include <QTextEdit>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvdatabinding.h"

class NVCOMPONENTS_EXPORT TNVRichEdit : public QTextEdit, public TNVDataBinding {
  Q_OBJECT
 public:
  explicit TNVRichEdit(QWidget* parent = nullptr);

  NVString Value() const override;
  void SetValue(const NVString& value) override;
  QWidget* Widget() override { return this; }

 private:
  NVShownData shown_;
};
