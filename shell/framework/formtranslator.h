#pragma once
// TFormTranslator: sets one translated text property of a control, table-driven by the kind of
// control. Properties (case does not matter): Caption (labels, buttons, check and radio boxes,
// group boxes, tab pages, the window title), Hint (tool tip), Text (edits, labels, editable
// combos), Items (combo items, one per line; keyed combos keep their keys), Columns (list
// column titles, one per line), EditLabel.Caption (the label of a labelled edit).
#include <QObject>
#include <string_view>

class TFormTranslator {
 public:
  // Sets `property` of `control` to `content` (bytes in `charset`); false when the control
  // has no such property.
  static bool Apply(QObject* control, std::string_view property, std::string_view content, int charset);
};
