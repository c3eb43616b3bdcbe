#pragma once
// TLimitApplyFrm: the limit application — the exporter applies for a factoring credit limit on
// one foreign buyer (NTFCTAPP). Opened from the menu with an empty record, or by the export
// comprehensive query with a stored limit application, which it shows pre-filled and sends as a
// new application with a fresh reference.
#include <memory>

#include "factoring/common/windows/tapplicationfrm.h"
#include "formats/nvproperty.h"

class TNVButton;
class TNVCheckBox;
class TNVComboBoxEx;
class TNVEdit;
class TNVLabel;
class TNVRadioButton;
class TNVScrollBox;
class TNVSpeedButton;
class TSellerChain;

class TLimitApplyFrm : public TApplicationFrm {
  Q_OBJECT
 public:
  TLimitApplyFrm(QWidget* owner = nullptr, const NVProperty& passed = {}, TFactoringFormServices* services = nullptr);
  ~TLimitApplyFrm() override;

  TNVScrollBox* NVScrollBox1 = nullptr;
  TNVComboBoxEx* cbxBUSMOD = nullptr;
  TNVSpeedButton* ModeViewBtn = nullptr;
  TNVEdit* edYURREF = nullptr;
  TNVComboBoxEx* cbxLONFLG = nullptr;
  TNVComboBoxEx* cbxBLTYPE = nullptr;
  TNVRadioButton* rbtnBusTyp1 = nullptr;
  TNVRadioButton* rbtnBusTyp2 = nullptr;
  TNVRadioButton* rbtnBusTyp3 = nullptr;
  TNVCheckBox* chkBusTyp4 = nullptr;
  TNVComboBoxEx* cbxSELNBR = nullptr;
  TNVEdit* edSELNAM = nullptr;
  TNVComboBoxEx* cbxSELACC = nullptr;
  TNVComboBoxEx* cbxPrcBrn1 = nullptr;
  TNVComboBoxEx* cbxPrcBrn2 = nullptr;
  TNVEdit* edBUSDCT = nullptr;
  TNVComboBoxEx* cbxTENWAY = nullptr;
  TNVEdit* edOTHWAY = nullptr;
  TNVComboBoxEx* cbxPFDFLG = nullptr;
  TNVEdit* edPTENOR = nullptr;
  TNVEdit* edDBFKTN = nullptr;
  TNVComboBoxEx* cbxDIYTMS = nullptr;
  TNVEdit* edOTHTMS = nullptr;
  TNVComboBoxEx* cbxINVCCY = nullptr;
  TNVEdit* edEXPEOR = nullptr;
  TNVComboBoxEx* cbxCONFLG = nullptr;
  TNVEdit* edOTHIMP = nullptr;
  TNVEdit* edEXPBUY = nullptr;
  TNVEdit* edEXPINV = nullptr;
  TNVEdit* edEXPEVR = nullptr;
  TNVEdit* edEXPOEV = nullptr;
  TNVEdit* edBUSAMT = nullptr;
  TNVEdit* edBUYNAM = nullptr;
  TNVEdit* edBUYZCC = nullptr;
  TNVEdit* edBUYVAT = nullptr;
  TNVEdit* edBUYADD = nullptr;
  TNVEdit* edBUYCTY = nullptr;
  TNVEdit* edBUYSTA = nullptr;
  TNVComboBoxEx* cbxBUYCRY = nullptr;
  TNVEdit* edBUYPST = nullptr;
  TNVEdit* edACCONT = nullptr;
  TNVEdit* edBNKNAM = nullptr;
  TNVEdit* edBRHNAM = nullptr;
  TNVEdit* edFCTNAM = nullptr;
  TNVEdit* edREQAMT = nullptr;
  TNVComboBoxEx* cbxDICONT = nullptr;
  TNVEdit* edBUYACT = nullptr;
  TNVEdit* edBUYTEL = nullptr;
  TNVEdit* edBUYFAX = nullptr;
  TNVEdit* edBUYEML = nullptr;
  TNVEdit* edSELCON = nullptr;
  TNVEdit* edSELTEL = nullptr;
  TNVEdit* edSELFAX = nullptr;
  TNVEdit* edSELEML = nullptr;
  TNVButton* btnSubmit = nullptr;
  TNVButton* btnExit = nullptr;

  void cbxBUSMODChange();
  void cbxTENWAYChange();
  void cbxDIYTMSChange();
  void cbxBLTYPEChange();
  void cbxINVCCYChange();
  void rbtnBusTypClick();
  // Leaving the country box with a text that is no entry of the list: "NVIF035" there.
  bool cbxBUYCRYExit();
  void btnSubmitClick();

 protected:
  void OpenForm() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadCurrencies();
  void Prefill();
  // The country entry whose text is `text`, or whose text after its code is; -1 when none.
  int CountryIndex(const NVString& text) const;

  NVProperty passed_;
  std::unique_ptr<TSellerChain> seller_;
};
