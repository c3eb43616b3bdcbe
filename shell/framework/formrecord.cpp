/*
 * Walks the focus chain from the window until it returns to the window or ends, and keeps the
 * data-bound controls inside `group` in tab order. Collecting and filling both use that list, and
 * collecting stops at the first failed check.
 */
#include "shell/framework/formrecord.h"

std::vector<TNVDataBinding*> NVDataControls(QWidget* window, QWidget* group) {
  std::vector<TNVDataBinding*> controls;
  QWidget* w = window;
  do {
    if (w == group || group->isAncestorOf(w)) {
      if (auto* binding = dynamic_cast<TNVDataBinding*>(w)) controls.push_back(binding);
    }
    w = w->nextInFocusChain();
  } while (w != nullptr && w != window);
  return controls;
}

bool NVCollectAndCheck(QWidget* window, QWidget* group, NVProperty& record) {
  for (TNVDataBinding* control : NVDataControls(window, group)) {
    if (!control->Check(true)) return false;
    control->Get(record);
  }
  return true;
}

void NVFillFromRecord(QWidget* window, QWidget* group, const NVProperty& record) {
  for (TNVDataBinding* control : NVDataControls(window, group)) control->Set(record);
}
