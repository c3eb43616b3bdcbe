#pragma once
// The command line's automatic run: --open (with --param), --print-opened, --click and
// --screenshot. It calls CallFunc, reports the windows handed over, presses the named controls
// once the window has loaded, saves the picture and ends the application.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdio>

#include "clientoptions.h"

class ClientApp;
struct EmbedRecord;

class ScriptedRun : public QObject {
  Q_OBJECT
 public:
  ScriptedRun(ClientApp& app, const ClientOptions& options, std::FILE* out);

  // Starts the run on the event loop; the application exits with its result when done.
  void Start();

  // How long a window gets to load after it shows, and after each click.
  static constexpr int kSettleMs = 400;

 private:
  void Open();
  void NextClick();
  void Finish();
  void Report(QWidget* window, const EmbedRecord& record);

  ClientApp& app_;
  const ClientOptions& options_;
  std::FILE* out_;
  QPointer<QWidget> window_;
  size_t nextClick_ = 0;
  int exitCode_ = 0;
};

// Presses the control `name` inside `window` (a button is clicked; any other control gets a
// left click at its centre). False when no visible control has that object name.
bool PressControl(QWidget* window, const QString& name);
