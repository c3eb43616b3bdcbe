#pragma once
// TLimitChangeFrm: the limit change application — the exporter asks the bank to change an
// approved limit (amount, validity, payment term, credit-period basis, payment way). The limit
// is chosen in the limit picker; its current terms show on the left and pre-set the new terms
// on the right. The submission sends the requested terms (NTCHGFCTX) and the terms before the
// change under their "before" names (NTBFRFCTX) as NTCHGFCT. Opened from the menu only, empty.
#include <memory>

#include "factoring/common/windows/tapplicationfrm.h"
#include "formats/nvproperty.h"

class QLabel;
class TNVButton;
class TNVComboBoxEx;
class TNVEdit;
class TNVRichEdit;
class TNVSpeedButton;
class TSellerChain;

class TLimitChangeFrm : public TApplicationFrm {
  Q_OBJECT
 public:
  explicit TLimitChangeFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);
  ~TLimitChangeFrm() override;

  TNVComboBoxEx* cbxBUSMOD = nullptr;
  TNVSpeedButton* ModeViewBtn = nullptr;
  TNVButton* btnQry = nullptr;
  TNVComboBoxEx* cbxSELNBR = nullptr;
  TNVEdit* edFCTNAM = nullptr;
  TNVEdit* edBUYNAM = nullptr;
  TNVEdit* edYURREF = nullptr;
  TNVEdit* edIMPNAM = nullptr;
  TNVEdit* edCONNUM = nullptr;
  TNVEdit* edBUSDSC = nullptr;

  TNVEdit* edCLTAMT = nullptr;
  TNVEdit* edSTRDAT = nullptr;
  TNVEdit* edENDDAT = nullptr;
  TNVEdit* edPTENOR = nullptr;
  TNVEdit* edPFDFLG = nullptr;
  TNVEdit* edPAYWAY = nullptr;
  TNVEdit* edOTHWAY = nullptr;

  TNVEdit* edAPPCCL = nullptr;
  TNVEdit* edBEGDAT = nullptr;
  TNVSpeedButton* btnBEGDAT = nullptr;
  TNVEdit* edFINDAT = nullptr;
  TNVSpeedButton* btnFINDAT = nullptr;
  TNVEdit* edTENNOR = nullptr;
  TNVComboBoxEx* cbxPAYFAG = nullptr;
  TNVComboBoxEx* cbxTENFAG = nullptr;
  TNVEdit* edOTHPAY = nullptr;

  TNVRichEdit* edCOMMTS = nullptr;
  TNVButton* OkBtn = nullptr;
  TNVButton* CancelBtn = nullptr;

  // The limit chosen in the picker; empty until one is.
  const NVProperty& Limit() const { return limit_; }

  void cbxBUSMODChange();
  void btnQryClick();
  void edPAYWAYChange();
  void cbxTENFAGChange();
  void btnBEGDATClick();
  void btnFINDATClick();
  void OkBtnClick();

 protected:
  void OpenForm() override;
  void SaveDraftState(NVIniPlus& draft) const override;
  void RestoreDraftState(const NVIniPlus& draft) override;

 private:
  // Shows the chosen limit's terms and pre-sets the new ones from them.
  void ShowLimit();
  // The continuation field and its caption follow the payment way: shown for "T" only; a
  // hidden field is also disabled, so that it is neither checked nor required.
  void ShowContinuation(TNVEdit* field, bool shown);
  void PickInto(TNVEdit* date);
  // The text of `code` in code table `table`; empty when it has none.
  NVString CodeText(const char* table, const NVString& code);
  // The code of `text` in code table `table`; empty when it has none.
  NVString TextCode(const char* table, const NVString& text);

  NVProperty limit_;
  std::unique_ptr<TSellerChain> seller_;
};
