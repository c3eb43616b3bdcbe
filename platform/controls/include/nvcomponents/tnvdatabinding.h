#pragma once
// TNVDataBinding: what every data-bound control shares — the field it stands for, its display
// name, its rules, and moving its value between the screen and a record.
#include "formats/nvproperty.h"
#include "nvcomponents/nvcomponentsexport.h"
#include "nvcomponents/nvfieldrules.h"

class QWidget;

class NVCOMPONENTS_EXPORT TNVDataBinding {
 public:
  virtual ~TNVDataBinding();

  void SetField(const NVString& field) { rules_.field = field; }
  const NVString& Field() const { return rules_.field; }
  void SetCtrlName(const NVString& name) { rules_.ctrlName = name; }
  const NVString& CtrlName() const { return rules_.ctrlName; }
  void SetAllowEmpty(bool allow) { rules_.allowEmpty = allow; }
  bool AllowEmpty() const { return rules_.allowEmpty; }
  void SetMaxLength(int bytes) { rules_.maxLength = bytes; }
  int MaxLength() const { return rules_.maxLength; }
  void SetTextType(NVTextType type) {
    rules_.type = type;
    RulesChanged();
  }
  NVTextType TextType() const { return rules_.type; }
  void SetRules(const NVFieldRules& rules);
  const NVFieldRules& Rules() const { return rules_; }

  // The control's value as the record carries it: bank text, GBK in every language (nvtext.h).
  virtual NVString Value() const = 0;
  virtual void SetValue(const NVString& value) = 0;
  virtual QWidget* Widget() = 0;

  // Applies the rules. A disabled control passes unchecked. On failure and with `report` set,
  // the failure goes to the window's reporter and the focus moves to the control.
  bool Check(bool report = true);
  // Stores the value under the field name (nothing when the control has no field).
  void Get(NVProperty& record) const;
  // Takes the value of the field from `record` when the record holds that field.
  void Set(const NVProperty& record);

 protected:
  // Called after the text type or the rules change, for controls that mirror them on screen.
  virtual void RulesChanged() {}

  NVFieldRules rules_;
};
