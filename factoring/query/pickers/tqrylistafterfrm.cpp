/*
 * A two-step picker. InitForm loads the customer's businesses into the upper list, selecting one
 * reloads the lower invoice list, and the select button copies the chosen business and the checked
 * invoices out. The lists show only chosen fields, so each pick is matched back by CONNUM or
 * IVCNBR to businesses_ or invoiceRows_ to return whole records.
 */
#include "factoring/query/pickers/tqrylistafterfrm.h"

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/windowguard.h"
#include "shell/framework/formlayout.h"

namespace {

using factoring::TColumn;

const TColumn kBusinessColumns[] = {
    {"保理业务编号", "CONNUM"}, {"进口商名称", "BUYNAM"}, {"出口商名称", "SELNAM"},
    {"保理商名称", "IMPNAM"},   {"业务类别", "BUSDSC"},   {"币种", "CONCCY"},
};

// Positions matter: kRatioColumn (7) and kFinanceableColumn (8) in the header address C_LONPRT and
// C_CRDAMT by index. Inserting or moving a column here changes which columns the import side
// hides.
const TColumn kInvoiceColumns[] = {
    {"发票号码", "IVCNBR"},     {"发票币种", "IVCCCY"},   {"发票金额", "C_IVCAMT"}, {"发票余额", "C_LEDAMT"},
    {"发票日期", "IVCDAT"},     {"提单日", "BASDAT"},     {"发票到期日", "DUEDAT"}, {"融资比例", "C_LONPRT"},
    {"可融资金额", "C_CRDAMT"}, {"账期依据", "C_PAYFAG"},
};

// Built once on first use from the column table, then reused for every list write and read-back.
const NVString& BusinessFields() {
  static const NVString fields = factoring::FieldList(kBusinessColumns);
  return fields;
}

const NVString& InvoiceFields() {
  static const NVString fields = factoring::FieldList(kInvoiceColumns);
  return fields;
}

}  // namespace

factoring::TColumns TQryListAfterFrm::BusinessColumns() { return kBusinessColumns; }
factoring::TColumns TQryListAfterFrm::InvoiceColumns() { return kInvoiceColumns; }

