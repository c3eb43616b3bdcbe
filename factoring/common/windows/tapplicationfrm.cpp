/*
 * Base for the factoring application windows. It fills the code combos, opens the form, and
 * remembers how the window looked when opened. It restores and keeps a draft of the controls,
 * written a short delay after the last change. Submission ends in one of several outcomes. When
 * the outcome is unknown, the reference is kept and locked, and a TOutcomeWatch looks the sending
 * up on a schedule; the unknown sending is saved in the draft so that a reopened window resumes
 * the lookups. InitForm has to run before any draft is kept, because watching_ stays false until
 * its end.
 */
#include "factoring/common/windows/tapplicationfrm.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTime>
#include <QVBoxLayout>
#include <optional>

#include "factoring/common/services/factoringservices.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvdatabinding.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "shell/framework/formlayout.h"

namespace {

// This section holds one record that maps each bound control's object name to its value.
constexpr const char* kControlsSection = "CONTROLS";
// A sending with an unknown outcome: its reference and what the bank held under it before.
constexpr const char* kPendingSection = "PENDING";
// One record for each request number the bank already held under the pending reference.
constexpr const char* kPendingBeforeSection = "PENDINGBEFORE";

// The window's data-bound controls in tab order (the order they were created in).
std::vector<std::pair<QWidget*, TNVDataBinding*>> DataBound(const QWidget* window) {
  std::vector<std::pair<QWidget*, TNVDataBinding*>> controls;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (auto* bound = dynamic_cast<TNVDataBinding*>(widget); bound != nullptr && !widget->objectName().isEmpty())
      controls.emplace_back(widget, bound);
  }
  return controls;
}

NVString NameOf(const QWidget* widget) { return widget->objectName().toStdString(); }

}  // namespace

TApplicationFrm::TApplicationFrm(factoring::TApplication application, QWidget* owner, TFactoringFormServices* services)
    : TFactoringFrm(owner, services), application_(application) {
  // Every change restarts the single-shot timer, so the draft is written kDraftDelayMs after the
  // last change, not after each keystroke.
  draftTimer_.setSingleShot(true);
  draftTimer_.setInterval(kDraftDelayMs);
  connect(&draftTimer_, &QTimer::timeout, this, &TApplicationFrm::FlushDraft);
}

TApplicationFrm::~TApplicationFrm() {
  // A change still waiting for the timer is written before the window goes.
  if (draftTimer_.isActive()) FlushDraft();
}

// Kept from the opening: while the window is destroyed, its class name is already the base's.
std::string TApplicationFrm::DraftName() const {
  return draftName_.empty() ? std::string(metaObject()->className()) : draftName_;
}

// The order matters. The code combos are filled before OpenForm. The opening state is captured
// after it, so drafts compare against the window as opened. The draft is restored before changes
// are watched, so that restoring does not schedule a write. The remaining steps run even when
// opening failed inside Guarded.
void TApplicationFrm::InitForm() {
  if (opened_) return;
  opened_ = true;
  draftName_ = metaObject()->className();
  Guarded(this, [this] {
    FillCodeCombos();
    OpenForm();
  });
  opening_ = CaptureDraft();
  openingText_ = opening_.ToText();
  RestoreDraft();
  WatchChanges();
  watching_ = true;
}

// ---- handlers and modes ----

void TApplicationFrm::SetUpModes(TNVComboBoxEx* modes, QAbstractButton* viewButton) {
  // LoadModes fills this box later; the view button shows the chosen mode.
  modeBox_ = modes;
  if (viewButton != nullptr) OnClick(viewButton, &TApplicationFrm::ModeViewClick);
}

void TApplicationFrm::LoadModes() {
  if (modeBox_ == nullptr) return;
  // Blocked signals keep the fill from triggering the box's change handlers.
  const QSignalBlocker quiet(modeBox_);
  modeBox_->InitEx(Factoring().BusinessModes(), "BUSMOD", "MODALS");
}

NVString TApplicationFrm::ModeCode() const {
  if (modeBox_ == nullptr) return NVString();
  const NVString text = modeBox_->GetAnsiString();
  // The box shows text, and the service maps that text back to its code. An empty box or a missing
  // box gives an empty code.
  return text.empty() ? NVString() : const_cast<TApplicationFrm*>(this)->Factoring().ModeCode(text);
}

bool TApplicationFrm::ShowMode(const NVString& busMod) {
  if (modeBox_ == nullptr) return false;
  const NVString text = Factoring().ModeText(busMod);
  if (text.empty()) return false;
  modeBox_->SetAnsiString(text);
  // True only when the box really shows the text afterwards, i.e. the text is one of its items.
  return modeBox_->GetAnsiString() == text;
}

void TApplicationFrm::ModeViewClick() {
  const NVString busMod = ModeCode();
  if (busMod.empty()) return;
  WindowServices().ShowBusinessMode(factoring::kBusinessCode, busMod);
}

