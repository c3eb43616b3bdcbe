#pragma once
// Display-only texts: TNVLabel (a caption) and TNVTipLabel (a highlighted hint line).
#include <QLabel>

#include "formats/nvstring.h"
#include "nvcomponents/nvcomponentsexport.h"

class NVCOMPONENTS_EXPORT TNVLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TNVLabel(QWidget* parent = nullptr);
  void Set(const NVString& text);
  NVString Get() const;
};

class NVCOMPONENTS_EXPORT TNVTipLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TNVTipLabel(QWidget* parent = nullptr);
  void SetTipMsg(const NVString& text);
  NVString TipMsg() const;
};
