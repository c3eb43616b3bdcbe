/*
 * Drives a command-line run through the client on the Qt event loop. Start installs an
 * application-wide event filter and queues Open, which waits for the log-in dialog if needed,
 * calls the module's CallFunc and then feeds the steps one at a time through NextStep, each queued
 * with a zero-delay timer so the loop handles what the previous step caused. Clicks are tracked as
 * shared Click records in clicks_, and the event filter, ContinueInModal and ClickReturned
 * together decide whether the next step runs inside a modal window the click opened or after its
 * handler returns. Framework windows are awaited through WhenLoaded under the load timer. Finish
 * writes the requested PDF and picture, and End closes remaining modal windows and exits with
 * exitCode_.
 */
#include "scriptedrun.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <algorithm>

#include "clientapp.h"
#include "controldriver.h"
#include "embedrecord.h"
#include "gbk.h"

namespace {

// The module framework's mark: false from each showing of a window until its deferred
// initialisation (InitForm) has run.
constexpr char kInitialised[] = "nvInitialised";

// dynamicPropertyNames lists only properties set at run time with setProperty, so this tells
// whether the framework ever put its mark on the object.
bool HasProperty(const QObject* object, const char* name) { return object->dynamicPropertyNames().contains(name); }

// A window of the module's framework loads after it shows, in its deferred initialisation.
bool IsFrameworkWindow(const QWidget* window) {
  // inherits goes by meta-object class names, so subclasses of TTemplateFrm count too.
  return window->inherits("TTemplateFrm") || HasProperty(window, kInitialised);
}

bool IsModalWindow(const QObject* object) {
  if (!object->isWidgetType()) return false;
  const auto* widget = static_cast<const QWidget*>(object);
  return widget->isWindow() && widget->isModal();
}

// The main window with its open menus painted where they pop up (a popup is a window of its
// own, so a plain grab of the main window would miss it).
QPixmap GrabWithMenus(QMainWindow* main, int menuIndex) {
  QList<QAction*> titles = main->menuBar()->actions();
  // An index outside the menu bar, or a title without a drop-down, falls back to a plain grab; a
  // menuIndex of -1 always does.
  if (menuIndex < 0 || menuIndex >= titles.size() || titles[menuIndex]->menu() == nullptr) return main->grab();
  QMenu* menu = titles[menuIndex]->menu();
  QRect title = main->menuBar()->actionGeometry(titles[menuIndex]);
  menu->popup(main->menuBar()->mapToGlobal(title.bottomLeft()));
  std::vector<QMenu*> open{menu};
  // Only the first item that has a submenu is opened, at the item's right edge, so the picture
  // shows at most two menu levels.
  for (QAction* action : menu->actions()) {
    if (action->menu() == nullptr) continue;
    menu->setActiveAction(action);
    QRect item = menu->actionGeometry(action);
    action->menu()->popup(menu->mapToGlobal(item.topRight()));
    open.push_back(action->menu());
    break;
  }
  // Lets the popups show and lay out before the grab, so their positions and contents are current.
  QCoreApplication::processEvents();
  QPixmap picture = main->grab();
  QPainter painter(&picture);
  // Each popup is drawn at its global position mapped into the main window: a popup at global
  // (300,120) over a window whose origin is at global (200,100) lands at (100,20).
  for (QMenu* popup : open) painter.drawPixmap(main->mapFromGlobal(popup->pos()), popup->grab());
  painter.end();
  // Submenus are hidden before the menu that opened them.
  for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->hide();
  return picture;
}

// Rebuilds a step's command-line form for the failure messages.
QString StepText(const ScriptStep& step) {
  switch (step.kind) {
    case ScriptStep::Kind::Set:
      return QStringLiteral("--set %1=%2").arg(QString::fromStdString(step.name), QString::fromStdString(step.value));
    case ScriptStep::Kind::Click:
      return QStringLiteral("--click ") + QString::fromStdString(step.name);
    case ScriptStep::Kind::PrintList:
      return QStringLiteral("--print-list ") + QString::fromStdString(step.name);
    case ScriptStep::Kind::PrintText:
      return QStringLiteral("--print-text ") + QString::fromStdString(step.name);
  }
  return {};
}

}  // namespace

