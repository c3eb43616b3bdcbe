#pragma once
// TQueryAssociatedLimitFrm: the limits associated between the customer as seller and his
// buyers, for one factoring account and an optional buyer name.
#include "factoring/common/windows/resultlist.h"
#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class TNVButton;
class TNVComboBoxEx;
class TNVEdit;
class TNVListView;

class TQueryAssociatedLimitFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  explicit TQueryAssociatedLimitFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);

  TNVComboBoxEx* cbxFCTVAL = nullptr;
  TNVEdit* edFCTNAM = nullptr;
  TNVEdit* edBuyer = nullptr;
  TNVListView* lvLimit = nullptr;
  TNVButton* btnQry = nullptr;
  TNVButton* btnExit = nullptr;

  void btnQryClick();
  void cbxFCTVALChange();

  static factoring::TColumns Columns();

 protected:
  void InitForm() override;

 private:
  NVString fields_;
  NVPropertyVector accounts_;
};