// ---- code tables ----

void TApplicationFrm::FillCodeCombos() {
  // Only combos carrying a code table property are filled. Each may also select its default code.
  for (auto* box : findChildren<TNVComboBoxEx*>()) {
    const QByteArray table = box->property(kCodeTableProperty).toByteArray();
    if (table.isEmpty()) continue;
    box->Init(Factoring().CodeTable(table.toStdString()), false);
    const QByteArray code = box->property(kDefaultCodeProperty).toByteArray();
    if (!code.isEmpty()) SelectCode(box, code.toStdString());
  }
}

bool TApplicationFrm::SelectCode(TNVComboBoxEx* box, const NVString& code) { return box->IndexStr(code, false); }

NVString TApplicationFrm::SelectedCode(const TNVComboBoxEx* box) { return box->GetKey(); }

void TApplicationFrm::FillApplicationFields(const NVProperty& record) {
  FillFromRecord(record);
  for (auto* box : findChildren<TNVComboBoxEx*>()) {
    if (box->property(kCodeTableProperty).toByteArray().isEmpty()) continue;
    const NVString& field = box->Field();
    // The record holds the plain code field, so a box bound to "C_X" looks up "X". An empty value
    // leaves the box as FillFromRecord set it.
    const NVString plain = field.starts_with("C_") ? field.substr(2) : field;
    auto it = record.find(plain);
    if (it != record.end() && !it->second.empty()) SelectCode(box, it->second);
  }
}

// ---- collect and submit ----

bool TApplicationFrm::CollectForSubmit(NVProperty& record, const NVString& currency,
                                       std::initializer_list<TNVEdit*> yenAmounts) {
  if (!CollectAndCheck(record)) return false;
  // The first amount that fails the yen check for the currency gets the message at its edit, and
  // nothing is sent.
  for (TNVEdit* edit : yenAmounts) {
    if (factoring::CheckYenAmount(currency, FieldOf(record, edit->Field()))) continue;
    ShowMsgAt(edit, "NVIF008");
    return false;
  }
  return true;
}

bool TApplicationFrm::SubmitAndClose(const NVProperty& header, const NVPropertyVector& rows) {
  // submitting_ blocks a second submit while one is running; finished_ blocks one after the window
  // has closed successfully.
  if (submitting_ || finished_) return false;
  NVProperty sent = header;
  // A form whose earlier sending has an unknown outcome goes again under the same reference.
  if (pending_) sent["YURREF"] = pending_->yurRef;
  submitting_ = true;
  if (submitButton_) submitButton_->setEnabled(false);
  FlushDraft();  // what is being sent is in the draft, whatever happens next
  std::optional<factoring::TSubmitOutcome> outcome;
  // outcome stays empty when Guarded caught an exception; the window then stays open.
  Guarded(this,
          [&] { outcome = Factoring().SubmitApplication(application_, sent, rows, pending_ ? &*pending_ : nullptr); });
  submitting_ = false;
  if (submitButton_) submitButton_->setEnabled(true);
  if (!outcome) return false;

  const NVString reference = FieldOf(sent, "YURREF");
  using Kind = factoring::TSubmitOutcome::Kind;
  switch (outcome->kind) {
    case Kind::Accepted:
      Finish("NVIF000");
      return true;
    case Kind::LostButBooked:
      Finish("NVSM001 ;" + outcome->reqNbr);
      return true;
    case Kind::AlreadyReceived:
      Finish("NVSM008 ;" + outcome->reqNbr);
      return true;
    case Kind::NotSent:
      // Only this sending is known not to have arrived; an earlier one may still be booked.
      if (pending_) {
        ShowMsg("NVSM009 ;" + MessageArgument(outcome->reason) + " ;" + reference);
      } else {
        ShowMsg("NVSM002 ;" + MessageArgument(outcome->reason));
      }
      return false;
    case Kind::LostUnknown:
      // With no reason the lookup is simply under way; with a reason the first lookup could not be
      // made, and NVSM003 shows the reference.
      WatchUnknownOutcome(outcome->before, outcome->reason.empty() ? LookingText(reference) : "NVSM003 ;" + reference);
      ShowMsg("NVSM005 ;" + reference);
      return false;
  }
  return false;
}

void TApplicationFrm::Finish(const NVString& message) {
  // finished_ stops further draft writes, and stopping the watch ends the lookups before the draft
  // is removed and the window closes.
  finished_ = true;
  draftTimer_.stop();
  if (watch_ != nullptr) watch_->Stop();
  WindowServices().RemoveDraft(DraftName());
  ShowMsg(message);
  CloseWindow(1);
}

// ---- a sending with an unknown outcome ----

