/*
 * Thin Qt widget subclasses for the platform's forms. Their constructors set look and focus
 * defaults, and text passes between NVString bytes and QString through NVText. The date picker
 * exchanges dates as eight-digit yyyyMMdd text, the form the field rules' Date check accepts.
 */
#include <QDate>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcheckbox.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvradiobutton.h"

// Starts at today's date, so Value returns a date even before any Set.
TNVDateTimePicker::TNVDateTimePicker(QWidget* parent) : QDateEdit(QDate::currentDate(), parent) {
  setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  setCalendarPopup(true);
}

bool TNVDateTimePicker::Set(const NVString& text) {
  QString t = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  // Text of eight characters is read as yyyyMMdd, anything else as yyyy-MM-dd. Text that parses to
  // no valid date returns false and leaves the shown date unchanged.
  QDate d = QDate::fromString(t, t.size() == 8 ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) return false;
  setDate(d);
  return true;
}

void TNVDateTimePicker::focusInEvent(QFocusEvent* event) {
  QDateEdit::focusInEvent(event);
  // Selects the year once focus arrives, so typed digits replace the year first.
  setSelectedSection(QDateTimeEdit::YearSection);
}

// Always eight digits, the same form Set accepts.
NVString TNVDateTimePicker::Value() const { return date().toString(QStringLiteral("yyyyMMdd")).toStdString(); }

TNVCheckBox::TNVCheckBox(QWidget* parent) : QCheckBox(parent) {}

void TNVCheckBox::SetValues(const NVString& checkedValue, const NVString& uncheckedValue) {
  checked_ = checkedValue;
  unchecked_ = uncheckedValue;
}

TNVRadioButton::TNVRadioButton(QWidget* parent) : QRadioButton(parent) {}

void TNVRadioButton::SetValues(const NVString& checkedValue, const NVString& uncheckedValue) {
  checked_ = checkedValue;
  unchecked_ = uncheckedValue;
}

TNVLabel::TNVLabel(QWidget* parent) : QLabel(parent) {}

// Bytes pass through NVText in both directions, so undecodable bytes shown as escape characters
// come back unchanged from Get.
void TNVLabel::Set(const NVString& text) { setText(NVText::ToQt(text)); }

NVString TNVLabel::Get() const { return NVText::FromQt(text()); }

TNVTipLabel::TNVTipLabel(QWidget* parent) : QLabel(parent) {
  setWordWrap(true);
  setStyleSheet(QStringLiteral("color: #a00000;"));
}

void TNVTipLabel::SetTipMsg(const NVString& text) { setText(NVText::ToQt(text)); }

NVString TNVTipLabel::TipMsg() const { return NVText::FromQt(text()); }

// With autoDefault off, focusing this button in a dialog does not make it the button Enter
// presses.
TNVButton::TNVButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

TNVBitBtn::TNVBitBtn(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

// StrongFocus lets this tool button take focus by Tab as well as by click.
TNVSpeedButton::TNVSpeedButton(QWidget* parent) : QToolButton(parent) {
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setFocusPolicy(Qt::StrongFocus);
}

TNVImageButton::TNVImageButton(QWidget* parent) : QToolButton(parent) {
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setAutoRaise(true);
}

void TNVImageButton::SetText(const NVString& text) { setText(NVText::ToQt(text)); }

// Counts only the three push-style classes; TNVImageButton is not included.
bool NVIsPushButton(const QObject* object) {
  return qobject_cast<const TNVButton*>(object) != nullptr || qobject_cast<const TNVBitBtn*>(object) != nullptr ||
         qobject_cast<const TNVSpeedButton*>(object) != nullptr;
}

TNVScrollBox::TNVScrollBox(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
}

void TNVScrollBox::wheelEvent(QWheelEvent* event) {
  // A purely horizontal wheel event has a y delta of 0 and gets the default handling.
  int delta = event->angleDelta().y();
  if (delta == 0) {
    QScrollArea::wheelEvent(event);
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  // Each vertical event scrolls by one fixed wheelStep_ in the wheel's direction, however large
  // the delta is.
  bar->setValue(bar->value() + (delta > 0 ? -wheelStep_ : wheelStep_));
  event->accept();
}

TNVGroupBox::TNVGroupBox(QWidget* parent) : QGroupBox(parent) {}

TNVPanel::TNVPanel(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

TNVTabSheet::TNVTabSheet(QWidget* parent) : QWidget(parent) {}

TNVPageControl::TNVPageControl(QWidget* parent) : QTabWidget(parent) {}

TNVTabSheet* TNVPageControl::AddPage(const QString& name, const QString& caption) {
  // The page is parented to the control, and its objectName carries the given name so it can be
  // found by that name.
  auto* page = new TNVTabSheet(this);
  page->setObjectName(name);
  addTab(page, caption);
  return page;
}
