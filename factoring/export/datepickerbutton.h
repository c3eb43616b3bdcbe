#pragma once
// The "..." button beside a date edit of an invoice dialog: it opens the date picker on the
// edit's date and puts the chosen date into the edit; a cancelled picker changes nothing.
#include "shell/framework/formlayout.h"

class TFactoringFrm;
class TNVEdit;
class TNVSpeedButton;

// Adds the button named `name` on the row of `edit` (the control added last).
TNVSpeedButton* AddDatePickerButton(TFormLayout& f, TFactoringFrm& window, TNVEdit* edit, const char* name);
