/*
 * Builds and runs the invoice transfer window on the shared invoice-application base. kDef and
 * kForm describe the columns, the total field and the layout, and the constructor builds the form
 * and wires the list buttons. The overrides fill in the count, total and available lines, the
 * editing of a row and the submission checks. Invoices are added through TInvoiceEditFrm, deleted,
 * cleared, or replaced as a whole by an import that must pass every check; saving writes the list
 * in the kind of file chosen. Before sending, the total must parse and must not exceed the limit's
 * available amount, and it is then written to the header as TRSAMT.
 */
#include "factoring/export/tinvoicetransferfrm.h"

#include <algorithm>
#include <set>

#include "factoring/common/services/factoringservices.h"
#include "factoring/export/tinvoiceeditfrm.h"
#include "formats/nvdate.h"
#include "formats/recordsettext.h"
#include "formats/texception.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "shell/framework/formlayout.h"

namespace {

// The list shows the amount and the basis in their C_ display forms; the remaining columns show
// raw fields.
const factoring::TColumn kColumns[] = {
    {"发票号码", "IVCNBR"}, {"金额", "C_IVCAMT"},   {"帐期计算依据", "C_PAYFAG"}, {"发票日", "IVCDAT"},
    {"提单日", "BASDAT"},   {"其他日期", "OTHDAT"}, {"到期日", "DUEDAT"},
};

const TInvoiceWindowDef kDef{
    .application = factoring::TApplication::InvoiceTransfer,
    .columns = kColumns,
    .totalField = "IVCAMT",
    .picksInvoices = false,
    .checksModeAtQuery = false,
    .normalisesHeader = true,
};

const TControlRow kBusinessRows[] = {
    invoicerows::Currency("币种:"), invoicerows::kReference, invoicerows::Counterparty("进口商名称:"),
    invoicerows::kContract,         invoicerows::kCategory,  invoicerows::kFactor,
};

const TInvoiceFormDef kForm{
    .title = "发票转让申请",
    .modeField = "C_BUSMOD",
    .queryCaption = "查询额度信息(&Q)",
    .customer = invoicerows::kCustomer,
    .businessRows = kBusinessRows,
    .hint = "双击单笔发票信息可修改发票信息",
    .width = 780,
    .height = 560,
};

constexpr const char* kOpenFilter = "发票文件 (*.xlsx *.xls *.csv *.txt)";
// The old binary workbook is read but never written.
constexpr const char* kSaveFilter = "发票文件 (*.xlsx *.csv *.txt)";

// Converts the UTF-8 literals used in file dialogs, filters and column mappings to GBK text.
NVString Gbk(const char* utf8) { return NVText::FromUtf8(utf8, NVText::kGbk); }

// Blanks around a date or a number typed or picked do not count.
NVString Trimmed(const NVString& text) { return NVString(RecordSetText::TrimSpaces(text)); }

// Puts the file row number after the code as its argument; for example, Request("NVIF027", 4)
// gives "NVIF027 ;4".
NVString Request(const char* code, int row) { return NVString(code) + " ;" + std::to_string(row); }

}  // namespace

TInvoiceTransferFrm::TInvoiceTransferFrm(QWidget* owner, const NVPropertyVector& invoices, const NVProperty& business,
                                         TFactoringFormServices* services)
    : TInvoiceApplicationFrm(kDef, owner, invoices, business, services) {
  BuildForm(kForm);
  cbxFCTVAL = CustomerBox();
  edFCTNAM = CustomerName();
  // The list buttons start disabled; LimitBound turns them on once a contract number is present.
  EnableListButtons(false);
  OnClick(btnAdd, &TInvoiceTransferFrm::btnAddClick);
  OnClick(btnDelete, &TInvoiceTransferFrm::btnDeleteClick);
  OnClick(btnClear, &TInvoiceTransferFrm::btnClearClick);
  OnClick(btnLoad, &TInvoiceTransferFrm::btnLoadClick);
  OnClick(btnSave, &TInvoiceTransferFrm::btnSaveClick);
}

