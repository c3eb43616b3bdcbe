#pragma once
// A one-line label that shortens a text too long for its width with "…" instead of cutting it,
// and shows the whole text as its tool tip. The status line and the side panels use it, so
// nothing is lost at 1024 x 700.
#include <QLabel>

class ElidedLabel : public QLabel {
  Q_OBJECT
  // The whole text, whatever the width shows (scripted runs print it).
  Q_PROPERTY(QString fullText READ FullText)
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void SetFullText(const QString& text);
  const QString& FullText() const { return full_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();

  QString full_;
};
