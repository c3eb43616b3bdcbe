#pragma once
// TReceivableAccountQueryFrm: the receivables of one export account, with the number of
// invoices and their total under the list. The total adds only amounts of one currency: with
// "all" currencies chosen it shows one total per currency of the list.
#include "factoring/common/windows/tbaseexportiffrm.h"

class TNVLabel;

class TReceivableAccountQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TReceivableAccountQueryFrm(QWidget* owner = nullptr, TFactoringFormServices* services = nullptr);

  TNVLabel* Num = nullptr;
  TNVLabel* Sum = nullptr;

 protected:
  // Count and totals of the listed invoices, after every query.
  void AfterQuery() override;
};
