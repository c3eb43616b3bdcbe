#pragma once
// TApplicationFrm: the base of the application windows, in which the customer fills in an
// application and submits it to the bank. A concrete window is its control table, its opening
// and its own rules; the base gives it the parts every application window shares:
//
// - Guarded handlers: OnClick(button, &T::btnOkClick), OnChange(combo, &T::cbxTENWAYChange); an
//   exception that escapes is shown and the window stays as it was.
// - The business-mode box and its mode-view button: SetUpModes, LoadModes, ModeCode, ShowMode.
// - Code-table combos: a control-table row with `.codeTable` (and `.defaultCode`) is filled from
//   that table of SYS:PROP:NEWHOSTPARAM, with its default selected, when the window opens;
//   FillApplicationFields fills a window from a stored business, code combos by their code.
// - CollectForSubmit: every data-bound control collected and checked, then the yen check of the
//   named amount edits ("NVIF008" at the edit).
// - SubmitAndClose: the application sent through the services with the submit button disabled;
//   "NVIF000" and close when the bank took it. Only a request that never left is "not received"
//   ("NVSM002", safe to submit again). When it left and no answer came (a time-out, a connection
//   lost after sending), the outcome is unknown: the bank is asked for a new business under the
//   window's reference, and if it shows none yet the user is told so ("NVSM005") and the window
//   keeps asking in the background (TOutcomeWatch: a bar with the state and "ask now") until it
//   finds the business ("NVSM001" with its number; the window closes as on success) or the
//   period ends ("NVSM007", which still claims nothing). Meanwhile the reference is locked, so
//   a resubmission of the form carries the same one and the bank's duplicate check protects it:
//   a duplicate of the lost sending is "already received" ("NVSM008"), not an error. The
//   unknown outcome is kept in the draft, so a window opened again goes on asking. A refusal is
//   shown; nothing typed is lost.
// - The draft: a window opened from the menu keeps a draft of its fields (every data-bound
//   control by name, and what the window adds in SaveDraftState) in the user's draft store,
//   written a moment after each change and when the window goes. When the same window opens
//   again after a failure, a crash or the end of a session, the draft is restored and a bar at
//   the top says so and offers to discard it. A submission the bank took removes the draft.
//
// Concrete windows override OpenForm (not InitForm), which runs once when the window first
// shows; the draft is restored after it.
#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <initializer_list>
#include <string>

#include <optional>

#include "factoring/common/services/applications.h"
#include "factoring/common/windows/outcomewatch.h"
#include "factoring/common/windows/tfactoringfrm.h"
#include "factoring/common/windows/windowguard.h"
#include "formats/nviniplus.h"

class TNVButton;
class TNVComboBoxEx;
class TNVEdit;
class TNVPanel;
class TNVTipLabel;

class TApplicationFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  // The pause after the last change before the draft is written.
  static constexpr int kDraftDelayMs = 1000;

  // The draft bar: shown when a draft was restored.
  TNVPanel* pnlDraft = nullptr;
  TNVTipLabel* lbDraft = nullptr;
  TNVButton* btnDiscardDraft = nullptr;

  // The name of the window's draft (its class name).
  std::string DraftName() const;
  // Writes a pending draft now (the timer would do it a moment later).
  void FlushDraft();
  // Restores the window as it opened and forgets the draft (the bar's button).
  void DiscardDraft();

  // The watch of a sending whose outcome is unknown; null until one was.
  TOutcomeWatch* OutcomeWatch() const { return watch_; }
  // True while a sending of this form has an unknown outcome (its reference is then locked).
  bool OutcomeUnknown() const { return pending_.has_value(); }
  // The pauses between look-ups and how long the window keeps looking by itself.
  void SetLookupSchedule(std::vector<int> delaysMs, int periodMs);

 protected:
  TApplicationFrm(factoring::TApplication application, QWidget* owner, TFactoringFormServices* services);
  ~TApplicationFrm() override;

  // The window's opening: runs once, when the window first shows.
  virtual void OpenForm() = 0;
  // What the window keeps in its draft beyond its data-bound controls (lists, the chosen
  // business), and how it takes it back. Section CONTROLS is the base's.
  virtual void SaveDraftState(NVIniPlus&) const {}
  virtual void RestoreDraftState(const NVIniPlus&) {}
  // A window opened with a stored business keeps no draft.
  void KeepNoDraft() { keepsDraft_ = false; }
  // Something the controls do not show changed (a list): the draft follows.
  void DraftChanged();

  template <class Window>
  void OnClick(QAbstractButton* button, void (Window::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { Guarded(this, [this, handler] { (static_cast<Window*>(this)->*handler)(); }); });
  }
  template <class Window>
  void OnChange(QComboBox* box, void (Window::*handler)()) {
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, handler] { Guarded(this, [this, handler] { (static_cast<Window*>(this)->*handler)(); }); });
  }

  // The business-mode box (shows MODALS, keyed by BUSMOD) and its mode-view button.
  void SetUpModes(TNVComboBoxEx* modes, QAbstractButton* viewButton);
  // Fills the mode box with the user's modes of N33010 and selects nothing.
  void LoadModes();
  // BUSMOD of the mode the box shows; empty when none.
  NVString ModeCode() const;
  // Shows the mode `busMod` (its change runs); false when the user has no such mode.
  bool ShowMode(const NVString& busMod);

  // Fills the data-bound controls from a stored business: fields by name, and every code-table
  // combo by the code of its plain field (C_LONFLG's box by LONFLG).
  void FillApplicationFields(const NVProperty& record);
  // Selects the entry of `code` in a code-table combo; false when the table has no such code.
  static bool SelectCode(TNVComboBoxEx* box, const NVString& code);
  // The code of a code-table combo's selection ("Y" of "Y-需要融资"); empty when none.
  static NVString SelectedCode(const TNVComboBoxEx* box);

  // Collects and checks every data-bound control into `record`, then refuses with "NVIF008" at
  // the edit an amount of `yenAmounts` that has a fraction when `currency` is Japanese yen.
  bool CollectForSubmit(NVProperty& record, const NVString& currency, std::initializer_list<TNVEdit*> yenAmounts = {});

  // The button that submits; disabled while a submission is out.
  void SetSubmitButton(QAbstractButton* button) { submitButton_ = button; }
  // Sends the application (see above); true when the window closed because the bank has it.
  bool SubmitAndClose(const NVProperty& header, const NVPropertyVector& rows = {});

 private:
  void InitForm() final;
  void ModeViewClick();
  void FillCodeCombos();
  void WatchChanges();
  NVIniPlus CaptureDraft() const;
  void ApplyDraft(const NVIniPlus& draft);
  void RestoreDraft();
  void ShowDraftBar();
  void WriteDraftText(const NVString& text);
  void Finish(const NVString& message);
  // A sending of the form has an unknown outcome: lock the reference, keep it in the draft,
  // and ask the bank in the background.
  void WatchUnknownOutcome(const factoring::TReferenceSnapshot& before, const NVString& firstText);
  void ForgetUnknownOutcome();
  void RestorePending(const NVIniPlus& draft);
  TOutcomeWatch::TStep LookUpLostSending();
  // "NVSM006": still asking for `reference`, the time of the last look.
  static NVString LookingText(const NVString& reference);
  // A message request composed, to be passed as one argument of another.
  NVString MessageArgument(const NVString& request) const;
  TNVEdit* ReferenceEdit() const;
  void LockReference(bool locked);

  factoring::TApplication application_;
  TNVComboBoxEx* modeBox_ = nullptr;
  QPointer<QAbstractButton> submitButton_;
  bool opened_ = false;
  bool submitting_ = false;
  bool finished_ = false;
  bool keepsDraft_ = true;
  bool watching_ = false;
  std::string draftName_;
  NVString openingText_;
  NVIniPlus opening_;
  NVString pendingDraft_;
  QTimer draftTimer_;
  std::optional<factoring::TReferenceSnapshot> pending_;
  TOutcomeWatch* watch_ = nullptr;
  std::vector<int> lookupDelaysMs_ = TOutcomeWatch::kDefaultDelaysMs;
  int lookupPeriodMs_ = TOutcomeWatch::kDefaultPeriodMs;
};
