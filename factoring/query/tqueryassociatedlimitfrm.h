#pragma once
// TQueryAssociatedLimitFrm: the limits associated between the customer as seller and his
// buyers, for one factoring account and an optional buyer name.
#include "formats/nvproperty.h"
#include "shell/templatefrm.h"

class TNVButton;
class TNVComboBoxEx;
class TNVEdit;
class TNVListView;

class TQueryAssociatedLimitFrm : public TTemplateFrm {
  Q_OBJECT
 public:
  explicit TQueryAssociatedLimitFrm(QWidget* owner = nullptr);

  TNVComboBoxEx* cbxFCTVAL = nullptr;
  TNVEdit* edFCTNAM = nullptr;
  TNVEdit* edBuyer = nullptr;
  TNVListView* lvLimit = nullptr;
  TNVButton* btnQry = nullptr;
  TNVButton* btnExit = nullptr;

  void btnQryClick();
  void cbxFCTVALChange();

  static constexpr const char* kFields =
      "CONNUM; BUSDSC; SELNAM; BUYNAM; IMPNAM; CLBCCY; STADAT; ENDDAT; C_CLBAMT; C_OTCAMT; C_EXTCOL";

 protected:
  void InitForm() override;

 private:
  NVPropertyVector accounts_;
};
