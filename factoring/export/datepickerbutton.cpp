#include "factoring/export/datepickerbutton.h"

#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/recordsettext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvedit.h"

namespace {

// Blanks around a date or a number typed or picked do not count.
NVString Trimmed(const NVString& text) { return NVString(RecordSetText::TrimSpaces(text)); }

}  // namespace

TNVSpeedButton* AddDatePickerButton(TFormLayout& f, TFactoringFrm& window, TNVEdit* edit, const char* name) {
  auto* button = f.Add<TNVSpeedButton>({.name = name, .caption = "...", .beside = true});
  QObject::connect(button, &QAbstractButton::clicked, &window, [&window, edit] {
    // The picker answers blanks when it was cancelled.
    const NVString picked = Trimmed(window.WindowServices().PickDate(edit->Value()));
    if (!picked.empty()) edit->SetValue(picked);
  });
  return button;
}
