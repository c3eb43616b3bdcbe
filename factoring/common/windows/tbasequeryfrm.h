#pragma once
// TBaseQueryFrm: the business list of one side (export or import): conditions, the list of
// business found by the pending-business service, and below a splitter the two detail pages
// "交易明细" and "业务流程". A concrete window is its description (TBusinessListDef): its
// caption and the list's transaction code, NTWAUFQY (approval), NTWCLFQY (cancellation) or
// NTFCTQRY (comprehensive query).
#include <memory>
#include <string>

#include "factoring/common/windows/resultlist.h"
#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class THtmlPageService;
class TNVBrowser;
class TNVButton;
class TNVComboBoxEx;
class TNVDateTimePicker;
class TNVEdit;
class TNVGroupBox;
class TNVListView;
class TNVPageControl;

// What a business list window is.
struct TBusinessListDef {
  const char* caption;  // window title (UTF-8 design text)
  const char* code;     // the pending-business transaction code of its list
};

class TBaseQueryFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  enum class Side { Export, Import };

  static constexpr int kDefaultRangeDays = 30;
  static constexpr int kMaxRangeDays = 100;
  static constexpr const char* kFields =
      "C_BUSMOD; YURREF; CONNUM; OPPNAM; IMPNAM; BUSDSC; C_ENTTYP; SELNBR; CCYNBR; TRSDAT; C_RTNFLG; REQNBR";
  // The list's columns; the eighth is captioned by the side ("卖方客户号" / "买方客户号").
  static factoring::TColumns Columns(Side side);

  TNVGroupBox* gbCondition = nullptr;
  TNVComboBoxEx* cbxENTTYP = nullptr;
  TNVEdit* edYURREF = nullptr;
  TNVEdit* edUser = nullptr;
  TNVDateTimePicker* dtBegDate = nullptr;
  TNVDateTimePicker* dtEndDate = nullptr;
  TNVEdit* edCONNUM = nullptr;
  TNVListView* lvLimit = nullptr;
  TNVPageControl* pcDetail = nullptr;
  TNVBrowser* wbDetail = nullptr;
  TNVBrowser* wbFlow = nullptr;
  TNVButton* btnQry = nullptr;
  TNVButton* btnExit = nullptr;

  void btnQryClick();
  // Lists with an outside condition record (the advanced query's) instead of the window's own
  // conditions; FCTTAG and BUSCOD are added, everything else is sent as given.
  void QueryWith(const NVProperty& conditions);
  // Shows the details of the one selected line; blanks the pages otherwise.
  void lvLimitSelectItem();

  const NVPropertyVector& Rows() const { return rows_; }
  Side WindowSide() const { return side_; }
  // The lines selected in the list, in list order, each with its whole record.
  NVPropertyVector SelectedLines() const;
  // The answer record of the list line `line` (found by REQNBR); false when there is none.
  bool AnswerRecord(const NVProperty& line, NVProperty& record) const;
  // The detail record and its rows loaded for the detail page of the selected business; empty
  // when none is shown.
  const NVProperty& LoadedDetail() const { return detail_; }
  const NVPropertyVector& LoadedDetailRows() const { return detailRows_; }

  // A button of the concrete window, placed before the exit button.
  TNVButton* AddButton(const char* name, const char* caption);
  // A panel of the concrete window, placed below the detail pages.
  void AddBelowPages(QWidget* panel);

 protected:
  TBaseQueryFrm(Side side, const TBusinessListDef& def, QWidget* owner, TFactoringFormServices* services);

  void InitForm() override;
  // Fills the two pages for `record` (the pages are blank when this is called), keeping the
  // detail record and rows it loads in detail_ and detailRows_.
  virtual void ShowBusiness(const NVProperty& record);
  void BlankPages();

 private:
  void RunQuery();
  void List(NVProperty conditions);

  Side side_;
  std::string code_;
  NVPropertyVector rows_;
  std::unique_ptr<THtmlPageService> pages_;  // the two detail pages' files

 protected:
  NVProperty detail_;
  NVPropertyVector detailRows_;
};