ScriptedRun::ScriptedRun(ClientApp& app, const ClientOptions& options, std::FILE* out)
    : app_(app), options_(options), out_(out), common_(app.CommonLibrary()) {
  // Report keeps the first window opened as the one the steps address.
  connect(app_.Window(), &MainWindow::windowOpened, this, &ScriptedRun::Report);
  loadLimit_.setSingleShot(true);
  // When the timer fires before the awaited window loads, the run fails naming that window, or
  // "the window" once it is gone; with kLoadLimitMs at 60000 the message says "within 60 s".
  connect(&loadLimit_, &QTimer::timeout, this, [this]() {
    QString name = loading_ ? loading_->objectName() : QStringLiteral("the window");
    Fail(QStringLiteral("%1 did not finish loading within %2 s").arg(name).arg(kLoadLimitMs / 1000));
  });
}

// Start installs this object as a filter on qApp, so it is removed here before the object goes
// away.
ScriptedRun::~ScriptedRun() { qApp->removeEventFilter(this); }

bool ScriptedRun::Prepare() {
  // Without scripted mode a module dialog would wait for input and the run would never end.
  if (!common_.Usable()) {
    std::fprintf(stderr, "nelvar-client: libnvcommon.so cannot be scripted; a dialog could wait for a person\n");
    return false;
  }
  // Every dialog Common handles in scripted mode reaches PrintDialog, which prints it only with
  // --print-messages.
  common_.Begin([this](const CommonScript::Dialog& dialog) { PrintDialog(dialog); });
  common_.AnswerQuestions(options_.answers);
  std::vector<std::string> paths;
  // Answer file paths arrive in the local 8-bit encoding and are handed to Common in GBK.
  for (const std::string& path : options_.answerFiles)
    paths.push_back(gbk::FromQString(QString::fromLocal8Bit(path.c_str())));
  common_.AnswerFileDialogs(paths);
  if (!options_.certPasswordFile.empty()) {
    std::string password;
    std::string error;
    if (!ReadSecretFile(options_.certPasswordFile, password, error)) {
      std::fprintf(stderr, "nelvar-client: --cert-password-file: %s\n", error.c_str());
      return false;
    }
    common_.SetCertPassword(password);
    // Overwrites the local copy of the password once it has been handed to Common.
    std::fill(password.begin(), password.end(), '\0');
  }
  return true;
}

void ScriptedRun::Start() {
  // Filtering application-wide lets the run see any modal window show, whichever code opened it.
  qApp->installEventFilter(this);
  if (options_.printMessages) {
    // An expiry noticed while logging in is news the run reports before anything else.
    if (app_.SessionExpired()) PrintLine(QStringLiteral("status: ") + app_.Window()->StatusLineText());
    // Every status line shown from here on is printed as it appears.
    connect(app_.Window(), &MainWindow::statusShown, this,
            [this](const QString& text) { PrintLine(QStringLiteral("status: ") + text); });
  }
  // Open runs only once the event loop is running, after Start has returned.
  QTimer::singleShot(0, this, &ScriptedRun::Open);
}

void ScriptedRun::Report(QWidget* window, const EmbedRecord& record) {
  // window_ is a QPointer, so once the kept window is destroyed the next one opened takes its
  // place; later windows are still reported.
  if (!window_) window_ = window;
  if (!options_.printOpened) return;
  std::fprintf(out_, "opened %s tag=%d width=%d height=%d\n", window->objectName().toUtf8().constData(), record.tagged,
               record.width, record.height);
  std::fflush(out_);
}

void ScriptedRun::PrintLine(const QString& line) {
  std::fprintf(out_, "%s\n", line.toUtf8().constData());
  std::fflush(out_);
}

void ScriptedRun::PrintDialog(const CommonScript::Dialog& dialog) {
  if (!options_.printMessages) return;
  // Dialog texts arrive in GBK; the extra data, when present, is appended after a space.
  QString text = gbk::ToQString(dialog.text);
  if (!dialog.data.empty()) text += QStringLiteral(" ") + gbk::ToQString(dialog.data);
  // CR LF is replaced first so "a\r\nb" becomes "a b"; a lone LF is then replaced on its own.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Commands other than 11, 12, 16, 30 and 31 print nothing.
  switch (dialog.command) {
    case 11:
    case 12:
      PrintLine(QStringLiteral("message: ") + text);
      break;
    case 16:
      PrintLine(QStringLiteral("question: ") + text);
      break;
    case 30:
    case 31:
      PrintLine(QStringLiteral("file: ") + text);
      break;
    default:
      break;
  }
}

