#pragma once
// TNVLabeledEdit: a TNVEdit with its own caption label; the label is the edit's buddy and is
// laid out by whoever places the edit (EditLabel()).
#include <QLabel>

#include "nvcomponents/tnvedit.h"

class NVCOMPONENTS_EXPORT TNVLabeledEdit : public TNVEdit {
  Q_OBJECT
 public:
  explicit TNVLabeledEdit(QWidget* parent = nullptr);
  QLabel* EditLabel() const { return label_; }

 private:
  QLabel* label_;
};