void TInvoiceTransferFrm::AddListRows(TFormLayout& f) {
  Num = f.Add<TNVLabel>({.name = "Num"});
  Sum = f.Add<TNVLabel>({.name = "Sum", .beside = true});
  lbAvailable = f.Add<TNVLabel>({.name = "lbAvailable"});
}

TNVButton* TInvoiceTransferFrm::AddButtons(TFormLayout& f, const TInvoiceFormDef&) {
  btnAdd = f.Add<TNVButton>({.name = "btnAdd", .caption = "新增(&A)"});
  btnModify = f.Add<TNVButton>({.name = "btnModify", .caption = "修改(&M)"});
  btnDelete = f.Add<TNVButton>({.name = "btnDelete", .caption = "删除(&D)"});
  btnLoad = f.Add<TNVButton>({.name = "btnLoad", .caption = "导入(&L)"});
  btnSave = f.Add<TNVButton>({.name = "btnSave", .caption = "保存(&S)"});
  btnClear = f.Add<TNVButton>({.name = "btnClear", .caption = "清空(&C)"});
  return btnModify;
}

void TInvoiceTransferFrm::EnableListButtons(bool enabled) {
  // btnSave and btnClear are not in this set, so they stay usable with no limit bound.
  for (TNVButton* button : {btnAdd, btnModify, btnDelete, btnLoad}) button->setEnabled(enabled);
}

// The buttons are enabled exactly when edCONNUM holds a value and disabled when it is empty.
void TInvoiceTransferFrm::LimitBound() { EnableListButtons(!edCONNUM->Value().empty()); }

// ---- totals and the limit's available amount ----

std::optional<TAmount> TInvoiceTransferFrm::Available() const {
  const NVProperty& limit = Business();
  const NVString ceiling = FieldOf(limit, "CLBAMT");
  // A missing or negative CLBAMT means the limit has no known ceiling. Otherwise the available
  // amount is OTCAMT, which gives nullopt too when it does not parse.
  if (ceiling.empty() || ceiling.starts_with("-")) return std::nullopt;
  return TAmount::Parse(FieldOf(limit, "OTCAMT"));
}

void TInvoiceTransferFrm::TotalsChanged() {
  const auto total = Total();
  const NVString currency = edCCYNBR->Value();
  Num->Set(WindowServices().ComposeText("NVIF009 ;" + std::to_string(Invoices().size())));
  Sum->Set(WindowServices().ComposeText("NVIF010") + currency + " " + (total ? TotalText(*total) : NVString()));
  const auto available = Available();
  // When either amount is unknown, the label is blanked and no remainder is shown.
  if (!available || !total) {
    lbAvailable->Set(NVString());
    return;
  }
  // Example: available 1000.00 and total 1200.00 give a remainder of -200.00, which the next lines
  // show in red.
  const TAmount remaining = TAmount::FromUnits(available->Units() - total->Units());
  lbAvailable->Set(WindowServices().ComposeText("NVIF051 ;" + currency + " " + TotalText(*available) + " ;" + currency +
                                                " " + TotalText(remaining)));
  lbAvailable->setStyleSheet(remaining.Units() < 0 ? QStringLiteral("color: red") : QString());
}

// ---- the list ----

bool TInvoiceTransferFrm::InvoiceNumberFree(const NVProperty& invoice, const NVString& except) const {
  const NVString number = FieldOf(invoice, "IVCNBR");
  // When modifying, an unchanged number is free even though the invoice's own row still holds it.
  // A changed number is checked against every row.
  if (!except.empty() && number == except) return true;
  return std::none_of(Invoices().begin(), Invoices().end(),
                      [&](const NVProperty& row) { return FieldOf(row, "IVCNBR") == number; });
}

bool TInvoiceTransferFrm::EditInvoice(NVProperty& invoice) {
  // The dialog works on a copy, so `invoice` changes only when the dialog closes with kAccepted.
  TInvoiceEditFrm dialog(this, invoice, TInvoiceEditFrm::kModify, &WindowServices());
  if (dialog.ShowModal() != TInvoiceEditFrm::kAccepted) return false;
  invoice = dialog.Record();
  return true;
}