void TApplicationFrm::SetLookupSchedule(std::vector<int> delaysMs, int periodMs) {
  // A watch already running takes the new schedule too.
  lookupDelaysMs_ = std::move(delaysMs);
  lookupPeriodMs_ = periodMs;
  if (watch_ != nullptr) watch_->SetSchedule(lookupDelaysMs_, lookupPeriodMs_);
}

NVString TApplicationFrm::MessageArgument(const NVString& request) const {
  // A composed text goes into another message as one argument: it may not hold the separator.
  NVString text = WindowServices().ComposeText(request);
  // Example: "a ;b" becomes "a; b", so the outer message still splits only at its own separators.
  for (size_t at = text.find(" ;"); at != NVString::npos; at = text.find(" ;", at)) text.replace(at, 2, "; ");
  return text;
}

NVString TApplicationFrm::LookingText(const NVString& reference) {
  // The current time shows when the bank was last asked.
  return "NVSM006 ;" + reference + " ;" + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
}

void TApplicationFrm::WatchUnknownOutcome(const factoring::TReferenceSnapshot& before, const NVString& firstText) {
  // Kept in pending_, the snapshot makes the next SubmitAndClose reuse its reference. The
  // reference edit is locked so the user cannot change it.
  pending_ = before;
  LockReference(true);
  // Created once and reused for later unknown outcomes.
  if (watch_ == nullptr) watch_ = new TOutcomeWatch(*this);
  watch_->SetSchedule(lookupDelaysMs_, lookupPeriodMs_);
  const NVString reference = before.yurRef;
  watch_->Start(
      firstText, [this](int) { return LookUpLostSending(); },
      [reference](int, int minutes) { return "NVSM007 ;" + reference + " ;" + std::to_string(minutes); });
  // The draft is written at once, not after the delay, so a window closed now still knows the
  // pending reference.
  DraftChanged();
  FlushDraft();
}

void TApplicationFrm::ForgetUnknownOutcome() {
  // Does nothing when no sending is pending.
  if (!pending_) return;
  pending_.reset();
  LockReference(false);
  if (watch_ != nullptr) watch_->Stop();
}

TOutcomeWatch::TStep TApplicationFrm::LookUpLostSending() {
  const factoring::TSubmissionLookup found = Factoring().LookUpSubmission(application_, *pending_);
  using Kind = factoring::TSubmissionLookup::Kind;
  switch (found.kind) {
    case Kind::Found:
      // A found sending finishes the window with its request number. Not found and failed differ
      // only in the text shown and carry no action.
      return {true, {}, [this, reqNbr = found.reqNbr] { Finish("NVSM001 ;" + reqNbr); }};
    case Kind::NotFound:
      return {false, LookingText(pending_->yurRef), {}};
    case Kind::Failed:
      break;
  }
  return {false, "NVSM003 ;" + pending_->yurRef, {}};
}

TNVEdit* TApplicationFrm::ReferenceEdit() const { return findChild<TNVEdit*>(QStringLiteral("edYURREF")); }

// Does nothing on a window without an edYURREF edit.
void TApplicationFrm::LockReference(bool locked) {
  if (TNVEdit* edit = ReferenceEdit()) edit->setReadOnly(locked);
}

// ---- the draft ----

void TApplicationFrm::WatchChanges() {
  auto changed = [this] { DraftChanged(); };
  // Only these control types are watched; changes to other bound controls reach the draft only
  // with the next capture.
  for (auto [widget, bound] : DataBound(this)) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      connect(edit, &QLineEdit::textChanged, this, changed);
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
      connect(box, &QComboBox::currentIndexChanged, this, changed);
      connect(box, &QComboBox::editTextChanged, this, changed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      connect(button, &QAbstractButton::toggled, this, changed);
    } else if (auto* date = qobject_cast<QDateEdit*>(widget)) {
      connect(date, &QDateEdit::dateChanged, this, changed);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
      connect(memo, &QPlainTextEdit::textChanged, this, changed);
    }
  }
}

void TApplicationFrm::DraftChanged() {
  if (!watching_ || !keepsDraft_ || finished_) return;
  // The text is taken at the moment of the change; the timer only delays the write.
  pendingDraft_ = CaptureDraft().ToText();
  draftTimer_.start();
}

void TApplicationFrm::FlushDraft() {
  draftTimer_.stop();
  // Nothing waits when no change came since the last write.
  if (!keepsDraft_ || finished_ || pendingDraft_.empty()) return;
  WriteDraftText(pendingDraft_);
  pendingDraft_.clear();
}

void TApplicationFrm::WriteDraftText(const NVString& text) {
  // A window put back as it opened leaves nothing to restore.
  if (text == openingText_) {
    WindowServices().RemoveDraft(DraftName());
    return;
  }
  WindowServices().WriteDraft(DraftName(), text);
}

