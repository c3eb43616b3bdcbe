/*
 * Implements the shared invoice window. BuildForm lays out the controls from a TInvoiceFormDef and
 * ConnectControls wires them; OpenForm then loads the modes and, for a stored business, pre-fills
 * the window. business_ and invoices_ are the state every step shares: the query, Prefill and a
 * restored draft set them, and the list view is rebuilt from invoices_. Each list change ends in
 * RefreshTotals, which updates the total and notifies the subclass and the draft. On submit the
 * header is built from the controls, business_ and the chosen customer, and the rows go back under
 * their stored names before the subclass completes them.
 */
#include "factoring/export/tinvoiceapplicationfrm.h"

#include <QAbstractButton>
#include <QItemSelectionModel>

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/tsellerchain.h"
#include "factoring/query/pickers/tqrylistafterfrm.h"
#include "factoring/query/pickers/tqrylistbeforefrm.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"

namespace {

// Draft section names: the business is kept as a section of one record, the invoices as a section
// of their own.
constexpr const char* kBusinessSection = "BUSINESS";
constexpr const char* kInvoicesSection = "INVOICES";
// The limit fields the window shows, as the pickers' records name them after BindLimit.
constexpr const char* kLimitFields[] = {"CONNUM", "OPPNAM", "IMPNAM", "CCYNBR", "BUSDSC"};

}  // namespace

// Only stores the definition and the passed records; no control exists until the subclass calls
// BuildForm. A non-empty passed business marks a stored business for the rest of the window's
// life.
TInvoiceApplicationFrm::TInvoiceApplicationFrm(const TInvoiceWindowDef& def, QWidget* owner,
                                               const NVPropertyVector& invoices, const NVProperty& business,
                                               TFactoringFormServices* services)
    : TApplicationFrm(def.application, owner, services),
      def_(def),
      passedBusiness_(business),
      passedInvoices_(invoices) {}

TInvoiceApplicationFrm::~TInvoiceApplicationFrm() = default;

