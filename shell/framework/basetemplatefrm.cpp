/*
 * Implements the shared window base: lazy creation, showing, key handling, closing and saving
 * geometry, all through the TFormServices pointer chosen at construction. Creation runs once, on
 * the first polish or non-spontaneous show. It applies the control texts, reports the collected
 * failures and restores the saved geometry; the destructor saves the same fields, so both sides
 * use one format. An application-wide event filter passes the focused widget's key presses to
 * HandleKey before the controls see them. Closing takes one of two paths: embedded windows notify
 * a callback or the host, and standalone windows end their own modal loop.
 */
#include "shell/framework/basetemplatefrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <set>

#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvdatabinding.h"
#include "nvplatform/hostmsg.h"
#include "shell/core/hostservices.h"
#include "shell/core/textcatalogue.h"
#include "shell/framework/formlayout.h"
#include "shell/framework/formrecord.h"
#include "shell/framework/formtranslator.h"

namespace {

constexpr const char* kModuleName = "Kestrine";
constexpr int kDesignWidth = 336;
constexpr int kDesignHeight = 211;
constexpr int kButtonHeight = 20;

bool IsMultiLine(const QWidget* w) {
  return qobject_cast<const QPlainTextEdit*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr;
}

// The window's own row names it by class name ("TLimitApplyFrm") or by form name ("LimitApplyFrm").
bool IsWindowItself(const QString& control, const QString& className) {
  return control.isEmpty() || control == className || QLatin1Char('T') + control == className;
}

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

}  // namespace

TBaseTemplateFrm::TBaseTemplateFrm(QWidget* owner, TFormServices* services)
    : QWidget(owner, Qt::Window), services_(services != nullptr ? services : &TFormServices::Module()) {
  resize(kDesignWidth, kDesignHeight);
  QFont font;
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK TC")});
  font.setPointSize(9);
  setFont(font);
  // Controls built by the derived constructor already exchange texts in the current set, and
  // show bank texts through the catalogue's GB->Big5 table under 950.
  NVText::SetCharset(services_->Charset());
  NVText::SetGbBig5(&CatalogueGbToBig5, &CatalogueBig5ToGb);
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
  // Key preview: the window sees every key of its controls before they do.
  qApp->installEventFilter(this);
}

TBaseTemplateFrm::~TBaseTemplateFrm() {
  // FormDestroy runs here, before the QWidget destructor deletes the child widgets, so the table
  // views it reads still exist.
  qApp->removeEventFilter(this);
  FormDestroy();
}

void TBaseTemplateFrm::EnsureCreated() {
  // created_ is set before FormCreate runs, so a polish or show triggered from inside FormCreate
  // does not start creation a second time.
  if (created_) return;
  created_ = true;
  FormCreate();
}

void TBaseTemplateFrm::FormCreate() {
  // A window without an explicit name gets its class name, which then keys both its control texts
  // and its saved geometry.
  if (objectName().isEmpty()) setObjectName(QString::fromLatin1(metaObject()->className()));
  ApplyControlTexts();
  ReportControlTextErrors();
  RestoreGeometry();
}

void TBaseTemplateFrm::ApplyControlTexts() {
  int charset = services_->Charset();
  // An unsupported character set stops here with one collected error; no texts or display names
  // are applied.
  if (!NVText::SetCharset(charset)) {
    controlTextErrors_.push_back("Unsupported charset:" + std::to_string(charset));
    return;
  }
  TFormTexts texts;
  // When the texts cannot be read, display names are still translated, with no label counted as
  // captioned.
  if (!services_->FormTexts(objectName().toStdString(), charset, texts)) {
    TranslateDisplayNames(charset, {});
    return;
  }
  std::set<QString> captioned;
  // Example: at Scale 1.5 the height is floor(30.0) = 30; at 1.25 it is floor(25.0) = 25.
  int buttonHeight = static_cast<int>(std::floor(kButtonHeight * services_->Scale()));
  for (const auto& [control, pairs] : texts) {
    QString name = QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size()));
    // An empty name, or one naming the window by class or form name, targets the window itself;
    // otherwise findChild may give null when no such child exists.
    QObject* target = IsWindowItself(name, objectName()) ? static_cast<QObject*>(this) : findChild<QObject*>(name);
    for (const TControlText& text : pairs) {
      // Every failed property is collected with the control and property names; only a successful
      // Caption, matched case-insensitively, marks the control as captioned.
      if (!TFormTranslator::Apply(target, text.property, text.content, charset))
        controlTextErrors_.push_back("Control " + control + " property " + text.property + " set failed.");
      else if (QString::fromStdString(text.property).compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
        captioned.insert(name);
    }
    if (target != nullptr && NVIsPushButton(target)) {
      // The design height is for 9-point type; a larger font keeps its caption whole.
      auto* button = static_cast<QWidget*>(target);
      button->setFixedHeight(std::max(buttonHeight, button->sizeHint().height()));
    }
  }
  TranslateDisplayNames(charset, captioned);
}