void ScriptedRun::Open() {
  if (finished_) return;
  // Without a user the log-in dialog is what the run pictures or fills: wait until it shows.
  if (!app_.LoggedIn() && options_.user.empty() && QApplication::activeModalWidget() == nullptr) {
    waitingForLogin_ = true;
    return;
  }
  started_ = true;
  if (!options_.open) {
    NextStep();
    return;
  }
  // CallFunc is tracked like a step's click, so a modal window it opens while running lets the
  // steps continue inside it.
  auto click = std::make_shared<Click>();
  click->modalBefore = QApplication::activeModalWidget();
  clicks_.push_back(click);
  int result = app_.CallModule(app_.FirstModule(), *options_.open, options_.param);
  if (options_.printOpened) {
    std::fprintf(out_, "CallFunc=%d\n", result);
    std::fflush(out_);
  }
  // The run still goes on to the steps; a later Fail replaces this code with kStepFailed.
  if (app_.FirstModule() == nullptr) exitCode_ = kNoModule;
  ClickReturned(click);
}

void ScriptedRun::ClickReturned(const std::shared_ptr<Click>& click) {
  // The click has left its handler, so a modal window that shows from now on is no longer given to
  // it.
  std::erase(clicks_, click);
  click->returned = true;
  // When the steps already went on inside a modal window this click opened and nothing waits for
  // it, a chain of steps is under way; queuing NextStep again would start a second one.
  if (click->continued && !click->stepsWaiting) return;
  // Marking it continued also makes a late ContinueInModal for this click return early.
  click->continued = true;
  click->stepsWaiting = false;
  QTimer::singleShot(0, this, &ScriptedRun::NextStep);
}

// A continued click whose modalBefore is the active modal window again has seen its own modal
// window close while its handler still runs; a click from the main window has modalBefore null,
// and after its dialog closes activeModalWidget is null again.
std::shared_ptr<ScriptedRun::Click> ScriptedRun::ClickAfterItsModal() const {
  QWidget* modal = QApplication::activeModalWidget();
  for (const std::shared_ptr<Click>& click : clicks_) {
    // clicks_ is searched outermost first and the first match is taken.
    if (click->continued && modal == click->modalBefore) return click;
  }
  return nullptr;
}

QWidget* ScriptedRun::Scope() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (window_) return window_.data();
  return app_.Window();
}

bool ScriptedRun::Loaded(QWidget* window) const {
  // A null window and the main window always count as loaded, so no wait is set up for them.
  if (window == nullptr || window == app_.Window()) return true;
  if (!window->isVisible()) return false;
  // A hidden window never counts as loaded, even with its mark true; a framework window also needs
  // the mark true.
  return !IsFrameworkWindow(window) || window->property(kInitialised).toBool();
}

void ScriptedRun::WhenLoaded(QWidget* window, std::function<void()> then) {
  loading_ = window;
  afterLoad_ = std::move(then);
  // The filter on the window itself is what sees its Show, Hide and property-change events; its
  // destruction also ends the wait, and the timer bounds it.
  window->installEventFilter(this);
  // UniqueConnection keeps repeated waits on the same window from connecting the slot twice.
  connect(window, &QObject::destroyed, this, &ScriptedRun::LoadWaitOver, Qt::UniqueConnection);
  loadLimit_.start(kLoadLimitMs);
}

void ScriptedRun::LoadWaitOver() {
  // With no callback pending this does nothing, so a second trigger, such as the destroyed signal
  // after a Hide, is harmless.
  if (!afterLoad_) return;
  loadLimit_.stop();
  if (loading_) {
    loading_->removeEventFilter(this);
    disconnect(loading_, &QObject::destroyed, this, &ScriptedRun::LoadWaitOver);
  }
  loading_ = nullptr;
  std::function<void()> then = std::move(afterLoad_);
  afterLoad_ = nullptr;
  // Queued rather than called, so the callback runs after the event being filtered has been
  // delivered and not inside eventFilter.
  QTimer::singleShot(0, this, then);
}

