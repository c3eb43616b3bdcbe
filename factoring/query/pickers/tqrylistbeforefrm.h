#pragma once
// TQryListBeforeFrm: the picker "查询关联列表" in which an application window (invoice transfer,
// limit change) lets the user choose one of the customer's valid limits to apply against. It
// lists the limits of NTCONLT1 for the request's customer (SELNBR), transaction type (ENTTYP)
// and side (FCTTAG); "选择(&S)" or a double click takes the one selected line.
//
//   TQryListBeforeFrm picker(this, {{"SELNBR", account}, {"ENTTYP", "1"}, {"FCTTAG", "EF"}});
//   if (picker.ShowModal() == TQryListBeforeFrm::kChosen) Use(picker.Business());
#include "factoring/common/windows/resultlist.h"
#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class TNVButton;
class TNVListView;

class TQryListBeforeFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  // The modal result when a limit was chosen.
  static constexpr int kChosen = 1;

  explicit TQryListBeforeFrm(QWidget* owner = nullptr, const NVProperty& request = {},
                             TFactoringFormServices* services = nullptr);

  TNVListView* lvBusiness = nullptr;
  TNVButton* btnSelect = nullptr;
  TNVButton* btnExit = nullptr;

  // The chosen limit: its whole NTCONLT1 record. Empty unless the picker closed with kChosen.
  const NVProperty& Business() const { return business_; }

  void btnSelectClick();
  static factoring::TColumns Columns();

 protected:
  void InitForm() override;

 private:
  NVProperty request_;
  NVPropertyVector rows_;
  NVProperty business_;
};
