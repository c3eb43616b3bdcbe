/*
 * Data-bound text editors that keep record syntax (" ;" and line-break tokens) out of what the
 * user enters. TNVEdit refuses such input through a validator; TNVMemo and TNVRichEdit clean their
 * text after each change and put the cursor back in place. Multi-line values are stored with CR LF
 * and shown with LF, each conversion passing through the control's NVShownData. Currency edits are
 * reformatted when a value is set, rules change or editing finishes.
 */
#include <algorithm>

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QValidator>

#include "nvcomponents/nvfieldrules.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabelededit.h"
#include "nvcomponents/tnvmemo.h"
#include "nvcomponents/tnvrichedit.h"

namespace {

// Record text (CR LF) to screen lines (LF) and back, through the value the control was given.
QString ShowLines(NVShownData& shown, const NVString& value) {
  // A stored "a\r\nb" shows as the two lines "a\nb".
  QString t = shown.Show(value);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t;
}

// Refuses a keystroke or a paste that would put " ;" or a line-break token into the text.
class RecordSyntaxValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // Invalid refuses the whole change, so a paste holding one bad piece is refused entirely.
    return NVHoldsRecordSyntax(input.toStdString()) ? Invalid : Acceptable;
  }
};

// The text without " ;" (its ';' goes) and without line-break tokens, and how many characters
// before `cursor` went.
QString WithoutRecordSyntax(QString text, int cursor, int& removedBeforeCursor) {
  removedBeforeCursor = 0;
  // Only characters before the cursor are counted; for a token straddling the cursor just its part
  // before it counts. Example: an 11-character token at 3 with the cursor at 8 counts 5.
  for (const QString& token : {QStringLiteral("<+Rx7Ytsc/>"), QStringLiteral("<+Nx7Ytsc/>")}) {
    // The search resumes at the same position, since removal shifts the following text there.
    for (int at = text.indexOf(token); at >= 0; at = text.indexOf(token, at)) {
      if (at < cursor) removedBeforeCursor += std::min<int>(token.size(), cursor - at);
      text.remove(at, token.size());
    }
  }
  for (int at = text.indexOf(QLatin1String(" ;")); at >= 0; at = text.indexOf(QLatin1String(" ;"), at)) {
    if (at + 1 < cursor) ++removedBeforeCursor;
    // Only the ';' goes: "a ;b" becomes "a b", and it counts when the ';' stood before the cursor.
    text.remove(at + 1, 1);
  }
  return text;
}

// Multi-line editors have no validator: what was typed or pasted is cleaned right after.
template <typename Editor>
void KeepFreeOfRecordSyntax(Editor* editor) {
  QObject::connect(editor, &Editor::textChanged, editor, [editor] {
    const QString text = editor->toPlainText();
    // Text free of record syntax returns at once; only the rest is rewritten.
    if (!NVHoldsRecordSyntax(text.toStdString())) return;
    QTextCursor cursor = editor->textCursor();
    int removed = 0;
    const QString clean = WithoutRecordSyntax(text, cursor.position(), removed);
    const int position = cursor.position() - removed;
    // Blocking signals keeps setPlainText from re-entering this handler.
    QSignalBlocker block(editor);
    editor->setPlainText(clean);
    cursor = editor->textCursor();
    // Example: cursor 10 with 4 characters removed before it lands at 6, the same place in the
    // kept text.
    cursor.setPosition(std::clamp(position, 0, static_cast<int>(clean.size())));
    editor->setTextCursor(cursor);
  });
}

NVString ReadLines(const NVShownData& shown, const QString& screen) {
  QString t = screen;
  // CR LF becomes LF first so it is not doubled, then every LF becomes CR LF: "a\r\nb\nc" reads
  // "a\r\nb\r\nc".
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return shown.Read(t);
}

}  // namespace

TNVEdit::TNVEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new RecordSyntaxValidator(this));
  // Amounts typed by the user are reformatted when editing finishes.
  connect(this, &QLineEdit::editingFinished, this, &TNVEdit::FormatAmount);
}

NVString TNVEdit::Value() const { return shown_.Read(text()); }

void TNVEdit::SetValue(const NVString& value) {
  setText(shown_.Show(value));
  FormatAmount();
}

void TNVEdit::RulesChanged() {
  if (rules_.type == NVTextType::Currency) setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FormatAmount();
}

void TNVEdit::FormatAmount() {
  if (rules_.type != NVTextType::Currency) return;
  NVString shown;
  // The text changes only when NVFormatCurrency succeeds; otherwise what was typed stays.
  if (NVFormatCurrency(Value(), shown)) setText(NVText::DataToQt(shown));
}

// The label belongs to the edit's parent, so the parent's layout places it.
TNVLabeledEdit::TNVLabeledEdit(QWidget* parent) : TNVEdit(parent), label_(new QLabel(parent)) {
  label_->setBuddy(this);
}

TNVMemo::TNVMemo(QWidget* parent) : QPlainTextEdit(parent) {
  // Tab moves focus instead of inserting a tab character.
  setTabChangesFocus(true);
  KeepFreeOfRecordSyntax(this);
}

NVString TNVMemo::Value() const { return ReadLines(shown_, toPlainText()); }

void TNVMemo::SetValue(const NVString& value) { setPlainText(ShowLines(shown_, value)); }

TNVRichEdit::TNVRichEdit(QWidget* parent) : QTextEdit(parent) {
  setTabChangesFocus(true);
  KeepFreeOfRecordSyntax(this);
}

NVString TNVRichEdit::Value() const { return ReadLines(shown_, toPlainText()); }

void TNVRichEdit::SetValue(const NVString& value) { setPlainText(ShowLines(shown_, value)); }
