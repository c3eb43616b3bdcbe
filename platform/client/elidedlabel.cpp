/*
 * Keeps the whole text apart from what is shown: each new text and each resize re-elides full_ to
 * the current content width. The size hints ask for the whole text's width but let layouts shrink
 * the label to the width of two ellipses.
 */
#include "elidedlabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  // Plain text, so the text is measured and shown as given; the Ignored horizontal policy lets
  // layouts squeeze it, and Elide absorbs the loss.
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::SetFullText(const QString& text) {
  full_ = text;
  setToolTip(text);
  Elide();
  updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
  QFontMetrics metrics(font());
  return QSize(metrics.horizontalAdvance(QStringLiteral("……")), QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const {
  QFontMetrics metrics(font());
  int margins = contentsMargins().left() + contentsMargins().right();
  return QSize(metrics.horizontalAdvance(full_) + margins + 2, QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void ElidedLabel::Elide() {
  QFontMetrics metrics(font());
  setText(metrics.elidedText(full_, Qt::ElideRight, contentsRect().width()));
}
