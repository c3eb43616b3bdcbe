#include "tinvoiceapplicationfrm.h"

#include <QAbstractButton>
#include <QItemSelectionModel>

#include "factoringservices.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlistview.h"
#include "tqrylistafterfrm.h"
#include "tqrylistbeforefrm.h"
#include "tsellerchain.h"

namespace {

constexpr const char* kBusinessSection = "BUSINESS";
constexpr const char* kInvoicesSection = "INVOICES";
// The limit fields the window shows, as the pickers' records name them after BindLimit.
constexpr const char* kLimitFields[] = {"CONNUM", "OPPNAM", "IMPNAM", "CCYNBR", "BUSDSC"};

}  // namespace

TInvoiceApplicationFrm::TInvoiceApplicationFrm(const TInvoiceWindowDef& def, QWidget* owner,
                                               const NVPropertyVector& invoices, const NVProperty& business,
                                               TFactoringFormServices* services)
    : TApplicationFrm(def.application, owner, services),
      def_(def),
      passedBusiness_(business),
      passedInvoices_(invoices) {}

TInvoiceApplicationFrm::~TInvoiceApplicationFrm() = default;

void TInvoiceApplicationFrm::SetUpInvoices(const Controls& controls) {
  c_ = controls;
  factoring::SetUpResultList(c_.list, def_.columns);
  seller_ = std::make_unique<TSellerChain>(*this, Factoring(),
                                           TSellerChain::Controls{.customer = c_.customer, .name = c_.customerName});
  SetUpModes(c_.modes, c_.modeView);
  OnChange(c_.modes, &TInvoiceApplicationFrm::cbxBUSMODChange);
  OnClick(c_.query, &TInvoiceApplicationFrm::btnQryClick);
  if (c_.edit != nullptr) {
    OnClick(c_.edit, &TInvoiceApplicationFrm::btnEditClick);
    connect(c_.list, &QAbstractItemView::doubleClicked, this, [this] {
      if (c_.edit->isEnabled()) Guarded(this, [this] { btnEditClick(); });
    });
  }
  SetSubmitButton(c_.submit);
  OnClick(c_.submit, &TInvoiceApplicationFrm::btnOkClick);
  SetExitButton(c_.exit);
  if (!passedBusiness_.empty()) KeepNoDraft();
}

void TInvoiceApplicationFrm::OpenForm() {
  LoadModes();
  if (!passedBusiness_.empty()) Prefill();
  c_.reference->SetValue(Factoring().ServerTimeStamp());
  RefreshTotals();
}

// A stored business: its names mapped to the window's, list and controls filled; customer and
// limit stay as they were.
void TInvoiceApplicationFrm::Prefill() {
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
  if (ShowMode(FieldOf(business_, "BUSMOD"))) c_.customer->SetAnsiString(FieldOf(business_, "SELNBR"));
  c_.query->setEnabled(false);
  c_.customer->setEnabled(false);
  c_.customerName->setEnabled(false);
  RefreshTotals();
  LimitBound();
}

void TInvoiceApplicationFrm::cbxBUSMODChange() {
  if (c_.modes->GetAnsiString().empty() || ModeCode().empty()) return;
  seller_->LoadCustomers(ModeCode());
}

// ---- the query ----

bool TInvoiceApplicationFrm::PickLimit(NVProperty& limit, NVPropertyVector& invoices) {
  const factoring::TApplicationDef& application = factoring::ApplicationDef(def_.application);
  const NVProperty request{{"SELNBR", c_.customer->GetAnsiString()},
                           {"ENTTYP", application.entTyp},
                           {"FCTTAG", NVString(application.fctTag) + "F"}};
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
  if (def_.checksModeAtQuery && c_.modes->GetAnsiString().empty()) {
    ShowMsg("CPC0030");
    return;
  }
  if (c_.customer->GetAnsiString().empty()) {
    ShowMsg("NVIF001");
    return;
  }
  NVProperty limit;
  NVPropertyVector invoices;
  if (!PickLimit(limit, invoices)) return;
  BindLimit(std::move(limit));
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
  for (const char* field : kLimitFields) shown[field] = FieldOf(business_, field);
  FillFromRecord(shown);
}

bool TInvoiceApplicationFrm::IsImport() const {
  return NVString(factoring::ApplicationDef(def_.application).fctTag) == "I";
}

// ---- the list ----

