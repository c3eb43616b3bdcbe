#pragma once
// The command line's automatic run: --open (with --param), --print-opened, the steps (--set,
// --click, --print-list, --print-text), --print-messages and --screenshot. It calls CallFunc,
// waits until the opened window has loaded, runs the steps in order — inside a modal window a
// step opened while it shows —, saves the picture, closes what is still modal and ends the
// application with the run's exit code.
//
// "Loaded": a window of the module's framework (a TTemplateFrm, or any window carrying the
// framework's dynamic property nvInitialised) has run its deferred initialisation since it last
// showed, which the framework marks by nvInitialised turning true; any other window is loaded
// once it shows.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "clientoptions.h"
#include "commonscript.h"

class ClientApp;
struct EmbedRecord;

class ScriptedRun : public QObject {
  Q_OBJECT
 public:
  ScriptedRun(ClientApp& app, const ClientOptions& options, std::FILE* out);
  ~ScriptedRun() override;

  // Puts "Common" in its scripted mode with the command line's answers, so that no dialog
  // waits for a person; call before the log-in. False (with the reason on stderr) when Common
  // cannot be scripted.
  bool Prepare();
  // Starts the run on the event loop; the application exits with its result when done.
  void Start();

  // The longest a window may take to load before the run gives up on it.
  static constexpr int kLoadLimitMs = 60000;

  // Exit codes of a run.
  static constexpr int kNoModule = 3;
  static constexpr int kStepFailed = 4;
  static constexpr int kPictureFailed = 5;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A step's click (or --open's CallFunc) while its handler runs. A click that opens a modal
  // window returns only once that window has closed and the handler has done what follows it
  // (a window typically refreshes its list then), so the steps continue inside the modal window
  // and, once it has closed, wait for the click to return.
  struct Click {
    QPointer<QWidget> modalBefore;
    bool returned = false;
    bool continued = false;
    bool stepsWaiting = false;  // the next step waits for this click to return
  };

  void Open();
  void NextStep();
  void RunStep(const ScriptStep& step);
  void ClickStep(QWidget* control);
  void ContinueInModal(const std::shared_ptr<Click>& click);
  // Marks the click returned and runs the next step unless the steps went on inside a modal
  // window it opened and do not wait for it.
  void ClickReturned(const std::shared_ptr<Click>& click);
  // A click whose modal window has closed while its handler still runs: the steps wait for it.
  std::shared_ptr<Click> ClickAfterItsModal() const;
  void Finish();
  // --print-to-pdf: the addressed window's page, else its first list, through the print library.
  bool PrintToPdf(QString& reason);
  void Fail(const QString& reason);
  void End();
  void Report(QWidget* window, const EmbedRecord& record);
  void PrintLine(const QString& line);
  void PrintDialog(const CommonScript::Dialog& dialog);

  // The window the steps address: the modal window a step opened while it shows, else the
  // opened window, else the main window.
  QWidget* Scope() const;
  bool Loaded(QWidget* window) const;
  // Calls `then` once `window` has loaded.
  void WhenLoaded(QWidget* window, std::function<void()> then);
  void LoadWaitOver();

  ClientApp& app_;
  const ClientOptions& options_;
  std::FILE* out_;
  CommonScript common_;
  QPointer<QWidget> window_;
  size_t nextStep_ = 0;
  int exitCode_ = 0;
  bool started_ = false;
  bool waitingForLogin_ = false;
  bool finished_ = false;
  std::vector<std::shared_ptr<Click>> clicks_;  // clicks still inside their handler, innermost last

  QPointer<QWidget> loading_;  // the window waited for
  std::function<void()> afterLoad_;
  QTimer loadLimit_;
};