void TInvoiceApplicationFrm::BuildForm(const TInvoiceFormDef& form) {
  setWindowTitle(QString::fromUtf8(form.title));
  TFormLayout f(this);
  f.BeginGroup("GroupBox1", "业务信息");
  cbxBUSMOD =
      f.Add<TNVComboBoxEx>({.name = "cbxBUSMOD", .caption = "业务模式:", .field = form.modeField, .required = true});
  ModeViewBtn = f.Add<TNVSpeedButton>({.name = "ModeViewBtn", .caption = "查模式", .beside = true});
  btnQry = f.Add<TNVSpeedButton>({.name = "btnQry", .caption = form.queryCaption, .beside = true});
  const TCustomerRows& customer = form.customer;
  customer_ =
      f.Add<TNVComboBoxEx>({.name = customer.box, .caption = customer.caption, .field = "SELNBR", .required = true});
  customerName_ = f.Add<TNVEdit>({.name = customer.name,
                                  .field = customer.nameField,
                                  .required = true,
                                  .maxLength = 200,
                                  .display = customer.display,
                                  .beside = true,
                                  .readOnly = true});
  for (const TControlRow& row : form.businessRows) BindBusinessEdit(f.Add<TNVEdit>(row));
  AddBusinessRows(f);
  f.End();

  f.BeginGroup("GroupBox2", "发票列表");
  lbHint = f.Add<TNVTipLabel>({.name = "lbHint", .caption = form.hint});
  lvInvoice = f.Add<TNVListView>({.name = "lvInvoice"});
  AddListRows(f);
  f.End();

  f.BeginButtons();
  edit_ = AddButtons(f, form);
  btnOk = f.Add<TNVButton>({.name = "btnOk", .caption = "提交(&O)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  // Set after the layout, once the list view and hint exist; ConnectControls comes last because it
  // checks the business rows built above.
  lvInvoice->setSelectionMode(form.selection);
  lbHint->setStyleSheet(QStringLiteral("color: red"));
  resize(form.width, form.height);
  ConnectControls();
}

TNVButton* TInvoiceApplicationFrm::AddButtons(TFormLayout& f, const TInvoiceFormDef& form) {
  btnEdit = f.Add<TNVButton>({.name = "btnEdit", .caption = form.editCaption});
  return btnEdit;
}

void TInvoiceApplicationFrm::BindBusinessEdit(TNVEdit* edit) {
  // Matches each edit by object name to its public member. Members without a matching row stay
  // null: a window without invoicerows::Total has edTRSAMT null, so it shows and sends no total.
  static constexpr std::pair<const char*, TNVEdit * TInvoiceApplicationFrm::*> kMembers[] = {
      {"edYURREF", &TInvoiceApplicationFrm::edYURREF}, {"edCCYNBR", &TInvoiceApplicationFrm::edCCYNBR},
      {"edCONNUM", &TInvoiceApplicationFrm::edCONNUM}, {"edOPPNAM", &TInvoiceApplicationFrm::edOPPNAM},
      {"edIMPNAM", &TInvoiceApplicationFrm::edIMPNAM}, {"edBUSDSC", &TInvoiceApplicationFrm::edBUSDSC},
      {"edTRSAMT", &TInvoiceApplicationFrm::edTRSAMT},
  };
  for (const auto& [name, member] : kMembers)
    if (edit->objectName() == QLatin1String(name)) this->*member = edit;
}

// qFatal ends the program when the business rows lack one of the three edits, so such a
// TInvoiceFormDef fails as soon as the window is built.
void TInvoiceApplicationFrm::ConnectControls() {
  // The reference, the currency and the contract are read on every opening and submission.
  if (edYURREF == nullptr || edCCYNBR == nullptr || edCONNUM == nullptr)
    qFatal("%s: the business rows lack edYURREF, edCCYNBR or edCONNUM", metaObject()->className());
  factoring::SetUpResultList(lvInvoice, def_.columns);
  seller_ = std::make_unique<TSellerChain>(*this, Factoring(),
                                           TSellerChain::Controls{.customer = customer_, .name = customerName_});
  SetUpModes(cbxBUSMOD, ModeViewBtn);
  OnChange(cbxBUSMOD, &TInvoiceApplicationFrm::cbxBUSMODChange);
  OnClick(btnQry, &TInvoiceApplicationFrm::btnQryClick);
  if (edit_ != nullptr) {
    OnClick(edit_, &TInvoiceApplicationFrm::btnEditClick);
    // The double-click modifies only while the edit button is enabled, so disabling the button
    // also disables it.
    connect(lvInvoice, &QAbstractItemView::doubleClicked, this, [this] {
      if (edit_->isEnabled()) Guarded(this, [this] { btnEditClick(); });
    });
  }
  SetSubmitButton(btnOk);
  OnClick(btnOk, &TInvoiceApplicationFrm::btnOkClick);
  SetExitButton(btnExit);
  if (!passedBusiness_.empty()) KeepNoDraft();
}

void TInvoiceApplicationFrm::OpenForm() {
  // Modes load before Prefill so ShowMode can select the stored mode. The reference is set after
  // Prefill, so every opening starts with a new server time stamp in edYURREF.
  LoadModes();
  if (!passedBusiness_.empty()) Prefill();
  edYURREF->SetValue(Factoring().ServerTimeStamp());
  RefreshTotals();
}

// A stored business: its names mapped to the window's, list and controls filled; customer and
// limit stay as they were.
void TInvoiceApplicationFrm::Prefill() {
  // Works on a copy so passedInvoices_ keeps the stored names. For the indirect payment each
  // invoice gets LEDAMT := IVCAMY and loses C_LEDAMT, which the normalisation in SetInvoices
  // rebuilds from the new value.
  NVPropertyVector invoices = passedInvoices_;
  for (auto& invoice : invoices) {
    for (const TStoredName& name : def_.storedNames) {
      invoice[name.window] = FieldOf(invoice, name.stored);
      invoice.erase(NVString("C_") + name.window);
    }
  }
  business_ = passedBusiness_;
  factoring::NormaliseRecord(business_, Factoring().Props());
  SetInvoices(std::move(invoices));
  FillApplicationFields(business_);
  // SELNBR goes into the customer box only when ShowMode accepts the stored BUSMOD. The query and
  // the customer controls are then disabled, so customer and limit are fixed.
  if (ShowMode(FieldOf(business_, "BUSMOD"))) customer_->SetAnsiString(FieldOf(business_, "SELNBR"));
  btnQry->setEnabled(false);
  customer_->setEnabled(false);
  customerName_->setEnabled(false);
  RefreshTotals();
  LimitBound();
}

void TInvoiceApplicationFrm::cbxBUSMODChange() {
  // While no mode is chosen, or its text gives no code, nothing happens; otherwise the customer
  // box is refilled with that mode's customers.
  if (cbxBUSMOD->GetAnsiString().empty() || ModeCode().empty()) return;
  seller_->LoadCustomers(ModeCode());
}

// ---- the query ----

bool TInvoiceApplicationFrm::PickLimit(NVProperty& limit, NVPropertyVector& invoices) {
  const factoring::TApplicationDef& application = factoring::ApplicationDef(def_.application);
  // FCTTAG is the application's fctTag followed by F, so an export tag E asks for EF.
  const NVProperty request{{"SELNBR", customer_->GetAnsiString()},
                           {"ENTTYP", application.entTyp},
                           {"FCTTAG", NVString(application.fctTag) + "F"}};
  // Without picksInvoices, `invoices` is left as passed (empty from btnQryClick), so the query
  // empties the list.
  if (!def_.picksInvoices) {
    TQryListBeforeFrm picker(this, request, &WindowServices());
    if (picker.ShowModal() != TQryListBeforeFrm::kChosen) return false;
    limit = picker.Business();
    return true;
  }
  TQryListAfterFrm picker(this, request, &WindowServices());
  if (picker.ShowModal() != TQryListAfterFrm::kChosen) return false;
  limit = picker.Business();
  invoices = picker.Invoices();
  return true;
}

void TInvoiceApplicationFrm::btnQryClick() {
  if (def_.checksModeAtQuery && cbxBUSMOD->GetAnsiString().empty()) {
    ShowMsg("CPC0030");
    return;
  }
  if (customer_->GetAnsiString().empty()) {
    ShowMsg("NVIF001");
    return;
  }
  NVProperty limit;
  NVPropertyVector invoices;
  // A cancelled picker leaves the business and the list as they were.
  if (!PickLimit(limit, invoices)) return;
  BindLimit(std::move(limit));
  // Invoices are preset before SetInvoices normalises them, so the list shows the preset amounts
  // at once.
  for (auto& invoice : invoices) PresetInvoice(invoice);
  SetInvoices(std::move(invoices));
  LimitBound();
}

void TInvoiceApplicationFrm::BindLimit(NVProperty limit) {
  // The counterparty: the buyer when the customer sells (export), the seller when it buys (import).
  limit["OPPNAM"] = FieldOf(limit, IsImport() ? "SELNAM" : "BUYNAM");
  limit["CCYNBR"] = FieldOf(limit, "CONCCY");
  business_ = std::move(limit);
  ShowLimitFields();
}

void TInvoiceApplicationFrm::ShowLimitFields() {
  NVProperty shown;
  // Only the five kLimitFields are passed to FillFromRecord, not the whole business.
  for (const char* field : kLimitFields) shown[field] = FieldOf(business_, field);
  FillFromRecord(shown);
}

bool TInvoiceApplicationFrm::IsImport() const {
  return NVString(factoring::ApplicationDef(def_.application).fctTag) == "I";
}

// ---- the list ----

void TInvoiceApplicationFrm::SetInvoices(NVPropertyVector invoices) {
  // The view is filled straight from the normalised invoices_, keeping both in the same order;
  // Redraw and SelectedInvoice rely on that order.
  factoring::NormaliseRows(invoices, Factoring().Props());
  invoices_ = std::move(invoices);
  lvInvoice->Clear();
  lvInvoice->Add(invoices_, factoring::FieldList(def_.columns));
  factoring::FitColumns(lvInvoice);
  RefreshTotals();
}

void TInvoiceApplicationFrm::AppendInvoice(NVProperty invoice) {
  factoring::NormaliseRecord(invoice, Factoring().Props());
  lvInvoice->Add(invoice, factoring::FieldList(def_.columns));
  invoices_.push_back(std::move(invoice));
  RefreshTotals();
}

void TInvoiceApplicationFrm::RemoveInvoice(int index) {
  if (index < 0 || index >= static_cast<int>(invoices_.size())) return;
  invoices_.erase(invoices_.begin() + index);
  Redraw();
}

void TInvoiceApplicationFrm::Redraw() {
  const int selected = lvInvoice->SelectedIndex();
  lvInvoice->Clear();
  lvInvoice->Add(invoices_, factoring::FieldList(def_.columns));
  // The selection survives only if its row still exists. With three rows and the third selected,
  // removing one leaves two, so index 2 is dropped and nothing is selected.
  if (selected >= 0 && selected < lvInvoice->Count()) lvInvoice->SetSelectedIndex(selected);
  RefreshTotals();
}

int TInvoiceApplicationFrm::SelectedInvoice() const {
  const QModelIndexList rows = lvInvoice->selectionModel()->selectedRows();
  // Reads the selected view row's IVCNBR and returns the first invoice in invoices_ with that
  // number.
  if (rows.size() != 1) return -1;
  NVProperty line;
  if (!lvInvoice->Get(line, factoring::FieldList(def_.columns), rows.front().row())) return -1;
  const NVString number = FieldOf(line, "IVCNBR");
  for (size_t i = 0; i < invoices_.size(); ++i)
    if (FieldOf(invoices_[i], "IVCNBR") == number) return static_cast<int>(i);
  return -1;
}

void TInvoiceApplicationFrm::SetAmount(NVProperty& invoice, const char* field, const NVString& plain) {
  invoice[field] = plain;
  // Erasing the C_ form lets NormaliseRecord rebuild it from the new plain value, so the list
  // shows the new amount.
  invoice.erase(NVString("C_") + field);
  factoring::NormaliseRecord(invoice, Factoring().Props());
}

std::optional<TAmount> TInvoiceApplicationFrm::Total() const {
  TAmount sum;
  for (const auto& invoice : invoices_) {
    const NVString text = FieldOf(invoice, def_.totalField);
    // An empty field adds nothing. One text TAmount::Parse cannot read, or a sum Plus cannot form,
    // makes the whole total nullopt rather than a partial sum.
    if (text.empty()) continue;
    auto amount = TAmount::Parse(text);
    if (!amount) return std::nullopt;
    auto next = sum.Plus(*amount);
    if (!next) return std::nullopt;
    sum = *next;
  }
  return sum;
}

void TInvoiceApplicationFrm::RefreshTotals() {
  if (edTRSAMT != nullptr) {
    const auto total = Total();
    edTRSAMT->SetValue(total ? TotalText(*total) : NVString());
  }
  TotalsChanged();
  DraftChanged();
}

void TInvoiceApplicationFrm::btnEditClick() {
  const int index = SelectedInvoice();
  if (index < 0) return;
  // The dialog works on a copy, so a cancelled edit leaves the row as it was.
  NVProperty invoice = invoices_[index];
  if (!EditInvoice(invoice)) return;
  factoring::NormaliseRecord(invoice, Factoring().Props());
  invoices_[index] = std::move(invoice);
  Redraw();
}

// ---- submit ----

void TInvoiceApplicationFrm::btnOkClick() {
  if (!CheckBeforeSubmit()) return;
  NVProperty header;
  if (!CollectForSubmit(header, edCCYNBR->Value())) return;
  header["BUSMOD"] = ModeCode();
  header["CONNUM"] = edCONNUM->Value();
  header["RBCHID"] = FieldOf(business_, "RBCHID");
  // Handled again: the bank takes the refused business's number to let it be handled once only.
  if (!passedBusiness_.empty()) header["ORGREQ"] = FieldOf(passedBusiness_, "REQNBR");
  // Without a chosen customer record the submission stops here without a message.
  const NVProperty* customer = seller_->Customer();
  if (customer == nullptr) return;
  header["BBKNBR"] = FieldOf(*customer, "BBKNBR");
  if (edTRSAMT != nullptr) {
    // The total goes to the bank as a plain amount, never with the grouping the edit shows.
    const auto total = Total();
    header["TRSAMT"] = total ? total->Text(2, false) : NVString();
  }
  if (def_.normalisesHeader) factoring::NormaliseRecord(header, Factoring().Props());

  // The rows are a copy, so the list keeps the window's names. Each stored name gets the window's
  // value while the window field stays too; for the indirect payment, IVCAMY := LEDAMT.
  NVPropertyVector rows = invoices_;
  for (auto& row : rows)
    for (const TStoredName& name : def_.storedNames) row[name.stored] = FieldOf(row, name.window);
  if (!CompleteSubmission(header, rows)) return;
  SubmitAndClose(header, rows);
}

// ---- the draft ----

void TInvoiceApplicationFrm::SaveDraftState(NVIniPlus& draft) const {
  // Empty parts are left out of the draft.
  if (!business_.empty()) draft[kBusinessSection].push_back(business_);
  if (!invoices_.empty()) draft[kInvoicesSection] = invoices_;
}

void TInvoiceApplicationFrm::RestoreDraftState(const NVIniPlus& draft) {
  auto business = draft.find(kBusinessSection);
  // A missing or empty section restores as empty, and LimitBound runs in every case, so the window
  // also resets after an empty draft.
  business_ = business != draft.end() && !business->second.empty() ? business->second.front() : NVProperty();
  auto invoices = draft.find(kInvoicesSection);
  SetInvoices(invoices != draft.end() ? invoices->second : NVPropertyVector());
  if (!business_.empty()) ShowLimitFields();
  LimitBound();
}
