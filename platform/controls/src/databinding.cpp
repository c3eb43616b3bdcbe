/*
 * Behaviour shared by data-bound controls: checking a value against its field rules and moving it
 * between control and record under the rules' field name; a failed check is reported to the
 * nearest TNVCheckReporter.
 */
#include <QWidget>

#include "nvcomponents/tnvcheckreporter.h"
#include "nvcomponents/tnvdatabinding.h"

TNVCheckReporter::~TNVCheckReporter() = default;

TNVCheckReporter* TNVCheckReporter::For(QWidget* control) {
  // The search starts at the control itself, then climbs its parents.
  for (QWidget* w = control; w != nullptr; w = w->parentWidget()) {
    if (auto* reporter = dynamic_cast<TNVCheckReporter*>(w)) return reporter;
  }
  return nullptr;
}

TNVDataBinding::~TNVDataBinding() = default;

void TNVDataBinding::SetRules(const NVFieldRules& rules) {
  rules_ = rules;
  RulesChanged();
}

bool TNVDataBinding::Check(bool report) {
  QWidget* w = Widget();
  // A disabled control always passes.
  if (w != nullptr && !w->isEnabled()) return true;
  NVString failure = NVCheckText(Value(), rules_);
  if (failure.empty()) return true;
  if (!report || w == nullptr) return false;
  if (TNVCheckReporter* reporter = TNVCheckReporter::For(w)) reporter->ReportCheckFailure(w, failure);
  // Focus moves to the failing control so the user lands on it.
  w->setFocus(Qt::OtherFocusReason);
  return false;
}

void TNVDataBinding::Get(NVProperty& record) const {
  // A control with no field name neither writes nor reads records.
  if (rules_.field.empty()) return;
  record[rules_.field] = Value();
}

void TNVDataBinding::Set(const NVProperty& record) {
  if (rules_.field.empty()) return;
  auto it = record.find(rules_.field);
  // A record without the field leaves the control's value unchanged.
  if (it != record.end()) SetValue(it->second);
}
