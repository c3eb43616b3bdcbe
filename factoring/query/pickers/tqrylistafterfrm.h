#pragma once
// TQryListAfterFrm: the picker "查询关联列表" in which an application window (financing, credit
// note, indirect payment, payment confirmation) lets the user choose one business and some of
// its invoices. The businesses come from NTCONLT2 for the request's customer (SELNBR),
// transaction type (ENTTYP) and side (FCTTAG); selecting one lists its invoices (NTIVCLST) with
// check boxes. "选择(&S)" takes the selected business and the checked invoices.
//
// With FCTTAG "IF" (import) the financing columns are hidden; the chosen invoice records still
// carry their fields.
#include "factoring/common/windows/resultlist.h"
#include "factoring/common/windows/tfactoringfrm.h"
#include "formats/nvproperty.h"

class TNVButton;
class TNVListView;

class TQryListAfterFrm : public TFactoringFrm {
  Q_OBJECT
 public:
  // The modal result when a business and at least one invoice were chosen.
  static constexpr int kChosen = 1;

  explicit TQryListAfterFrm(QWidget* owner = nullptr, const NVProperty& request = {},
                            TFactoringFormServices* services = nullptr);

  TNVListView* lvBusiness = nullptr;
  TNVListView* lvInvoice = nullptr;
  TNVButton* btnAll = nullptr;
  TNVButton* btnNone = nullptr;
  TNVButton* btnSelect = nullptr;
  TNVButton* btnExit = nullptr;

  // The chosen business (its whole NTCONLT2 record) and the checked invoices (whole NTIVCLST
  // records, in list order). Empty unless the picker closed with kChosen.
  const NVProperty& Business() const { return business_; }
  const NVPropertyVector& Invoices() const { return invoices_; }

  void lvBusinessSelectItem();
  void btnAllClick();
  void btnNoneClick();
  void btnSelectClick();

  static factoring::TColumns BusinessColumns();
  static factoring::TColumns InvoiceColumns();
  // The invoice columns hidden for the import side: "融资比例" and "可融资金额".
  static constexpr int kRatioColumn = 7;
  static constexpr int kFinanceableColumn = 8;

 protected:
  void InitForm() override;

 private:
  void CheckAllInvoices(bool checked);
  bool SelectedBusiness(NVProperty& record) const;

  NVProperty request_;
  NVPropertyVector businesses_;
  NVPropertyVector invoiceRows_;
  NVProperty business_;
  NVPropertyVector invoices_;
};
