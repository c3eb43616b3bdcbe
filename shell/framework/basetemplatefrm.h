#pragma once
// TBaseTemplateFrm: what every window of the module shares.
//
// - Construction: on first polish or show, the window takes its class name as object name and
//   applies its translated control texts for the current character set (FormCreate); push
//   buttons that got texts are floor(20 x SYS:BASE:DPI) high, or as high as their caption needs
//   when the font is larger than the design's 9 points. Failures are collected and shown
//   once.
// - FormShow runs on the first showing and on each showing after the window itself was hidden,
//   not when a hidden ancestor such as the host's tab page reappears, so switching tabs loads
//   nothing again. Then the first enabled, editable data-bound control in tab order takes the
//   focus, unless a control of the window has it already, so typing goes to the first condition. A help context number
//   of six digits or more adds " (" + its first six digits +
//   ")" to the caption.
// - Keys (seen before the controls): F1 sends 1229 to the host; Enter presses the focused
//   button or box (never in a memo or rich text, where it breaks the line) and, with
//   SYS:BASE:SIMULATETAB set, then moves to the next control; Tab moves to the next control.
// - Resizing sends 1232 with width and height.
// - CloseWindow(result): embedded windows call the close callback (result 1 stops there) and
//   otherwise send exactly one 1226; standalone windows end a modal run with a non-zero result
//   or close with 0.
// - Destruction records WIDTH, HEIGHT, LEFT and TOP under the window's class name, and for each
//   named table view "<name>_WIDTHS": the widths of its columns, 0 for a column whose width the
//   list chose itself (kFittedWidths). Creation reads them back: the window takes its size (within
//   the screen), a table view its kept widths, also as kKeptWidths for the list to honour.
// - Check failures of its data-bound controls are shown through the host's message box; the
//   control then has the focus.
//
// Every concrete window declares Q_OBJECT, so that its object name is its class name.
#include <QWidget>
#include <functional>
#include <set>
#include <vector>

#include "formats/nvproperty.h"
#include "nvcomponents/tnvcheckreporter.h"
#include "shell/framework/formservices.h"

class QAbstractButton;
class QEventLoop;

class TBaseTemplateFrm : public QWidget, public TNVCheckReporter {
  Q_OBJECT
 public:
  // Set by the form layout on a data-bound control whose display name is its caption's.
  static constexpr const char* kNameFromCaption = "nvNameFromCaption";
  // On a table view: the column widths its list chose itself (a list of int, -1 where it did not).
  static constexpr const char* kFittedWidths = "nvFittedWidths";
  // On a table view: the widths the user had given its columns (0 where the list chooses).
  static constexpr const char* kKeptWidths = "nvKeptWidths";

  // `owner` is the window that opens this one (it stays a separate window until the host
  // embeds it); `services` defaults to the module's.
  explicit TBaseTemplateFrm(QWidget* owner = nullptr, TFormServices* services = nullptr);
  ~TBaseTemplateFrm() override;

  // True from construction; false once the window has been handed to the host.
  bool ShownStandalone() const { return shownStandalone_; }
  void SetShownStandalone(bool standalone) { shownStandalone_ = standalone; }
  bool Reserved() const { return reserved_; }

  void SetHelpContext(int number) { helpContext_ = number; }
  int HelpContext() const { return helpContext_; }

  // Called by CloseWindow of an embedded window with the result.
  void SetCloseCallback(std::function<void(int)> callback) { closeCallback_ = std::move(callback); }
  // The framework's close step (see above).
  void CloseWindow(int result);
  // Asked by the host before it closes the window: true when it may close. Windows holding
  // unsaved input override it.
  Q_INVOKABLE virtual bool CloseQuery() { return true; }

  // Shows the window modally and returns its modal result (0 when it was simply closed).
  int ShowModal();
  int ModalResult() const { return modalResult_; }

  // Collects the data-bound controls of the window, or of `group` only, into `record` keyed by
  // their fields, checking each in tab order; false at the first failure (reported at the
  // control, which gets the focus). Disabled controls are collected but not checked.
  bool CollectAndCheck(NVProperty& record, QWidget* group = nullptr);
  // Sets every data-bound control (of `group`) whose field `record` holds.
  void FillFromRecord(const NVProperty& record, QWidget* group = nullptr);

  // Shows a message request at `control`: the message box, then the focus on the control.
  void ShowMsgAt(QWidget* control, const NVString& request);
  void ShowMsg(const NVString& request) { services_->ShowMsg(request); }
  // Puts a text in the host's status line.
  void ShowMainStatus(const NVString& text) { services_->ShowMainStatus(text); }
  // The date-range check of the host services (DateRangeProblem); its refusal is shown through
  // the window's services.
  bool CheckDates(const NVString& beginDate, const NVString& endDate, int maxDays);

  // Runs FormCreate once (it runs by itself on first polish or show).
  void EnsureCreated();
  const std::vector<NVString>& ControlTextErrors() const { return controlTextErrors_; }
  TFormServices& Services() const { return *services_; }

  void ReportCheckFailure(QWidget* control, const NVString& request) override;

 protected:
  // The window's exit button: pressing it, or Esc anywhere in the window, closes the window
  // (CloseWindow(0)).
  void SetExitButton(QAbstractButton* button);
  virtual void FormCreate();
  virtual void FormShow();
  virtual void FormResize();
  // Puts the focus on the first enabled, editable data-bound control (see above).
  void FocusFirstControl();

  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool HandleKey(QWidget* focus, QKeyEvent* key);
  void ApplyControlTexts();
  // Display names in messages follow the interface language: a control named after its caption
  // takes its translated caption (when `captioned` holds its label); under 950 any other name
  // goes through the GB->Big5 table.
  void TranslateDisplayNames(int charset, const std::set<QString>& captioned);
  void ReportControlTextErrors();
  void CentreOnScreen();
  // Runs from the destructor: records the geometry.
  void FormDestroy();
  // Runs at creation: takes back what FormDestroy recorded.
  void RestoreGeometry();

  TFormServices* services_;
  bool shownStandalone_ = true;
  bool reserved_ = false;
  bool created_ = false;
  bool centred_ = false;
  bool hiddenByAncestor_ = false;
  int helpContext_ = 0;
  int modalResult_ = 0;
  QEventLoop* modalLoop_ = nullptr;
  QString helpSuffix_;
  std::function<void(int)> closeCallback_;
  std::vector<NVString> controlTextErrors_;
};
