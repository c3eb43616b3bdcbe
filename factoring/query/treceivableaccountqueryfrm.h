#pragma once
// TReceivableAccountQueryFrm: the receivables of one export account, with the number of
// invoices and their total under the list.
#include "tbaseexportiffrm.h"

class TNVLabel;

class TReceivableAccountQueryFrm : public TBaseExportIFFrm {
  Q_OBJECT
 public:
  explicit TReceivableAccountQueryFrm(QWidget* owner = nullptr);

  TNVLabel* Num = nullptr;
  TNVLabel* Sum = nullptr;

 protected:
  bool Query(const NVProperty& conditions, NVPropertyVector& rows) override;
  // Count and total of the listed invoices, after every query.
  void AfterQuery() override;
};
