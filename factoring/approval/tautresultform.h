#pragma once
// TAutResultForm: "审批/撤销结果", the bank's answer to one decision, one line per business:
// its flow instance number, the result (request status and return flag) and the bank's error
// text for a business it refused. Shown modally by the decision windows; Exit or Esc closes it.
#include "factoring/common/windows/resultlist.h"
#include "formats/nvproperty.h"
#include "shell/framework/templatefrm.h"

class TNVButton;
class TNVListView;

class TAutResultForm : public TTemplateFrm {
  Q_OBJECT
 public:
  // `results`: the decision's answer records with their display fields (copied).
  TAutResultForm(QWidget* owner, const NVPropertyVector& results, TFormServices* services = nullptr);

  TNVListView* lvAuthInfo = nullptr;
  TNVButton* btnExit = nullptr;

  static factoring::TColumns Columns();

 protected:
  void InitForm() override;

 private:
  NVPropertyVector results_;
};
