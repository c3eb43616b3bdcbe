#pragma once
// TSampleFrm: a small application window written the way the module's windows are — its
// control table, then named handlers. The framework tests drive it; the screenshot tool shows it.
#include "shell/framework/formlayout.h"
#include "shell/framework/templatefrm.h"

class TSampleFrm : public TTemplateFrm {
  Q_OBJECT
 public:
  explicit TSampleFrm(QWidget* owner = nullptr, TFormServices* services = nullptr);

  TNVComboBoxEx* cbxBUSMOD;
  TNVEdit* edYURREF;
  TNVComboBoxEx* cbxLONFLG;
  TNVRadioButton* rbtnBusTyp1;
  TNVRadioButton* rbtnBusTyp2;
  TNVCheckBox* chkBusTyp4;
  TNVEdit* edPTENOR;
  TNVEdit* edOTHWAY;
  TNVEdit* edREQAMT;
  TNVDateTimePicker* dtSTADAT;
  TNVEdit* edBUYNAM;
  TNVEdit* edBUYTEL;
  TNVEdit* edBUYEML;
  TNVMemo* memCOMENT;
  TNVListView* lvResult;
  TNVButton* btnSubmit;
  TNVButton* btnExit;

  int initCount = 0;
  int submitCount = 0;
  NVProperty submitted;

 protected:
  void InitForm() override;

 private:
  void btnSubmitClick();
  void btnExitClick();
};
