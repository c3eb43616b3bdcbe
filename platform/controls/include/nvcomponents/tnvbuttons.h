#pragma once
// Buttons: TNVButton (push button), TNVBitBtn (push button with a glyph), TNVSpeedButton (flat
// tool button) and TNVImageButton (an image with a text). None of them is a dialog's default
// button: Enter presses the button that has the focus, nothing else.
#include <QPushButton>
#include <QToolButton>

#include "formats/nvstring.h"
#include "nvcomponents/nvcomponentsexport.h"

class NVCOMPONENTS_EXPORT TNVButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TNVButton(QWidget* parent = nullptr);
};

class NVCOMPONENTS_EXPORT TNVBitBtn : public QPushButton {
  Q_OBJECT
 public:
  explicit TNVBitBtn(QWidget* parent = nullptr);
};

class NVCOMPONENTS_EXPORT TNVSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TNVSpeedButton(QWidget* parent = nullptr);
};

class NVCOMPONENTS_EXPORT TNVImageButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TNVImageButton(QWidget* parent = nullptr);
  void SetText(const NVString& text);
};

// True for the push buttons whose height the window framework scales (TNVButton, TNVBitBtn,
// TNVSpeedButton).
NVCOMPONENTS_EXPORT bool NVIsPushButton(const QObject* object);
