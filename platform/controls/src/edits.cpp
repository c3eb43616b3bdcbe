#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabelededit.h"
#include "nvcomponents/tnvmemo.h"
#include "nvcomponents/tnvrichedit.h"

namespace {

// Screen lines (LF) to record text (CR LF) and back.
NVString ToCrLf(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return NVText::FromQt(t);
}

QString FromCrLf(const NVString& value) {
  QString t = NVText::ToQt(value);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t;
}

}  // namespace

TNVEdit::TNVEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::editingFinished, this, &TNVEdit::FormatAmount);
}

NVString TNVEdit::Value() const { return NVText::FromQt(text()); }

void TNVEdit::SetValue(const NVString& value) {
  setText(NVText::ToQt(value));
  FormatAmount();
}

void TNVEdit::RulesChanged() {
  if (rules_.type == NVTextType::Currency) setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FormatAmount();
}

void TNVEdit::FormatAmount() {
  if (rules_.type != NVTextType::Currency) return;
  NVString shown;
  if (NVFormatCurrency(Value(), shown)) setText(NVText::ToQt(shown));
}

TNVLabeledEdit::TNVLabeledEdit(QWidget* parent) : TNVEdit(parent), label_(new QLabel(parent)) {
  label_->setBuddy(this);
}

TNVMemo::TNVMemo(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

NVString TNVMemo::Value() const { return ToCrLf(toPlainText()); }

void TNVMemo::SetValue(const NVString& value) { setPlainText(FromCrLf(value)); }

TNVRichEdit::TNVRichEdit(QWidget* parent) : QTextEdit(parent) { setTabChangesFocus(true); }

NVString TNVRichEdit::Value() const { return ToCrLf(toPlainText()); }

void TNVRichEdit::SetValue(const NVString& value) { setPlainText(FromCrLf(value)); }
