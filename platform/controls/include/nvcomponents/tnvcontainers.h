#pragma once
// Containers: TNVScrollBox (a scrolling area; a wheel turn moves it by WheelStep pixels),
// TNVGroupBox (a titled group), TNVPanel (a plain panel), TNVPageControl and TNVTabSheet (pages).
#include <QFrame>
#include <QGroupBox>
#include <QScrollArea>
#include <QTabWidget>

#include "nvcomponents/nvcomponentsexport.h"

class NVCOMPONENTS_EXPORT TNVScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit TNVScrollBox(QWidget* parent = nullptr);
  void SetWheelStep(int pixels) { wheelStep_ = pixels; }
  int WheelStep() const { return wheelStep_; }

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  int wheelStep_ = 20;
};

class NVCOMPONENTS_EXPORT TNVGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit TNVGroupBox(QWidget* parent = nullptr);
};

class NVCOMPONENTS_EXPORT TNVPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TNVPanel(QWidget* parent = nullptr);
};

class NVCOMPONENTS_EXPORT TNVTabSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TNVTabSheet(QWidget* parent = nullptr);
};

class NVCOMPONENTS_EXPORT TNVPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TNVPageControl(QWidget* parent = nullptr);
  // Adds a page named `name` with the tab caption `caption`.
  TNVTabSheet* AddPage(const QString& name, const QString& caption);
};
