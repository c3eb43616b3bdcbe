#pragma once
// TAdvInfoQryFrm: "高级综合查询", the advanced query of the comprehensive queries: the base
// conditions and eight business-state boxes. "确定(&Q)" checks the dates (at most 100 days) and
// the fields and closes with kAccepted; Conditions() is then the list query's condition record,
// with the states chosen in AUTSTR (three-letter request states AUT BNK NTE FIN) and RTNSTR
// (one-letter return flags S R F D C of finished business). "取消(&X)" and Esc close without.
#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class TNVButton;
class TNVCheckBox;
class TNVComboBoxEx;
class TNVDateTimePicker;
class TNVEdit;
class TNVGroupBox;

class TAdvInfoQryFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  static constexpr int kAccepted = 1;
  static constexpr int kMaxRangeDays = 100;
  static constexpr int kDefaultRangeDays = 99;

  // `side`: "E" (export, transaction types NCENTTP1) or "I" (import, NCENTTP2).
  explicit TAdvInfoQryFrm(QWidget* owner = nullptr, const NVString& side = "E",
                          TFactoringFormServices* services = nullptr);

  TNVCheckBox* chkToAut = nullptr;
  TNVCheckBox* chkBankAccept = nullptr;
  TNVCheckBox* chkAutFinish = nullptr;
  TNVCheckBox* chkSuccess = nullptr;
  TNVCheckBox* chkReject = nullptr;
  TNVCheckBox* chkFail = nullptr;
  TNVCheckBox* chkExceed = nullptr;
  TNVCheckBox* chkCancel = nullptr;
  TNVGroupBox* gbCondition = nullptr;
  TNVEdit* edCONNUM = nullptr;
  TNVEdit* edYURREF = nullptr;
  TNVComboBoxEx* cbxENTTYP = nullptr;
  TNVEdit* edUser = nullptr;
  TNVDateTimePicker* dtBegDate = nullptr;
  TNVDateTimePicker* dtEndDate = nullptr;
  TNVButton* btnOK = nullptr;
  TNVButton* btnCancel = nullptr;

  // The condition record; set when the dialog closed with kAccepted.
  const NVProperty& Conditions() const { return conditions_; }

  void btnOKClick();

 protected:
  void InitForm() override;

 private:
  NVString side_;
  NVProperty conditions_;
};

namespace factoring {

// The chosen states: AUTSTR from the request-state boxes (AUT, BNK, NTE, and FIN once when any
// box of finished business is checked) and RTNSTR from the finished boxes (S, R, F, D, C).
struct TStateChoice {
  bool toAut, bankAccept, autFinish, success, reject, fail, exceed, cancel;
};
void StateStrings(const TStateChoice& choice, NVString& autstr, NVString& rtnstr);

}  // namespace factoring