void TBaseTemplateFrm::TranslateDisplayNames(int charset, const std::set<QString>& captioned) {
  // Display names are stored as GBK design data, so under that set they need no change.
  if (charset == NVText::kGbk) return;
  for (TNVDataBinding* control : NVDataControls(this, this)) {
    const QString label = control->Widget()->objectName() + QStringLiteral("_lbl");
    // A label counts only when it received a translated Caption; otherwise the control keeps its
    // stored name, converted under Big5.
    auto* caption = captioned.contains(label) ? findChild<QLabel*>(label) : nullptr;
    if (caption != nullptr && control->Widget()->property(kNameFromCaption).toBool())
      control->SetCtrlName(NVText::FromQt(TFormLayout::DisplayName(caption->text())));
    else if (charset == NVText::kBig5)
      control->SetCtrlName(CatalogueGbToBig5(control->CtrlName()));
  }
}

void TBaseTemplateFrm::ReportControlTextErrors() {
  // Nothing is shown when all texts were applied; otherwise one message lists every error, each on
  // its own CRLF-terminated line.
  if (controlTextErrors_.empty()) return;
  NVString text = NVString(kModuleName) + "::" + objectName().toStdString() +
                  "::FormCreate::SetComponentsStrings() failed with message:\r\n";
  for (const NVString& error : controlTextErrors_) text += error + "\r\n";
  text += "\r\nPlease collect the string resources of this window with the client's developer utility.";
  services_->ShowMsg(text);
}

bool TBaseTemplateFrm::event(QEvent* e) {
  // Polish comes before the first show, so creation, and with it the restored size, is done before
  // the window appears.
  if (e->type() == QEvent::Polish) EnsureCreated();
  return QWidget::event(e);
}

void TBaseTemplateFrm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Spontaneous shows come from the window system, for example a restore after minimising, and
  // repeat none of the setup.
  if (e->spontaneous()) return;
  EnsureCreated();
  // Only the first show centres the window, so later shows keep the position the user moved it to.
  if (isWindow() && !centred_) CentreOnScreen();
  // A show that follows an ancestor's hide only clears the flag; FormShow and focusing are
  // skipped.
  if (hiddenByAncestor_) {
    hiddenByAncestor_ = false;
    return;
  }
  FormShow();
  FocusFirstControl();
}

void TBaseTemplateFrm::FocusFirstControl() {
  QWidget* current = focusWidget();
  // Focus that is already inside the window is left where it is.
  if (current != nullptr && current != this && isAncestorOf(current)) return;
  for (TNVDataBinding* control : NVDataControls(this, this)) {
    QWidget* widget = control->Widget();
    // Read-only edits are skipped through their readOnly property; a widget without that property
    // reads as false and stays eligible.
    bool reachable = widget->isEnabled() && widget->isVisibleTo(this) && (widget->focusPolicy() & Qt::TabFocus) &&
                     !widget->property("readOnly").toBool();
    if (!reachable) continue;
    widget->setFocus(Qt::TabFocusReason);
    return;
  }
}

void TBaseTemplateFrm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Not hidden itself: an ancestor (the host's page) went away and will bring it back.
  if (!e->spontaneous()) hiddenByAncestor_ = !isHidden();
}

