#pragma once
// TBaseIFFrm: the detail-query window of one side (export or import): a factoring account box
// with its name, a counterparty name, a date range and a currency as conditions, and a result
// list. A concrete window is its description (TDetailQueryDef): caption, list heading, columns
// and the detail service its query runs.
#include <vector>

#include "factoring/common/windows/resultlist.h"
#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class TNVButton;
class TNVComboBoxEx;
class TNVDateTimePicker;
class TNVEdit;
class TNVGroupBox;
class TNVListView;

// What a detail-query window is: the rows of its description.
struct TDetailQueryDef {
  const char* caption;  // window title (UTF-8 design text)
  const char* heading;  // the result list's heading
  std::vector<factoring::TColumn> columns;
  // The detail service of the window's query.
  bool (factoring::TFactoringServices::*query)(const NVProperty& conditions, NVPropertyVector& rows);
};

class TBaseIFFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  enum class Side { Export, Import };

  // The range the dates open with: the last 30 days up to the bank's date.
  static constexpr int kDefaultRangeDays = 30;
  // The longest range a query may cover.
  static constexpr int kMaxRangeDays = 100;

  TNVComboBoxEx* cbxFCTVAL = nullptr;
  TNVEdit* edFCTNAM = nullptr;
  TNVEdit* NVEdit1 = nullptr;
  TNVDateTimePicker* dtSTADAT = nullptr;
  TNVDateTimePicker* dtENDDAT = nullptr;
  TNVComboBoxEx* cbxIVCCCY = nullptr;
  TNVGroupBox* gbResult = nullptr;
  TNVListView* lvResult = nullptr;
  TNVButton* btnQry = nullptr;
  TNVButton* btnExit = nullptr;

  // Runs the query flow (the query button).
  void btnQryClick();
  void cbxFCTVALChange();

  // The column field list of the result list.
  const NVString& Fields() const { return fields_; }

 protected:
  TBaseIFFrm(Side side, const TDetailQueryDef& def, QWidget* owner, TFactoringFormServices* services);

  // The window's query: its detail service with the condition record.
  virtual bool Query(const NVProperty& conditions, NVPropertyVector& rows);
  // Runs after every query, whether it succeeded or not.
  virtual void AfterQuery() {}

  void InitForm() override;
  // The layout's last container, for windows that add rows under the list.
  QWidget* ResultArea() const;

 private:
  void LoadAccounts();
  void LoadCurrencies();
  void RunQuery();

  Side side_;
  const TDetailQueryDef& def_;
  NVString fields_;
  NVPropertyVector accounts_;
};
