#pragma once
// TInvoiceTransferFrm: the invoice transfer — the exporter assigns a batch of invoices (at most
// 100) to the bank under one approved limit (NTIVCTRS). The invoices are entered one by one in
// TInvoiceEditFrm or imported from a csv, tab-separated text, xlsx or xls file, and can be saved
// to one of the first three. The window shows the limit's available amount and what remains
// after the invoices, and refuses before sending when they exceed it. Opened from the menu
// empty, or by the export comprehensive query with a stored transfer and its invoices.
#include "factoring/export/tinvoiceapplicationfrm.h"

class TNVLabel;

class TInvoiceTransferFrm : public TInvoiceApplicationFrm {
  Q_OBJECT
 public:
  static constexpr int kMaxInvoices = 100;
  // The import's columns: field, heading, Y when the file may lack the column.
  static constexpr const char* kImportColumns =
      "IVCNBR|发票号码|N,YURREF|业务参考号|Y,IVCCCY|币种|N,C_IVCAMT|金额|N,C_PAYFAG|帐期计算依据|N,"
      "IVCDAT|发票日|N,BASDAT|提单日|Y,OTHDAT|其他日期|Y,DUEDAT|到期日|N";
  static constexpr const char* kSaveMapping =
      "IVCNBR|发票号码,IVCCCY|币种,IVCAMT|金额,C_PAYFAG|帐期计算依据,IVCDAT|发票日,BASDAT|提单日,"
      "OTHDAT|其他日期,DUEDAT|到期日";

  TInvoiceTransferFrm(QWidget* owner = nullptr, const NVPropertyVector& invoices = {}, const NVProperty& business = {},
                      TFactoringFormServices* services = nullptr);

  TNVComboBoxEx* cbxFCTVAL = nullptr;
  TNVEdit* edFCTNAM = nullptr;
  TNVLabel* Num = nullptr;
  TNVLabel* Sum = nullptr;
  TNVLabel* lbAvailable = nullptr;
  TNVButton* btnAdd = nullptr;
  TNVButton* btnModify = nullptr;
  TNVButton* btnDelete = nullptr;
  TNVButton* btnLoad = nullptr;
  TNVButton* btnSave = nullptr;
  TNVButton* btnClear = nullptr;

  // The dialog's uniqueness check: true when no invoice of the list but the one numbered
  // `except` (the invoice being modified; empty when adding) has the record's IVCNBR.
  bool InvoiceNumberFree(const NVProperty& invoice, const NVString& except = {}) const;

  void btnAddClick();
  void btnDeleteClick();
  void btnClearClick();
  void btnLoadClick();
  void btnSaveClick();

 protected:
  void AddListRows(TFormLayout& f) override;
  TNVButton* AddButtons(TFormLayout& f, const TInvoiceFormDef& form) override;
  bool EditInvoice(NVProperty& invoice) override;
  void TotalsChanged() override;
  void LimitBound() override;
  bool CheckBeforeSubmit() override;
  bool CompleteSubmission(NVProperty& header, NVPropertyVector& rows) override;

 private:
  // Every row problem of an import, in file order, as message requests; the first in the order
  // of the checks is `first`.
  struct TImportCheck {
    std::vector<std::pair<int, NVString>> problems;  // file row, message request
    NVString first;
  };
  TImportCheck CheckImport(const NVPropertyVector& rows, const std::vector<int>& rowNumbers) const;
  void ShowImportProblems(const TImportCheck& check);
  void EnableListButtons(bool enabled);
  // The limit's available amount; nullopt when the limit has no ceiling or none is known.
  std::optional<TAmount> Available() const;
};