bool ScriptedRun::eventFilter(QObject* watched, QEvent* event) {
  if (loading_ && watched == loading_.data()) {
    // The framework's setProperty on the watched window arrives as a DynamicPropertyChange event
    // naming the property.
    bool counted = event->type() == QEvent::DynamicPropertyChange &&
                   static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kInitialised;
    // A plain window ends the wait at its Show; a framework window ends it when Loaded agrees
    // after its mark or its Show.
    if ((counted || event->type() == QEvent::Show) && Loaded(loading_)) {
      LoadWaitOver();
    } else if (event->type() == QEvent::Hide) {
      // It closed before it loaded: the steps address whatever is in front now.
      LoadWaitOver();
    }
  }
  // Any modal window showing wakes a waiting log-in and hands the window to the newest click still
  // in its handler, as clicks_ keeps the innermost last.
  if (event->type() == QEvent::Show && IsModalWindow(watched)) {
    if (waitingForLogin_) {
      waitingForLogin_ = false;
      QTimer::singleShot(0, this, &ScriptedRun::Open);
    }
    if (!clicks_.empty()) {
      std::shared_ptr<Click> click = clicks_.back();
      // Queued, so ContinueInModal checks activeModalWidget after the show has been processed.
      QTimer::singleShot(0, this, [this, click]() { ContinueInModal(click); });
    }
  }
  return QObject::eventFilter(watched, event);
}

void ScriptedRun::ContinueInModal(const std::shared_ptr<Click>& click) {
  // Steps already on their way (inside an earlier modal window of the same click, or one about to
  // run) find this window in front themselves.
  if (click->returned || finished_ || (click->continued && !click->stepsWaiting)) return;
  QWidget* modal = QApplication::activeModalWidget();
  // A show that leaves no modal window, or the same one as before the click, in front is not the
  // click's window.
  if (modal == nullptr || modal == click->modalBefore) return;
  // The step opened a modal window and waits inside it: the next steps address that window.
  click->continued = true;
  click->stepsWaiting = false;
  NextStep();
}

void ScriptedRun::NextStep() {
  if (finished_) return;
  if (std::shared_ptr<Click> click = ClickAfterItsModal()) {
    // The modal window closed, and the handler that opened it goes on (a refresh, typically):
    // the next step runs once it returns.
    click->stepsWaiting = true;
    return;
  }
  QWidget* scope = Scope();
  // After the load NextStep runs again and re-checks the pending click, the scope and the load.
  if (!Loaded(scope)) {
    WhenLoaded(scope, [this]() { NextStep(); });
    return;
  }
  // The end of the steps is reached only with the scope loaded, so the PDF and picture show a
  // loaded window.
  if (nextStep_ >= options_.steps.size()) {
    Finish();
    return;
  }
  // The index moves on before the step runs, so a NextStep re-entered from inside a modal window
  // the step opens takes the following step.
  RunStep(options_.steps[nextStep_++]);
}

void ScriptedRun::RunStep(const ScriptStep& step) {
  QWidget* scope = Scope();
  QString name = QString::fromStdString(step.name);
  // "--print-text *" prints every text of the scope without looking up a control.
  if (step.kind == ScriptStep::Kind::PrintText && name == QLatin1String("*")) {
    for (const QString& line : controls::AllTexts(scope)) PrintLine(line);
    QTimer::singleShot(0, this, &ScriptedRun::NextStep);
    return;
  }
  QWidget* control = controls::Find(scope, name);
  // The main window's own parts (the status text, the side panels) by their object names.
  if (control == nullptr && scope != app_.Window()) control = app_.Window()->findChild<QWidget*>(name);
  if (control == nullptr) {
    Fail(QStringLiteral("%1: no control named %2 in %3").arg(StepText(step), name, scope->objectName()));
    return;
  }
  QString reason;
  switch (step.kind) {
    case ScriptStep::Kind::Set:
      if (!controls::Set(control, QString::fromStdString(step.value), reason)) {
        Fail(StepText(step) + QStringLiteral(": ") + reason);
        return;
      }
      break;
    case ScriptStep::Kind::PrintList: {
      QStringList lines;
      if (!controls::ListLines(control, lines)) {
        Fail(QStringLiteral("%1: %2 is not a list").arg(StepText(step), name));
        return;
      }
      for (const QString& line : lines) PrintLine(line);
      break;
    }
    case ScriptStep::Kind::PrintText: {
      QString text;
      if (!controls::Text(control, text)) {
        Fail(QStringLiteral("%1: %2 shows no text").arg(StepText(step), name));
        return;
      }
      PrintLine(name + QStringLiteral(": ") + text);
      break;
    }
    case ScriptStep::Kind::Click:
      if (!control->isEnabled()) {
        Fail(QStringLiteral("%1: %2 is disabled").arg(StepText(step), name));
        return;
      }
      // ClickStep decides when the next step runs, so no NextStep is queued here.
      ClickStep(control);
      return;
  }
  // Queued, so the loop processes what the set or print caused before the next step.
  QTimer::singleShot(0, this, &ScriptedRun::NextStep);
}