void TInvoiceApplicationFrm::SetInvoices(NVPropertyVector invoices) {
  factoring::NormaliseRows(invoices, Factoring().Props());
  invoices_ = std::move(invoices);
  c_.list->Clear();
  c_.list->Add(invoices_, factoring::FieldList(def_.columns));
  factoring::FitColumns(c_.list);
  RefreshTotals();
}

void TInvoiceApplicationFrm::AppendInvoice(NVProperty invoice) {
  factoring::NormaliseRecord(invoice, Factoring().Props());
  c_.list->Add(invoice, factoring::FieldList(def_.columns));
  invoices_.push_back(std::move(invoice));
  RefreshTotals();
}

void TInvoiceApplicationFrm::RemoveInvoice(int index) {
  if (index < 0 || index >= static_cast<int>(invoices_.size())) return;
  invoices_.erase(invoices_.begin() + index);
  Redraw();
}

void TInvoiceApplicationFrm::Redraw() {
  const int selected = c_.list->SelectedIndex();
  c_.list->Clear();
  c_.list->Add(invoices_, factoring::FieldList(def_.columns));
  if (selected >= 0 && selected < c_.list->Count()) c_.list->SetSelectedIndex(selected);
  RefreshTotals();
}

int TInvoiceApplicationFrm::SelectedInvoice() const {
  const QModelIndexList rows = c_.list->selectionModel()->selectedRows();
  if (rows.size() != 1) return -1;
  NVProperty line;
  if (!c_.list->Get(line, factoring::FieldList(def_.columns), rows.front().row())) return -1;
  const NVString number = FieldOf(line, "IVCNBR");
  for (size_t i = 0; i < invoices_.size(); ++i)
    if (FieldOf(invoices_[i], "IVCNBR") == number) return static_cast<int>(i);
  return -1;
}

void TInvoiceApplicationFrm::SetAmount(NVProperty& invoice, const char* field, const NVString& plain) {
  invoice[field] = plain;
  invoice.erase(NVString("C_") + field);
  factoring::NormaliseRecord(invoice, Factoring().Props());
}

std::optional<TAmount> TInvoiceApplicationFrm::Total() const {
  TAmount sum;
  for (const auto& invoice : invoices_) {
    const NVString text = FieldOf(invoice, def_.totalField);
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
  if (c_.total != nullptr) {
    const auto total = Total();
    c_.total->SetValue(total ? TotalText(*total) : NVString());
  }
  TotalsChanged();
  DraftChanged();
}

void TInvoiceApplicationFrm::btnEditClick() {
  const int index = SelectedInvoice();
  if (index < 0) return;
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
  if (!CollectForSubmit(header, c_.currency->Value())) return;
  header["BUSMOD"] = ModeCode();
  header["CONNUM"] = c_.contract->Value();
  header["RBCHID"] = FieldOf(business_, "RBCHID");
  const NVProperty* customer = seller_->Customer();
  if (customer == nullptr) return;
  header["BBKNBR"] = FieldOf(*customer, "BBKNBR");
  if (c_.total != nullptr) {
    // The total goes to the bank as a plain amount, never with the grouping the edit shows.
    const auto total = Total();
    header["TRSAMT"] = total ? total->Text(2, false) : NVString();
  }
  if (def_.normalisesHeader) factoring::NormaliseRecord(header, Factoring().Props());

  NVPropertyVector rows = invoices_;
  for (auto& row : rows)
    for (const TStoredName& name : def_.storedNames) row[name.stored] = FieldOf(row, name.window);
  if (!CompleteSubmission(header, rows)) return;
  SubmitAndClose(header, rows);
}

// ---- the draft ----

void TInvoiceApplicationFrm::SaveDraftState(NVIniPlus& draft) const {
  if (!business_.empty()) draft[kBusinessSection].push_back(business_);
  if (!invoices_.empty()) draft[kInvoicesSection] = invoices_;
}

void TInvoiceApplicationFrm::RestoreDraftState(const NVIniPlus& draft) {
  auto business = draft.find(kBusinessSection);
  business_ = business != draft.end() && !business->second.empty() ? business->second.front() : NVProperty();
  auto invoices = draft.find(kInvoicesSection);
  SetInvoices(invoices != draft.end() ? invoices->second : NVPropertyVector());
  if (!business_.empty()) ShowLimitFields();
  LimitBound();
}