void TBaseTemplateFrm::CentreOnScreen() {
  // Set before the screen check, so a window without a screen is not retried on later shows.
  centred_ = true;
  QScreen* s = screen();
  if (s == nullptr) return;
  QRect area = s->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void TBaseTemplateFrm::FormShow() {
  QString digits = QString::number(helpContext_);
  // Example: help context 1234567 gives the suffix " (123456)"; 12345 has only five digits and
  // adds nothing.
  if (helpContext_ <= 0 || digits.size() < 6) return;
  QString suffix = QStringLiteral(" (") + digits.left(6) + QLatin1Char(')');
  // Keeps the suffix from being added twice when FormShow runs again.
  if (windowTitle().endsWith(suffix)) return;
  setWindowTitle(windowTitle() + suffix);
}

void TBaseTemplateFrm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

// Reports the new width and height to the host main window on every resize.
void TBaseTemplateFrm::FormResize() { SendHostMessage(services_->MainForm(), NVMSG_WINDOW_SIZE, width(), height()); }

void TBaseTemplateFrm::FormDestroy() {
  NVProperty geometry;
  // Values are stored as decimal texts, which RestoreGeometry parses back.
  geometry["WIDTH"] = std::to_string(width());
  geometry["HEIGHT"] = std::to_string(height());
  geometry["LEFT"] = std::to_string(x());
  geometry["TOP"] = std::to_string(y());
  for (QTableView* table : findChildren<QTableView*>()) {
    if (table->objectName().isEmpty() || table->model() == nullptr) continue;
    const QList<QVariant> fitted = table->property(kFittedWidths).toList();
    QStringList widths;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
      const int width = table->columnWidth(column);
      // A width the list chose itself it chooses again next time, for the lines it then shows.
      const bool chosen = column < fitted.size() && fitted[column].toInt() == width;
      // Example: fitted widths [80, -1] and current widths [80, 120] store "0,120", so the list
      // fits column 0 again next time.
      widths << QString::number(chosen ? 0 : width);
    }
    geometry[(table->objectName() + QStringLiteral("_WIDTHS")).toStdString()] = widths.join(',').toStdString();
  }
  // objectName is normally the class name set in FormCreate; the class name is used directly for a
  // window destroyed before creation.
  QString key = objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
  services_->SaveGeometry(key.toStdString(), geometry);
}

void TBaseTemplateFrm::RestoreGeometry() {
  const NVProperty saved = services_->LoadGeometry(objectName().toStdString());
  // Without a saved entry the window keeps its design size and the default column widths.
  if (saved.empty()) return;
  QSize size(QString::fromStdString(FieldOf(saved, "WIDTH")).toInt(),
             QString::fromStdString(FieldOf(saved, "HEIGHT")).toInt());
  // Zero or unparsable sizes skip the resize. A valid size is capped to the available screen area
  // and then raised to the minimum size hint, so the minimum wins on a small screen.
  if (size.width() > 0 && size.height() > 0) {
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size());
    resize(size.expandedTo(minimumSizeHint()));
  }
  for (QTableView* table : findChildren<QTableView*>()) {
    if (table->objectName().isEmpty() || table->model() == nullptr) continue;
    const QStringList widths =
        QString::fromStdString(FieldOf(saved, (table->objectName() + QStringLiteral("_WIDTHS")).toStdString()))
            .split(',', Qt::SkipEmptyParts);
    // Widths recorded for other columns than the list has now are of no use.
    if (widths.size() != table->model()->columnCount()) continue;
    QList<QVariant> kept;
    for (int column = 0; column < widths.size(); ++column) {
      const int width = widths[column].toInt();
      kept << width;
      // A 0 leaves the column for the list to size, but every value, 0 included, still goes into
      // the kept list.
      if (width > 0) table->setColumnWidth(column, width);
    }
    table->setProperty(kKeptWidths, kept);
  }
}

