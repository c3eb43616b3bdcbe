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
// A window describes what it does in a TInvoiceWindowDef and how it looks in a TInvoiceFormDef;
// BuildForm lays out the form every invoice window shares from that description, with the
// window's own rows added by AddBusinessRows, AddListRows and AddButtons.
#include <QAbstractItemView>
#include <QString>
#include <memory>
#include <span>
#include <vector>

#include "factoring/common/services/tamount.h"
#include "factoring/common/windows/resultlist.h"
#include "factoring/common/windows/tapplicationfrm.h"
#include "factoring/export/tinvoicerowdialog.h"
#include "formats/nvproperty.h"
#include "shell/framework/formlayout.h"

class TNVButton;
class TNVComboBoxEx;
class TNVEdit;
class TNVListView;
class TNVSpeedButton;
class TNVTipLabel;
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

// The customer box (field SELNBR) and its name, read-only beside it.
struct TCustomerRows {
  const char* box;        // cbxSELNBR
  const char* caption;    // "卖方客户号:"
  const char* name;       // edSELNAM
  const char* nameField;  // SELNAM
  const char* display;    // the name's display name in messages: "卖方名称"
};

// The rows of the business group the windows share; a window lists the edits in its own order,
// with its own captions where they differ.
namespace invoicerows {
inline constexpr TControlRow kReference{
    .name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .required = true, .maxLength = 30};
inline constexpr TControlRow kContract{
    .name = "edCONNUM", .caption = "保理业务编号:", .field = "CONNUM", .disabled = true};
// The contract number with the rules of a typed one (required, at most 30 bytes), as the financing,
// the indirect payment and the payment confirmation declare it.
inline constexpr TControlRow kCheckedContract{.name = "edCONNUM",
                                              .caption = "保理业务编号:",
                                              .field = "CONNUM",
                                              .required = true,
                                              .maxLength = 30,
                                              .disabled = true};
inline constexpr TControlRow kFactor{.name = "edIMPNAM", .caption = "保理商名称:", .field = "IMPNAM", .disabled = true};
inline constexpr TControlRow kCategory{.name = "edBUSDSC", .caption = "业务类别:", .field = "BUSDSC", .disabled = true};
constexpr TControlRow Currency(const char* caption) {
  return {.name = "edCCYNBR", .caption = caption, .field = "CCYNBR", .disabled = true};
}
constexpr TControlRow Counterparty(const char* caption) {
  return {.name = "edOPPNAM", .caption = caption, .field = "OPPNAM", .disabled = true};
}
// The total of the invoices, shown grouped.
constexpr TControlRow Total(const char* caption) {
  return {.name = "edTRSAMT", .caption = caption, .field = "TRSAMT", .type = NVTextType::Currency, .disabled = true};
}
// The customer as the transfer and the credit note name it, and as the seller.
inline constexpr TCustomerRows kCustomer{
    .box = "cbxFCTVAL", .caption = "客户号:", .name = "edFCTNAM", .nameField = "FCTNAM", .display = "客户名称"};
inline constexpr TCustomerRows kSeller{
    .box = "cbxSELNBR", .caption = "卖方客户号:", .name = "edSELNAM", .nameField = "SELNAM", .display = "卖方名称"};
}  // namespace invoicerows

// How an invoice window looks: group "业务信息" (mode box, mode view, query, customer, then the
// business rows), group "发票列表" (the red hint and the invoice list), then the buttons.
struct TInvoiceFormDef {
  const char* title;
  const char* modeField;  // the mode box's field
  const char* queryCaption;
  TCustomerRows customer;
  std::span<const TControlRow> businessRows;  // edits after the customer, in tab order (invoicerows)
  const char* hint;
  const char* editCaption = nullptr;  // btnEdit, left of submit and exit (unless AddButtons says otherwise)
  QAbstractItemView::SelectionMode selection = QAbstractItemView::ExtendedSelection;
  int width = 760;
  int height = 520;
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

  // The controls every invoice window has (null until BuildForm; those its rows lack stay null).
  TNVComboBoxEx* cbxBUSMOD = nullptr;
  TNVSpeedButton* ModeViewBtn = nullptr;
  TNVSpeedButton* btnQry = nullptr;
  TNVEdit* edYURREF = nullptr;  // the bank's time stamp when the window opens
  TNVEdit* edCCYNBR = nullptr;
  TNVEdit* edCONNUM = nullptr;
  TNVEdit* edOPPNAM = nullptr;
  TNVEdit* edIMPNAM = nullptr;
  TNVEdit* edBUSDSC = nullptr;
  TNVEdit* edTRSAMT = nullptr;  // the total, grouped; sent as plain TRSAMT
  TNVTipLabel* lbHint = nullptr;
  TNVListView* lvInvoice = nullptr;
  TNVButton* btnEdit = nullptr;  // modify the selected invoice (also a double-click)
  TNVButton* btnOk = nullptr;
  TNVButton* btnExit = nullptr;

 protected:
  TInvoiceApplicationFrm(const TInvoiceWindowDef& def, QWidget* owner, const NVPropertyVector& invoices,
                         const NVProperty& business, TFactoringFormServices* services);
  ~TInvoiceApplicationFrm() override;

  // Lays out the window and connects its controls; call in the window's constructor (the hooks
  // below are the window's own only from there on).
  void BuildForm(const TInvoiceFormDef& form);
  TNVComboBoxEx* CustomerBox() const { return customer_; }
  TNVEdit* CustomerName() const { return customerName_; }

  // ---- what a window adds ----
  // Rows of its own at the end of the business group (the financing's method).
  virtual void AddBusinessRows(TFormLayout&) {}
  // Rows of its own below the invoice list (the transfer's count and sum).
  virtual void AddListRows(TFormLayout&) {}
  // Its buttons left of submit and exit; returns the one that modifies the selected invoice.
  virtual TNVButton* AddButtons(TFormLayout& f, const TInvoiceFormDef& form);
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
  // Opens the row dialog on `invoice`; on OK takes the amount `field` it entered.
  template <class Dialog>
  bool EditAmount(NVProperty& invoice, const char* field) {
    Dialog dialog(this, invoice, &WindowServices());
    if (dialog.ShowModal() != TInvoiceRowDialog::kAccepted) return false;
    SetAmount(invoice, field, FieldOf(dialog.Record(), field));
    return true;
  }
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

  void ConnectControls();
  void BindBusinessEdit(TNVEdit* edit);

  TInvoiceWindowDef def_;
  TNVComboBoxEx* customer_ = nullptr;
  TNVEdit* customerName_ = nullptr;
  TNVButton* edit_ = nullptr;
  NVProperty business_;
  NVPropertyVector invoices_;
  NVProperty passedBusiness_;
  NVPropertyVector passedInvoices_;
  std::unique_ptr<TSellerChain> seller_;
};
