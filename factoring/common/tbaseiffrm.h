#pragma once
// TBaseIFFrm: the detail-query window of one side (export or import): a factoring account box
// with its name, a counterparty name, a date range and a currency as conditions, and a result
// list whose columns and query each concrete window supplies.
#include "formats/nvproperty.h"
#include "shell/templatefrm.h"

class TNVButton;
class TNVComboBoxEx;
class TNVDateTimePicker;
class TNVEdit;
class TNVGroupBox;
class TNVListView;

class TBaseIFFrm : public TTemplateFrm {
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

 protected:
  // `caption` and `heading` are the window's title and list heading (UTF-8 design texts);
  // `columns` the captions of the result list in order and `fields` its column field list.
  TBaseIFFrm(Side side, const char* caption, const char* heading, const QStringList& columns,
             NVString fields, QWidget* owner);

  // The window's query: one detail service with the condition record.
  virtual bool Query(const NVProperty& conditions, NVPropertyVector& rows) = 0;
  // Runs after every query, whether it succeeded or not.
  virtual void AfterQuery() {}

  void InitForm() override;
  const NVString& Fields() const { return fields_; }
  // The layout's last container, for windows that add rows under the list.
  QWidget* ResultArea() const;

 private:
  void LoadAccounts();
  void LoadCurrencies();
  void RunQuery();

  Side side_;
  NVString fields_;
  NVPropertyVector accounts_;
};