bool TBaseTemplateFrm::eventFilter(QObject* watched, QEvent* e) {
  // Returning false lets every event go on to its target; only key presses are examined.
  if (e->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter is application-wide, so key presses for widgets of other windows are ignored here.
  if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
  // A key is offered again to the parents of a widget that ignores it: handle it only once,
  // where it first arrives.
  QWidget* focus = QApplication::focusWidget();
  // When no widget has the focus, the window itself handles the key.
  if (widget != focus && !(widget == this && focus == nullptr)) return false;
  return HandleKey(widget, static_cast<QKeyEvent*>(e));
}

bool TBaseTemplateFrm::HandleKey(QWidget* focus, QKeyEvent* key) {
  if (key->key() == Qt::Key_F1) {
    SendHostMessage(services_->MainForm(), NVMSG_HELP, helpContext_, 0);
    return true;
  }
  // Tab with only the keypad modifier counts as plain Tab; Ctrl+Tab and other combinations go to
  // the control.
  if (key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    focusNextPrevChild(true);
    return true;
  }
  // Shift+Tab leaves the control like Tab, also where a control (a date picker) would step back
  // through its own parts.
  if (key->key() == Qt::Key_Backtab) {
    focusNextPrevChild(false);
    return true;
  }
  // Keys other than Enter, and Enter in a multi-line editor, are left to the control.
  if (!IsEnter(key) || IsMultiLine(focus)) return false;
  // A focused button is clicked; Enter is consumed either way, so it never reaches the control
  // itself.
  if (auto* button = qobject_cast<QAbstractButton*>(focus)) button->click();
  if (services_->SimulateTab()) focusNextPrevChild(true);
  return true;
}

void TBaseTemplateFrm::CloseWindow(int result) {
  // Embedded path: the window is not closed here; the callback or the host decides what happens to
  // it.
  if (!shownStandalone_) {
    // The callback may free the window: keep what the message needs.
    TFormServices* services = services_;
    // The handle is taken before the callback, which may delete the window.
    auto handle = static_cast<std::uint32_t>(internalWinId());
    if (closeCallback_) {
      std::function<void(int)> callback = closeCallback_;
      callback(result);
      // With a callback, result 1 sends no closed message; without a callback every result, 1
      // included, sends it.
      if (result == 1) return;
    }
    SendHostMessage(services->MainForm(), NVMSG_WINDOW_CLOSED, handle, 0);
    return;
  }
  // Standalone path: the result is stored for ShowModal, then close() leads to closeEvent, which
  // quits a running modal loop.
  modalResult_ = result;
  close();
}

int TBaseTemplateFrm::ShowModal() {
  // Reset so that a close without CloseWindow returns 0.
  modalResult_ = 0;
  setWindowModality(Qt::ApplicationModal);
  // The application's style sheet sizes the controls only once they are polished: a window
  // shown on its own is then given at least the room its controls need, as one inside the main
  // window's work area gets it from there.
  ensurePolished();
  for (QWidget* child : findChildren<QWidget*>()) child->ensurePolished();
  if (layout() != nullptr) layout()->activate();
  QSize room = size().expandedTo(minimumSizeHint());
  if (const QScreen* s = screen()) room = room.boundedTo(s->availableGeometry().size());
  resize(room);
  show();
  QEventLoop loop;
  modalLoop_ = &loop;
  // Blocks here, processing events, until closeEvent quits the loop.
  loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
  // Modality is reset so the window can later be shown modeless.
  setWindowModality(Qt::NonModal);
  return modalResult_;
}

void TBaseTemplateFrm::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  // A refused close, where the event was ignored, keeps the modal loop running.
  if (e->isAccepted() && modalLoop_ != nullptr) modalLoop_->quit();
}

bool TBaseTemplateFrm::CollectAndCheck(NVProperty& record, QWidget* group) {
  // A null group means the whole window.
  return NVCollectAndCheck(this, group != nullptr ? group : this, record);
}

void TBaseTemplateFrm::FillFromRecord(const NVProperty& record, QWidget* group) {
  NVFillFromRecord(this, group != nullptr ? group : this, record);
}

void TBaseTemplateFrm::ShowMsgAt(QWidget* control, const NVString& request) {
  services_->ShowMsg(request);
  if (control != nullptr) control->setFocus(Qt::OtherFocusReason);
}

void TBaseTemplateFrm::ReportCheckFailure(QWidget* control, const NVString& request) { ShowMsgAt(control, request); }

bool TBaseTemplateFrm::CheckDates(const NVString& beginDate, const NVString& endDate, int maxDays) {
  NVString problem = DateRangeProblem(beginDate, endDate, maxDays);
  // An empty problem text means the date range passed.
  if (problem.empty()) return true;
  services_->ShowMsg(problem);
  return false;
}

void TBaseTemplateFrm::SetExitButton(QAbstractButton* button) {
  connect(button, &QAbstractButton::clicked, this, [this] { CloseWindow(0); });
  // The shortcut belongs to the window with the default window context, so Esc closes it only
  // while this window is active.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { CloseWindow(0); });
}