// SaveDraftState lets the window add its own sections to the ones written here.
NVIniPlus TApplicationFrm::CaptureDraft() const {
  NVProperty controls;
  for (auto [widget, bound] : DataBound(this)) controls[NameOf(widget)] = bound->Value();
  NVIniPlus draft;
  draft[kControlsSection].push_back(std::move(controls));
  if (pending_) {
    draft[kPendingSection].push_back({{"YURREF", pending_->yurRef}, {"KNOWN", pending_->known ? "Y" : "N"}});
    for (const NVString& reqNbr : pending_->reqNbrs) draft[kPendingBeforeSection].push_back({{"REQNBR", reqNbr}});
  }
  SaveDraftState(draft);
  return draft;
}

// Controls take their values in tab order with their change handlers running, so that a mode
// loads its customers before the customer is set, as when the user filled the window.
void TApplicationFrm::ApplyDraft(const NVIniPlus& draft) {
  // With watching_ off, setting the values schedules no draft; the earlier state is put back
  // afterwards.
  const bool watching = watching_;
  watching_ = false;
  auto section = draft.find(kControlsSection);
  if (section != draft.end() && !section->second.empty()) {
    const NVProperty& controls = section->second.front();
    for (auto [widget, bound] : DataBound(this)) {
      auto it = controls.find(NameOf(widget));
      if (it != controls.end()) bound->SetValue(it->second);
    }
  }
  RestoreDraftState(draft);
  RestorePending(draft);
  watching_ = watching;
}

void TApplicationFrm::RestorePending(const NVIniPlus& draft) {
  // A draft with no pending reference clears any pending one, so discarding back to the opening
  // state also stops the watch.
  auto section = draft.find(kPendingSection);
  if (section == draft.end() || section->second.empty() || FieldOf(section->second.front(), "YURREF").empty()) {
    ForgetUnknownOutcome();
    return;
  }
  factoring::TReferenceSnapshot before;
  before.yurRef = FieldOf(section->second.front(), "YURREF");
  before.known = FieldOf(section->second.front(), "KNOWN") == "Y";
  if (auto reqNbrs = draft.find(kPendingBeforeSection); reqNbrs != draft.end())
    for (const auto& record : reqNbrs->second) before.reqNbrs.insert(FieldOf(record, "REQNBR"));
  // The edit shows the saved reference before it is locked and the lookups start.
  if (TNVEdit* edit = ReferenceEdit()) edit->SetValue(before.yurRef);
  WatchUnknownOutcome(before, LookingText(before.yurRef));
}

void TApplicationFrm::RestoreDraft() {
  if (!keepsDraft_) return;
  NVString text;
  if (!WindowServices().ReadDraft(DraftName(), text)) return;
  NVIniPlus draft;
  draft.FromText(text);
  // Text without a controls section cannot be applied, so it is removed.
  if (draft.find(kControlsSection) == draft.end()) {
    WindowServices().RemoveDraft(DraftName());
    return;
  }
  Guarded(this, [&] { ApplyDraft(draft); });
  ShowDraftBar();
}

void TApplicationFrm::ShowDraftBar() {
  // The bar is built once and placed at the top of a vertical layout when there is one; its tip is
  // set each time it is shown.
  if (pnlDraft == nullptr) {
    pnlDraft = new TNVPanel(this);
    pnlDraft->setObjectName(QStringLiteral("pnlDraft"));
    auto* row = new QHBoxLayout(pnlDraft);
    row->setContentsMargins(4, 2, 4, 2);
    lbDraft = new TNVTipLabel(pnlDraft);
    lbDraft->setObjectName(QStringLiteral("lbDraft"));
    lbDraft->setWordWrap(true);
    btnDiscardDraft = new TNVButton(pnlDraft);
    btnDiscardDraft->setObjectName(QStringLiteral("btnDiscardDraft"));
    // Built after the window's control texts were applied: its caption is an interface string.
    const NVString caption = WindowServices().ComposeText(NVText::FromUtf8("放弃草稿(&G)", NVText::kGbk));
    btnDiscardDraft->setText(NVText::ToQt(caption));
    row->addWidget(lbDraft, 1);
    row->addWidget(btnDiscardDraft);
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->insertWidget(0, pnlDraft);
    OnClick(btnDiscardDraft, &TApplicationFrm::DiscardDraft);
  }
  lbDraft->SetTipMsg(WindowServices().ComposeText("NVSM004"));
  pnlDraft->show();
}

void TApplicationFrm::DiscardDraft() {
  // The timer is stopped and the waiting text cleared first, so that neither the timer nor the
  // destructor writes the draft again.
  draftTimer_.stop();
  pendingDraft_.clear();
  // Putting back the opening capture restores the controls and, through RestorePending, drops any
  // pending sending that the draft held.
  ApplyDraft(opening_);
  WindowServices().RemoveDraft(DraftName());
  if (pnlDraft != nullptr) pnlDraft->hide();
}
