#pragma once
// TFormServices: what the window framework needs from its surroundings — the host main window
// and host values, the current character set and the window's control texts, the host's
// message box and status line, and the window-geometry store.
//
// Windows use the module's services (Module(), over the host context, the resource catalogue
// and the host services); a test hands its own to the window's constructor.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/nvproperty.h"
#include "shell/resourcecatalogue.h"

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
  // Shows a message box for a message request or plain text (host services, Part of the shell).
  virtual void ShowMsg(const NVString& text) = 0;
  // Puts a text (message request or interface text) in the host's status line.
  virtual void ShowMainStatus(const NVString& text) = 0;
  // Records the window geometry (WIDTH, HEIGHT, LEFT, TOP as decimal texts) under `key`.
  virtual void SaveGeometry(const NVString& key, const NVProperty& geometry) = 0;

  // The module's services.
  static TFormServices& Module();
};
