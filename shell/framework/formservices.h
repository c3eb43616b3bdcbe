#pragma once
// TFormServices: what the window framework needs from its surroundings — the host main window
// and host values, the current character set and the window's control texts, the host's
// message box, question, date picker, file dialogs, business-mode description and status line,
// and the
// window-geometry store.
//
// Windows use the module's services (Module(), over the host context, the resource catalogue
// and the host services); a test hands its own to the window's constructor.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/nvproperty.h"
#include "shell/catalogue/resourcecatalogue.h"

class TFormServices {
 public:
  virtual ~TFormServices() = default;

  // The host main window (SYS:BASEDLL:MAINFORM); 0 when there is none.
  virtual std::intptr_t MainForm() = 0;
  // SYS:BASE:SIMULATETAB is set: Enter acts as Tab.
  virtual bool SimulateTab() = 0;
  // The host's scale factor SYS:BASE:DPI (1 at normal size).
  virtual double Scale() = 0;
  // The current character set (936, 950, 437, ...).
  virtual int Charset() = 0;
  // The control texts of window `formId` in `charset`; false when they cannot be read.
  virtual bool FormTexts(const NVString& formId, int charset, TFormTexts& texts) = 0;
  // Shows a message box for a message request or plain text (the shell's host services).
  virtual void ShowMsg(const NVString& text) = 0;
  // The display text of a message request without its code, or of interface text (labels,
  // list entries such as "BCL0004").
  virtual NVString ComposeText(const NVString& request) = 0;
  // Asks a yes/no question (message request or plain text); true for yes.
  virtual bool AskYesNo(const NVString& text) = 0;
  // The host's date picker opened on `date` (YYYYMMDD); the chosen date, empty when cancelled.
  virtual NVString PickDate(const NVString& date) = 0;
  // The host's description of business mode `busMod` of business code `busCod`.
  virtual void ShowBusinessMode(const NVString& busCod, const NVString& busMod) = 0;
  // The host's open-file dialog with `title` and a Qt filter ("Excel (*.xlsx);;Text (*.csv *.txt)");
  // the chosen path (GBK), empty when cancelled.
  virtual NVString ChooseOpenFile(const NVString& title, const NVString& filter) = 0;
  // The host's save-file dialog suggesting the file name `name`; the chosen path, empty when
  // cancelled.
  virtual NVString ChooseSaveFile(const NVString& title, const NVString& filter, const NVString& name) = 0;
  // Puts a text (message request or interface text) in the host's status line.
  virtual void ShowMainStatus(const NVString& text) = 0;
  // Records the window geometry (WIDTH, HEIGHT, LEFT, TOP as decimal texts) under `key`.
  virtual void SaveGeometry(const NVString& key, const NVProperty& geometry) = 0;
  // What SaveGeometry recorded under `key`; empty when nothing was.
  virtual NVProperty LoadGeometry(const NVString& key) = 0;

  // The module's services.
  static TFormServices& Module();
};
