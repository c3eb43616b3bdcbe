#pragma once
// TControlRow and TFormLayout: a window declares its controls as the rows of its control
// table, in tab order, and the layout builds, names, rules and places them.
//
//   TFormLayout f(this);
//   f.BeginGroup("GroupBox1", "业务信息");
//   edYURREF = f.Add<TNVEdit>({.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF",
//                              .required = true, .maxLength = 30});
//   edPTENOR = f.Add<TNVEdit>({.name = "edPTENOR", .caption = "付款期限:", .field = "PTENOR",
//                              .required = true, .maxLength = 3, .type = NVTextType::Digits,
//                              .suffix = "天"});
//   f.End();
//   f.BeginButtons();
//   btnSubmit = f.Add<TNVButton>({.name = "btnSubmit", .caption = "提交(&S)"});
//   f.End();
//
// Captions are the design-time texts (UTF-8 in the source); the catalogue's control texts
// replace them for the current character set. A control's display name in messages is its
// caption without the colon and the accelerator ("业务参考号"), unless `.display` says otherwise.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <type_traits>
#include <vector>

#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcheckbox.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvdatabinding.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlabelededit.h"
#include "nvcomponents/tnvlistview.h"
#include "nvcomponents/tnvmemo.h"
#include "nvcomponents/tnvradiobutton.h"
#include "nvcomponents/tnvrichedit.h"

// One row of a window's control table. Designated initialisers must follow this order.
struct TControlRow {
  const char* name = "";          // object name: the control's name in the window's table
  const char* caption = nullptr;  // row label; the own text of buttons, check and radio boxes, labels
  const char* field = nullptr;    // data field (data-bound controls)
  bool required = false;          // may not be empty
  int maxLength = 0;              // in bytes; 0: no limit
  NVTextType type = NVTextType::Any;
  const char* hint = nullptr;        // tool tip
  const char* suffix = nullptr;      // unit text after the control ("天")
  const char* suffixName = nullptr;  // object name of that unit label (e.g. "lbEXPEOR_CCY")
  const char* display = nullptr;     // display name in messages, when not the caption's
  bool beside = false;               // on the row of the previous control
  bool readOnly = false;
  bool disabled = false;
  bool editable = false;              // combo boxes: the user may type
  bool yieldKey = false;              // TNVComboBoxEx: the value is the selected key
  bool checked = false;               // check and radio boxes: checked at start
  const char* codeTable = nullptr;    // TNVComboBoxEx: the code table of SYS:PROP:NEWHOSTPARAM it shows
  const char* defaultCode = nullptr;  // with codeTable: the code selected when the window opens
};

// A code-table combo keeps its table and default code as these dynamic properties, for the
// window that fills it when it opens.
inline constexpr const char* kCodeTableProperty = "nvCodeTable";
inline constexpr const char* kDefaultCodeProperty = "nvDefaultCode";

class TFormLayout {
 public:
  // Lays out `window` (which gets a vertical layout when it has none).
  explicit TFormLayout(QWidget* window);

  // Creates a control of class C in the current container and places it (see TControlRow).
  template <class C>
  C* Add(const TControlRow& item) {
    auto* control = new C(Container());
    control->setObjectName(QString::fromUtf8(item.name));
    if constexpr (std::is_base_of_v<TNVDataBinding, C>) ApplyRules(control, item);
    ApplyCommon(control, item);
    Place(control, item);
    return control;
  }

  // A row that has only a caption; the next controls with `.beside` join it.
  QLabel* Row(const char* caption, const char* labelName = nullptr);
  // A titled group; rows go into it until End().
  TNVGroupBox* BeginGroup(const char* name, const char* caption);
  // A scrolling area; rows and groups go into it until End().
  TNVScrollBox* BeginScroll(const char* name);
  // A plain panel; rows go into it until End().
  TNVPanel* BeginPanel(const char* name);
  // Pages: BeginPages, then BeginPage ... End for each page, then End.
  TNVPageControl* BeginPages(const char* name);
  TNVTabSheet* BeginPage(const char* name, const char* caption);
  // The button bar (right-aligned); buttons go into it until End().
  void BeginButtons();
  // Ends the innermost group, scroll area, panel, page, pages or button bar.
  void End();
  // Empty space that takes what is left (at the current level).
  void Stretch();

  // The display name derived from a caption: "提交(&S)" -> "提交", "业务参考号:" -> "业务参考号".
  static QString DisplayName(const QString& caption);

 private:
  struct Level {
    QWidget* container = nullptr;
    QVBoxLayout* column = nullptr;
    QFormLayout* form = nullptr;      // the rows being added; null until the first row
    QHBoxLayout* lastRow = nullptr;   // the field part of the last row, for `beside`
    QHBoxLayout* buttons = nullptr;   // set while in a button bar
    TNVPageControl* pages = nullptr;  // set while between BeginPages and End
  };

  QWidget* Container() const { return levels_.back().container; }
  QFormLayout* Form();
  void Push(QWidget* container);
  void AddBlock(QWidget* block);
  void ApplyRules(TNVDataBinding* control, const TControlRow& item);
  void ApplyCommon(QWidget* control, const TControlRow& item);
  void Place(QWidget* control, const TControlRow& item);
  QLabel* NewLabel(const char* caption, const QString& name);

  QWidget* window_;
  std::vector<Level> levels_;
};
