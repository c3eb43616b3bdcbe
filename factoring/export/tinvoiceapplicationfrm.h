#pragma once
// TInvoiceApplicationFrm: the base of the application windows whose rows are the invoices of one
// factoring limit — invoice transfer, financing, credit notes, indirect payments, and on the
// import side the outward payment confirmation. On top of
// TApplicationFrm (guarded handlers, modes, collect and submit, lost replies, the draft) it gives:
//
// - the customer box and the name beside it (the customers of the chosen mode);
// - the query button: the customer's limits (TQryListBeforeFrm, the limit only) or a limit with
//   some of its invoices (TQryListAfterFrm), on the application's side (FCTTAG EF or IF); the
//   chosen limit becomes the window's business, its CONNUM, OPPNAM (the buyer on the export
//   side, the seller on the import side), IMPNAM, CCYNBR and BUSDSC fill the limit's edits, and the chosen
//   invoices, preset by the window (PresetInvoice), become the list;
// - the invoice list: the records and the list view hold the same rows in the same order, rows
//   are found by IVCNBR; the total of one amount field is a fixed-point sum (TAmount);
// - modify: one selected row (button or double-click) goes through the window's edit dialog;
// - a stored business (modify from the comprehensive query): its stored field names mapped to
//   the window's on opening and back on submitting; customer and limit can no longer change;
// - submit: the header collected, BUSMOD, CONNUM, RBCHID of the business and BBKNBR of the
//   customer set, the rows mapped back to the stored names, then the window's own completion
//   (CompleteSubmission) and SubmitAndClose;
// - the draft keeps the chosen business and the invoice list.
//
// A window describes itself in a TInvoiceWindowDef and hands its controls over in SetUpInvoices.
#include <QString>
#include <memory>
#include <span>
#include <vector>

#include "formats/nvproperty.h"
#include "resultlist.h"
#include "tamount.h"
#include "tapplicationfrm.h"

class QAbstractButton;
class TNVComboBoxEx;
class TNVEdit;
class TNVListView;
class TSellerChain;

// A field the bank's stored business names differently from the window: IVCMNY (stored) is the
// window's IVCAMT.
struct TStoredName {
  const char* stored;
  const char* window;
};

struct TInvoiceWindowDef {
  factoring::TApplication application;
  factoring::TColumns columns;  // the invoice list's columns
  const char* totalField;       // the amount summed for the total (plain name: RELAMT)
  std::span<const TStoredName> storedNames = {};
  bool picksInvoices = true;      // TQryListAfterFrm (limit and invoices), else TQryListBeforeFrm
  bool checksModeAtQuery = true;  // "CPC0030" when no mode is chosen at the query
  bool normalisesHeader = false;  // the header record normalised before sending
};

class TInvoiceApplicationFrm : public TApplicationFrm {
  Q_OBJECT
 public:
  // The window's business (the stored one, or the limit chosen by the query) and its invoices.
  const NVProperty& Business() const { return business_; }
  const NVPropertyVector& Invoices() const { return invoices_; }
  // The total of the invoices' total field; nullopt when one of them does not read as an amount.
  std::optional<TAmount> Total() const;

  void cbxBUSMODChange();
  void btnQryClick();
  void btnEditClick();
  void btnOkClick();

 protected:
  struct Controls {
    TNVComboBoxEx* modes = nullptr;
    QAbstractButton* modeView = nullptr;
    QAbstractButton* query = nullptr;
    TNVComboBoxEx* customer = nullptr;
    TNVEdit* customerName = nullptr;
    TNVEdit* reference = nullptr;  // YURREF: the bank's time stamp when the window opens
    TNVEdit* currency = nullptr;   // CCYNBR
    TNVEdit* contract = nullptr;   // CONNUM
    TNVEdit* total = nullptr;      // optional: shows the total with grouping
    TNVListView* list = nullptr;
    QAbstractButton* edit = nullptr;  // modify the selected invoice (also a double-click)
    QAbstractButton* submit = nullptr;
    QAbstractButton* exit = nullptr;
  };

  TInvoiceApplicationFrm(const TInvoiceWindowDef& def, QWidget* owner, const NVPropertyVector& invoices,
                         const NVProperty& business, TFactoringFormServices* services);
  ~TInvoiceApplicationFrm() override;

  // Connects the controls; call at the end of the constructor.
  void SetUpInvoices(const Controls& controls);

  // ---- what a window adds ----
  // A chosen invoice's preset values (financing: RELAMT := CRDAMT).
  virtual void PresetInvoice(NVProperty&) {}
  // Opens the window's edit dialog on `invoice`; true (and `invoice` changed) on OK.
  virtual bool EditInvoice(NVProperty& invoice) = 0;
  // After the list or the total changed (the transfer's count, sum and available amount).
  virtual void TotalsChanged() {}
  // The window's limit changed: after a query, a pre-fill, a restored or a discarded draft
  // (Business() may then be empty).
  virtual void LimitBound() {}
  // Before anything is collected (the transfer: no invoices, "NVIF007"); false stops.
  virtual bool CheckBeforeSubmit() { return true; }
  // The header after the base's fields were set, and the rows under their stored names; false
  // stops (the window has said why).
  virtual bool CompleteSubmission(NVProperty&, NVPropertyVector&) { return true; }

  // ---- for the window ----
  // Replaces the list with `invoices` (normalised) and redraws it.
  void SetInvoices(NVPropertyVector invoices);
  // The invoice of the single selected row; -1 when not exactly one row is selected or its
  // invoice is not in the list.
  int SelectedInvoice() const;
  // Sets an amount's plain field and its display form.
  void SetAmount(NVProperty& invoice, const char* field, const NVString& plain);
  // Redraws the list from the invoices, keeping the selected row, and refreshes the totals.
  void Redraw();
  // The total as the windows show it: grouped, two decimals.
  static NVString TotalText(const TAmount& total) { return total.Text(2, true); }
  NVPropertyVector& MutableInvoices() { return invoices_; }
  // Appends one invoice row (list and view).
  void AppendInvoice(NVProperty invoice);
  // Removes invoice `index` (list and view).
  void RemoveInvoice(int index);

  void OpenForm() override;
  void SaveDraftState(NVIniPlus& draft) const override;
  void RestoreDraftState(const NVIniPlus& draft) override;

 private:
  void Prefill();
  void BindLimit(NVProperty limit);
  void ShowLimitFields();
  void RefreshTotals();
  bool PickLimit(NVProperty& limit, NVPropertyVector& invoices);
  bool IsImport() const;

  TInvoiceWindowDef def_;
  Controls c_;
  NVProperty business_;
  NVPropertyVector invoices_;
  NVProperty passedBusiness_;
  NVPropertyVector passedInvoices_;
  std::unique_ptr<TSellerChain> seller_;
};