void TInvoiceTransferFrm::btnAddClick() {
  // A new invoice starts from the business record, with its currency taken from the contract's
  // CONCCY.
  NVProperty record = Business();
  record["IVCCCY"] = FieldOf(record, "CONCCY");
  TInvoiceEditFrm dialog(this, record, TInvoiceEditFrm::kAdd, &WindowServices());
  if (dialog.ShowModal() != TInvoiceEditFrm::kAccepted) return;
  NVProperty invoice = dialog.Record();
  // After the dialog, the currency is set from the window's currency box, whatever the dialog
  // held.
  invoice["IVCCCY"] = edCCYNBR->Value();
  // The limit of kMaxInvoices is checked only after the dialog, so a 101st invoice is entered and
  // then discarded with NVIF013.
  if (Invoices().size() >= kMaxInvoices) {
    ShowMsg("NVIF013");
    return;
  }
  AppendInvoice(std::move(invoice));
}

void TInvoiceTransferFrm::btnDeleteClick() {
  const int index = SelectedInvoice();
  // A negative index means no row is selected; nothing is asked or removed.
  if (index < 0) return;
  if (!WindowServices().AskYesNo(WindowServices().ComposeText("NVIF004"))) return;
  RemoveInvoice(index);
}

void TInvoiceTransferFrm::btnClearClick() { SetInvoices({}); }

// ---- files ----

TInvoiceTransferFrm::TImportCheck TInvoiceTransferFrm::CheckImport(const NVPropertyVector& rows,
                                                                   const std::vector<int>& rowNumbers) const {
  TImportCheck check;
  std::vector<std::pair<int, NVString>> firsts;  // per row, its first failure in check order
  const NVString currency = edCCYNBR->Value();
  std::set<NVString> seen;
  for (size_t i = 0; i < rows.size(); ++i) {
    const NVProperty& row = rows[i];
    // Uses the file's own row number when there is one, and otherwise the 1-based position in
    // `rows`.
    const int number = i < rowNumbers.size() ? rowNumbers[i] : static_cast<int>(i) + 1;
    std::vector<NVString> found;
    const NVString payfag = FieldOf(row, "PAYFAG");
    // Every check appends to `found`, so one row can report several problems. IVCNBR may hold at
    // most 35 characters.
    if (FieldOf(row, "IVCNBR").size() > 35) found.push_back(Request("NVIF027", number));
    // A currency mismatch is reported without a row number.
    if (FieldOf(row, "IVCCCY") != currency) found.push_back("NVIF005");
    if (!factoring::CheckYenAmount(currency, FieldOf(row, "IVCAMT"))) found.push_back(Request("NVIF028", number));
    if (payfag == "2" && Trimmed(FieldOf(row, "BASDAT")).empty()) found.push_back(Request("NVIF032", number));
    if (payfag == "3" && Trimmed(FieldOf(row, "OTHDAT")).empty()) found.push_back(Request("NVIF033", number));
    if (!nvdate::IsDate(FieldOf(row, "DUEDAT"))) found.push_back(Request("NVIF034", number));
    const std::pair<const char*, const char*> dates[] = {
        {"IVCDAT", "NVIF029"}, {"BASDAT", "NVIF030"}, {"OTHDAT", "NVIF031"}};
    for (const auto& [field, code] : dates) {
      const NVString value = FieldOf(row, field);
      if (!value.empty() && !nvdate::IsDate(value)) found.push_back(Request(code, number));
    }
    // Duplicates are sought only within the file, because an import replaces the whole list. The
    // message carries the repeated invoice number, not the row.
    if (!seen.insert(FieldOf(row, "IVCNBR")).second) found.push_back("NVIF006 ;" + FieldOf(row, "IVCNBR"));
    for (const NVString& request : found) check.problems.emplace_back(number, request);
    // `first` is the first problem of the first failing row, in the order of the checks above.
    if (!found.empty() && check.first.empty()) check.first = found.front();
  }
  return check;
}

void TInvoiceTransferFrm::ShowImportProblems(const TImportCheck& check) {
  // With several problems, a list is shown first: the count, then each problem composed on its own
  // line. The first problem is always shown afterwards on its own.
  if (check.problems.size() > 1) {
    NVString list = WindowServices().ComposeText("NVIF052 ;" + std::to_string(check.problems.size()));
    for (const auto& [row, request] : check.problems) list += "\n" + WindowServices().ComposeText(request);
    ShowMsg(list);
  }
  ShowMsg(check.first);
}