void ScriptedRun::ClickStep(QWidget* control) {
  auto click = std::make_shared<Click>();
  // The modal window in front before the press is kept so that a window the press opens can be
  // told apart from it.
  click->modalBefore = QApplication::activeModalWidget();
  clicks_.push_back(click);
  // A click that opens a modal window returns only when it closes; the steps go on inside it.
  controls::Press(control);
  ClickReturned(click);
}

void ScriptedRun::Fail(const QString& reason) {
  // The first failure wins; later failures and Finish do nothing.
  if (finished_) return;
  std::fprintf(stderr, "nelvar-client: %s\n", reason.toUtf8().constData());
  exitCode_ = kStepFailed;
  finished_ = true;
  // Fail goes straight to End, so a failed run writes no PDF and no picture.
  End();
}

bool ScriptedRun::PrintToPdf(QString& reason) {
  using PageToPdfFn = int (*)(const char*, const char*, char*, int);
  using HtmlToPdfFn = int (*)(const char*, const char*, const char*, char*, int);
  const SharedLibrary* print = app_.PrintLibrary();
  // Both exports must be found; a missing print library or either missing symbol gives the same
  // reason.
  auto pageToPdf = print != nullptr ? print->Function<PageToPdfFn>("PrintPageToPdf") : nullptr;
  auto htmlToPdf = print != nullptr ? print->Function<HtmlToPdfFn>("PrintHtmlToPdf") : nullptr;
  if (pageToPdf == nullptr || htmlToPdf == nullptr) {
    reason = QStringLiteral("the print library cannot write PDF files");
    return false;
  }
  QWidget* scope = Scope();
  std::string pdf = gbk::FromQString(QString::fromLocal8Bit(options_.printToPdf.c_str()));
  // Zeroed so err is a terminated string even when the library writes nothing into it.
  char err[1024] = {};
  int rc = 0;
  // A page path wins over a list; the list is printed as HTML, with the window title as both the
  // caption and the heading passed to ListHtml.
  if (QString page = controls::PagePath(scope); !page.isEmpty()) {
    rc = pageToPdf(gbk::FromQString(page).c_str(), pdf.c_str(), err, sizeof err);
  } else if (QWidget* list = controls::FirstList(scope)) {
    QString caption = scope->windowTitle();
    rc = htmlToPdf(gbk::FromQString(caption).c_str(), gbk::FromQString(controls::ListHtml(list, caption)).c_str(),
                   pdf.c_str(), err, sizeof err);
  } else {
    reason = QStringLiteral("%1 shows no page and no list to print").arg(scope->objectName());
    return false;
  }
  // The library reports success as 0; any other value takes err, in GBK, as the reason.
  if (rc == 0) return true;
  reason = gbk::ToQString(err);
  return false;
}

void ScriptedRun::Finish() {
  if (finished_) return;
  // Set first, so a Fail raised while the PDF or picture is made does nothing.
  finished_ = true;
  if (!options_.printToPdf.empty()) {
    QString reason;
    if (!PrintToPdf(reason)) {
      std::fprintf(stderr, "nelvar-client: --print-to-pdf %s: %s\n", options_.printToPdf.c_str(),
                   reason.toUtf8().constData());
      // A PDF failure does not stop the run: the picture is still attempted and End still runs.
      exitCode_ = kPictureFailed;
    }
  }
  if (!options_.screenshot.empty()) {
    // With wholeWindow only a modal window is grabbed on its own; with no modal window the target
    // is null and the main window is pictured.
    QWidget* target = options_.wholeWindow ? QApplication::activeModalWidget() : Scope();
    // The main window always goes through GrabWithMenus so that the chosen drop-down is included.
    if (target == app_.Window()) target = nullptr;
    QPixmap picture = target != nullptr ? target->grab() : GrabWithMenus(app_.Window(), options_.popupMenu);
    if (!picture.save(QString::fromStdString(options_.screenshot))) {
      std::fprintf(stderr, "nelvar-client: cannot write %s\n", options_.screenshot.c_str());
      exitCode_ = kPictureFailed;
    }
  }
  End();
}

void ScriptedRun::End() {
  loadLimit_.stop();
  // Modal windows still open close as by their exit button; each ends its own wait.
  for (int guard = 0; guard < 32; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    // Hiding it takes it out of activeModalWidget even when close was refused, so the next round
    // handles the window behind it.
    if (modal->isVisible()) modal->hide();
  }
  // Ends the event loop with 0, or kNoModule, kStepFailed or kPictureFailed when one of them was
  // set.
  QApplication::exit(exitCode_);
}