TQryListAfterFrm::TQryListAfterFrm(QWidget* owner, const NVProperty& request, TFactoringFormServices* services)
    : TFactoringFrm(owner, services), request_(request) {
  setWindowTitle(QString::fromUtf8("查询关联列表"));
  TFormLayout f(this);
  f.BeginGroup("gbBusiness", "以下是查询到的关联列表");
  lvBusiness = f.Add<TNVListView>({.name = "lvBusiness"});
  f.End();
  f.BeginGroup("gbInvoice", "以下是查询到的发票列表");
  lvInvoice = f.Add<TNVListView>({.name = "lvInvoice"});
  f.End();
  f.BeginButtons();
  btnAll = f.Add<TNVButton>({.name = "btnAll", .caption = "发票全选(&A)"});
  btnNone = f.Add<TNVButton>({.name = "btnNone", .caption = "发票全不选(&A)"});
  btnSelect = f.Add<TNVButton>({.name = "btnSelect", .caption = "选择(&S)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  factoring::SetUpResultList(lvBusiness, kBusinessColumns);
  lvBusiness->setSelectionMode(QAbstractItemView::SingleSelection);
  factoring::SetUpResultList(lvInvoice, kInvoiceColumns);
  lvInvoice->SetCheckBoxes(true);
  resize(800, 480);

  connect(lvBusiness->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TQryListAfterFrm::lvBusinessSelectItem);
  connect(btnAll, &QPushButton::clicked, this, &TQryListAfterFrm::btnAllClick);
  connect(btnNone, &QPushButton::clicked, this, &TQryListAfterFrm::btnNoneClick);
  connect(btnSelect, &QPushButton::clicked, this, &TQryListAfterFrm::btnSelectClick);
  SetExitButton(btnExit);
}

void TQryListAfterFrm::InitForm() {
  // Import business is not financed: its invoices show no ratio and no financeable amount.
  bool import = FieldOf(request_, "FCTTAG") == "IF";
  lvInvoice->setColumnHidden(kRatioColumn, import);
  lvInvoice->setColumnHidden(kFinanceableColumn, import);
  Guarded(this, [this] {
    NVProperty conditions{{"CUSCOD", FieldOf(request_, "SELNBR")},
                          {"ENTTYP", FieldOf(request_, "ENTTYP")},
                          {"FCTTAG", FieldOf(request_, "FCTTAG")}};
    // On a failed query nothing is post-processed and the list is not cleared.
    if (!Factoring().QueryLimitList2(conditions, businesses_)) return;
    factoring::PostProcess(businesses_, Factoring().Props());
    lvBusiness->Clear();
    lvBusiness->Add(businesses_, BusinessFields());
    factoring::FitColumns(lvBusiness);
  });
}

bool TQryListAfterFrm::SelectedBusiness(NVProperty& record) const {
  QModelIndexList selected = lvBusiness->selectionModel()->selectedRows();
  NVProperty line;
  // Exactly one selected row is required. It is read back through the same field list it was added
  // with, which yields its CONNUM.
  if (selected.size() != 1 || !lvBusiness->Get(line, BusinessFields(), selected.front().row())) return false;
  NVString connum = FieldOf(line, "CONNUM");
  // The first stored record with that CONNUM is returned, so duplicate numbers resolve to the
  // earliest record.
  for (const auto& business : businesses_) {
    if (FieldOf(business, "CONNUM") != connum) continue;
    record = business;
    return true;
  }
  return false;
}

void TQryListAfterFrm::lvBusinessSelectItem() {
  // Both are emptied before any check, so a deselection or a failed query leaves no invoices of
  // the previous business to be checked.
  lvInvoice->Clear();
  invoiceRows_.clear();
  NVProperty business;
  if (!SelectedBusiness(business)) return;
  Guarded(this, [&] {
    NVProperty conditions{{"CONNUM", FieldOf(business, "CONNUM")}, {"ENTTYP", FieldOf(request_, "ENTTYP")}};
    if (!Factoring().QueryInvoiceList(conditions, invoiceRows_)) return;
    factoring::PostProcess(invoiceRows_, Factoring().Props());
    lvInvoice->Add(invoiceRows_, InvoiceFields());
    factoring::FitColumns(lvInvoice);
  });
}

void TQryListAfterFrm::CheckAllInvoices(bool checked) {
  for (int row = 0; row < lvInvoice->Count(); ++row) lvInvoice->SetChecked(row, checked);
}

void TQryListAfterFrm::btnAllClick() { CheckAllInvoices(true); }

void TQryListAfterFrm::btnNoneClick() { CheckAllInvoices(false); }

void TQryListAfterFrm::btnSelectClick() {
  business_.clear();
  invoices_.clear();
  NVProperty business;
  if (!SelectedBusiness(business)) {
    ShowMsg("NVIF014");
    return;
  }
  for (int row = 0; row < lvInvoice->Count(); ++row) {
    NVProperty line;
    if (!lvInvoice->Checked(row) || !lvInvoice->Get(line, InvoiceFields(), row)) continue;
    NVString ivcnbr = FieldOf(line, "IVCNBR");
    // A checked line takes the first stored invoice with its IVCNBR; a line with no match is
    // skipped without a message.
    for (const auto& invoice : invoiceRows_) {
      if (FieldOf(invoice, "IVCNBR") != ivcnbr) continue;
      invoices_.push_back(invoice);
      break;
    }
  }
  if (invoices_.empty()) {
    ShowMsg("NVIF015");
    return;
  }
  // business_ is set only once at least one invoice matched, so Business() and Invoices() are
  // either both filled or both empty.
  business_ = std::move(business);
  CloseWindow(kChosen);
}