void TInvoiceTransferFrm::btnLoadClick() {
  const NVString path = WindowServices().ChooseOpenFile(Gbk("导入发票"), Gbk(kOpenFilter));
  if (path.empty()) return;
  const auto kind = TFileTool::KindOfPath(path);
  if (!kind) throw TException(NVString("NVFT010"));
  TFileImport file = WindowServices().FileTool().Import(path, *kind, Gbk(kImportColumns));

  NVPropertyVector rows = std::move(file.rows);
  // The basis may stand in the file as its code ("1") or as its text ("发票日").
  for (auto& row : rows) {
    const NVString basis = FieldOf(row, "C_PAYFAG");
    // Only a single character from 1 to 3 is taken as a code and moved to PAYFAG; any other value
    // stays in C_PAYFAG as text.
    if (basis.size() == 1 && basis[0] >= '1' && basis[0] <= '3') {
      row["PAYFAG"] = basis;
      row.erase("C_PAYFAG");
    }
  }
  // Runs after the basis has been moved, so codes and display forms are settled before any check.
  factoring::NormaliseRows(rows, Factoring().Props());
  TImportCheck check;
  // More invoices than a transfer takes: nothing else is worth reading.
  std::set<int> rowsRead(file.rowNumbers.begin(), file.rowNumbers.end());
  for (const TFileRowError& error : file.errors)
    if (error.row > 0) rowsRead.insert(error.row);
  if (rowsRead.size() > kMaxInvoices) {
    check.first = "NVIF013";
  } else {
    check = CheckImport(rows, file.rowNumbers);
    // File errors are added after the checks. The stable sort by row keeps the check order within
    // a row and puts a row's file errors after its checks.
    for (const TFileRowError& error : file.errors) check.problems.emplace_back(error.row, error.MessageRequest());
    std::stable_sort(check.problems.begin(), check.problems.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // When the checks found nothing but the file reported errors, the first problem by row becomes
    // the one shown.
    if (check.first.empty() && !check.problems.empty()) check.first = check.problems.front().second;
  }
  if (!check.first.empty()) {
    ShowImportProblems(check);
    return;
  }
  // The list is replaced only when the import is free of problems; otherwise the list is left
  // untouched.
  SetInvoices(std::move(rows));
}

void TInvoiceTransferFrm::btnSaveClick() {
  const NVString path = WindowServices().ChooseSaveFile(Gbk("保存发票"), Gbk(kSaveFilter), "invoices.xlsx");
  if (path.empty()) return;
  const auto kind = TFileTool::KindOfPath(path);
  if (!kind) throw TException(NVString("NVFT010"));
  // The window's currency is written into every invoice before export, so the file's currency
  // column matches the header.
  for (auto& invoice : MutableInvoices()) invoice["IVCCCY"] = edCCYNBR->Value();
  WindowServices().FileTool().Export(path, *kind, Invoices(), Gbk(kSaveMapping));
}

// ---- submit ----

bool TInvoiceTransferFrm::CheckBeforeSubmit() {
  // An empty list is refused with NVIF007.
  if (!Invoices().empty()) return true;
  ShowMsg("NVIF007");
  return false;
}

bool TInvoiceTransferFrm::CompleteSubmission(NVProperty& header, NVPropertyVector&) {
  const auto total = Total();
  // A total that cannot be computed stops the submission with a message about IVCAMT.
  if (!total) {
    ShowMsg("NVIF050 ;IVCAMT");
    return false;
  }
  const auto available = Available();
  // A total equal to the available amount passes; only a larger total is refused. With no known
  // ceiling, nothing is compared.
  if (available && total->Units() > available->Units()) {
    ShowMsg("NVIF053 ;" + edCCYNBR->Value() + " " + TotalText(*total) + " ;" + edCCYNBR->Value() + " " +
            TotalText(*available));
    return false;
  }
  // Six decimals, as the bank reads the transfer's total.
  header["TRSAMT"] = total->Text(4, false) + "00";
  return true;
}
