/*
 * Builds and drives the limit change window. The constructor lays out three groups: the business
 * data, the current limit terms (all disabled) and the new terms (editable), and then wires the
 * handlers. btnQryClick picks a limit into limit_, and ShowLimit shows its terms and pre-sets the
 * new basis and payment way from them. limit_ is the only state kept in the draft's "LIMIT"
 * section. OkBtnClick needs a mode and a limit, then collects the form and adds the seller and
 * limit identifiers. It sends the result together with one record holding the current terms under
 * their before-change names.
 */
#include "factoring/export/tlimitchangefrm.h"

#include <QLabel>

#include "factoring/common/services/displayformat.h"
#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/tsellerchain.h"
#include "factoring/query/pickers/tqrylistbeforefrm.h"
#include "nvcomponents/tnvrichedit.h"
#include "shell/framework/formlayout.h"

namespace {

// Name of the draft section that holds the chosen limit; it holds at most one record, the first of
// the section.
constexpr const char* kLimitSection = "LIMIT";
// Payment way code for which a continuation field is shown.
constexpr const char* kOtherWay = "T";

// The current terms under the names the bank keeps the terms before a change by.
const std::pair<const char*, const char*> kBeforeNames[] = {{"APPCCB", "CLTAMT"}, {"BEGDAB", "STRDAT"},
                                                            {"FINDAB", "ENDDAT"}, {"TENNOB", "PTENOR"},
                                                            {"TENWAB", "PAYWAY"}, {"OTHWAB", "OTHWAY"}};

}  // namespace

TLimitChangeFrm::TLimitChangeFrm(QWidget* owner, TFactoringFormServices* services)
    : TApplicationFrm(factoring::TApplication::LimitChange, owner, services) {
  setWindowTitle(QString::fromUtf8("额度变更申请"));
  TFormLayout f(this);
  f.BeginGroup("GroupBox1", "业务信息");
  cbxBUSMOD = f.Add<TNVComboBoxEx>({.name = "cbxBUSMOD", .caption = "业务模式:", .required = true});
  ModeViewBtn = f.Add<TNVSpeedButton>({.name = "ModeViewBtn", .caption = "查模式", .beside = true});
  btnQry = f.Add<TNVButton>({.name = "btnQry", .caption = "查询额度信息(&Q)", .beside = true});
  // The customer box writes field FCTVAL. OkBtnClick copies it to SELNBR, and ShowLimit removes
  // FCTVAL from the limit so that it cannot overwrite the customer chosen here.
  cbxSELNBR =
      f.Add<TNVComboBoxEx>({.name = "cbxSELNBR", .caption = "卖方客户号:", .field = "FCTVAL", .required = true});
  edFCTNAM = f.Add<TNVEdit>({.name = "edFCTNAM",
                             .field = "SELNAM",
                             .required = true,
                             .maxLength = 200,
                             .display = "卖方名称",
                             .beside = true,
                             .readOnly = true});
  // Shows OPPNAM, which btnQryClick copies from the picker's BUYNAM.
  edBUYNAM = f.Add<TNVEdit>(
      {.name = "edBUYNAM", .caption = "进口商名称:", .field = "OPPNAM", .maxLength = 200, .disabled = true});
  edYURREF = f.Add<TNVEdit>(
      {.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .required = true, .maxLength = 30});
  edIMPNAM = f.Add<TNVEdit>(
      {.name = "edIMPNAM", .caption = "保理商名称:", .field = "IMPNAM", .maxLength = 120, .disabled = true});
  edCONNUM = f.Add<TNVEdit>(
      {.name = "edCONNUM", .caption = "保理业务编号:", .field = "CONNUM", .maxLength = 30, .disabled = true});
  edBUSDSC = f.Add<TNVEdit>(
      {.name = "edBUSDSC", .caption = "业务类别:", .field = "BUSDSC", .maxLength = 30, .disabled = true});
  f.End();

  f.BeginGroup("GroupBox2", "原额度信息：");
  edCLTAMT = f.Add<TNVEdit>({.name = "edCLTAMT", .caption = "核准额度:", .field = "CLTAMT", .disabled = true});
  edSTRDAT = f.Add<TNVEdit>({.name = "edSTRDAT", .caption = "生效日:", .field = "STRDAT", .disabled = true});
  edENDDAT = f.Add<TNVEdit>({.name = "edENDDAT", .caption = "到期日:", .field = "ENDDAT", .disabled = true});
  edPTENOR = f.Add<TNVEdit>({.name = "edPTENOR", .caption = "付款期限:", .field = "PTENOR", .disabled = true});
  // Holds the basis as its text. ShowLimit sets it from the code through CodeText, and OkBtnClick
  // turns the text back into a code for PAYFAB.
  edPFDFLG = f.Add<TNVEdit>({.name = "edPFDFLG", .caption = "帐期依据标志:", .field = "C_PFDFLG", .disabled = true});
  // Also holds text, not a code, so edPAYWAYChange maps it back through NCTENWAY before comparing
  // it with kOtherWay.
  edPAYWAY = f.Add<TNVEdit>({.name = "edPAYWAY", .caption = "付款方式:", .field = "C_PAYWAY", .disabled = true});
  edOTHWAY = f.Add<TNVEdit>({.name = "edOTHWAY", .caption = "付款方式续:", .field = "OTHWAY", .disabled = true});
  f.End();

  f.BeginGroup("GroupBox3", "变更后额度信息：");
  edAPPCCL = f.Add<TNVEdit>({.name = "edAPPCCL",
                             .caption = "变更后额度:",
                             .field = "APPCCL",
                             .required = true,
                             .maxLength = 30,
                             .type = NVTextType::Currency});
  edBEGDAT = f.Add<TNVEdit>({.name = "edBEGDAT",
                             .caption = "变更后生效日:",
                             .field = "BEGDAT",
                             .required = true,
                             .maxLength = 8,
                             .type = NVTextType::Date});
  btnBEGDAT = f.Add<TNVSpeedButton>({.name = "btnBEGDAT", .caption = "...", .beside = true});
  edFINDAT = f.Add<TNVEdit>(
      {.name = "edFINDAT", .caption = "变更后到期日:", .field = "FINDAT", .maxLength = 8, .type = NVTextType::Date});
  btnFINDAT = f.Add<TNVSpeedButton>({.name = "btnFINDAT", .caption = "...", .beside = true});
  edTENNOR = f.Add<TNVEdit>({.name = "edTENNOR",
                             .caption = "变更后付款期限:",
                             .field = "TENNOR",
                             .required = true,
                             .maxLength = 3,
                             .type = NVTextType::Digits});
  cbxPAYFAG = f.Add<TNVComboBoxEx>(
      {.name = "cbxPAYFAG", .caption = "帐期依据标志:", .field = "C_PAYFAG", .codeTable = "NCPDFFLG"});
  cbxTENFAG =
      f.Add<TNVComboBoxEx>({.name = "cbxTENFAG", .caption = "付款方式:", .field = "C_TENWAY", .codeTable = "NCTENWAY"});
  edOTHPAY = f.Add<TNVEdit>(
      {.name = "edOTHPAY", .caption = "付款方式续:", .field = "OTHPAY", .required = true, .maxLength = 35});
  f.End();

  edCOMMTS = f.Add<TNVRichEdit>({.name = "edCOMMTS", .caption = "变更理由:", .field = "COMMTS", .maxLength = 60});
  edCOMMTS->setMaximumHeight(60);

  f.BeginButtons();
  OkBtn = f.Add<TNVButton>({.name = "OkBtn", .caption = "提交(&N)"});
  CancelBtn = f.Add<TNVButton>({.name = "CancelBtn", .caption = "退出(&X)"});
  f.End();

  edAPPCCL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edCLTAMT->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Both continuation fields start hidden, so neither counts as required until a payment way of
  // kOtherWay selects it.
  ShowContinuation(edOTHWAY, false);
  ShowContinuation(edOTHPAY, false);

  // Ties the customer box to the seller name field; cbxBUSMODChange reloads its customers whenever
  // the mode changes.
  seller_ = std::make_unique<TSellerChain>(*this, Factoring(),
                                           TSellerChain::Controls{.customer = cbxSELNBR, .name = edFCTNAM});
  SetUpModes(cbxBUSMOD, ModeViewBtn);
  OnChange(cbxBUSMOD, &TLimitChangeFrm::cbxBUSMODChange);
  OnChange(cbxTENFAG, &TLimitChangeFrm::cbxTENFAGChange);
  OnClick(btnQry, &TLimitChangeFrm::btnQryClick);
  OnClick(btnBEGDAT, &TLimitChangeFrm::btnBEGDATClick);
  OnClick(btnFINDAT, &TLimitChangeFrm::btnFINDATClick);
  SetSubmitButton(OkBtn);
  OnClick(OkBtn, &TLimitChangeFrm::OkBtnClick);
  SetExitButton(CancelBtn);
}

TLimitChangeFrm::~TLimitChangeFrm() = default;

void TLimitChangeFrm::OpenForm() {
  // The reference defaults to the server time stamp and the new start date to the server date; the
  // user can edit both.
  LoadModes();
  edYURREF->SetValue(Factoring().ServerTimeStamp());
  edBEGDAT->SetValue(Factoring().ServerDate());
}

void TLimitChangeFrm::SaveDraftState(NVIniPlus& draft) const {
  // An empty limit_ writes no section, which RestoreDraftState reads back as "no limit chosen".
  if (!limit_.empty()) draft[kLimitSection].push_back(limit_);
}

void TLimitChangeFrm::RestoreDraftState(const NVIniPlus& draft) {
  auto section = draft.find(kLimitSection);
  // A missing or empty section clears limit_, so a draft without a limit needs a new query before
  // OkBtnClick will submit it.
  limit_ = section != draft.end() && !section->second.empty() ? section->second.front() : NVProperty();
  // The visibility of the continuation fields is recomputed from the restored payment-way values.
  edPAYWAYChange();
  cbxTENFAGChange();
}

void TLimitChangeFrm::cbxBUSMODChange() { seller_->LoadCustomers(ModeCode()); }

void TLimitChangeFrm::btnQryClick() {
  // Both a mode and a customer are needed before the picker opens. The picker is filtered to that
  // customer and to a fixed entry type and tag.
  if (ModeCode().empty()) {
    ShowMsg("CPC0030");
    return;
  }
  const NVString customer = cbxSELNBR->GetAnsiString();
  if (customer.empty()) {
    ShowMsg("NVIF001");
    return;
  }
  TQryListBeforeFrm picker(this, {{"SELNBR", customer}, {"ENTTYP", "318"}, {"FCTTAG", "EF"}}, &WindowServices());
  // Closing the picker without a choice leaves limit_ and the shown terms as they were.
  if (picker.ShowModal() != TQryListBeforeFrm::kChosen) return;
  limit_ = picker.Business();
  limit_["OPPNAM"] = FieldOf(limit_, "BUYNAM");
  ShowLimit();
  // Marks the draft as changed, so the new limit is saved with it.
  DraftChanged();
}

void TLimitChangeFrm::ShowLimit() {
  // The picker's record holds the limit's own customer number; the box keeps the one chosen.
  NVProperty shown = limit_;
  shown.erase("FCTVAL");
  FillFromRecord(shown);
  // The basis arrives as a code. The read-only field gets its text, and the new-terms box is
  // selected by the code itself.
  const NVString basis = CodeText("NCPDFFLG", FieldOf(limit_, "PFDFLG"));
  edPFDFLG->SetValue(basis);
  SelectCode(cbxPAYFAG, FieldOf(limit_, "PFDFLG"));
  // The limit carries the payment way only as text (C_PAYWAY), so it is turned back into its code
  // to select it. A text that is not in the table gives an empty code.
  SelectCode(cbxTENFAG, TextCode("NCTENWAY", FieldOf(limit_, "C_PAYWAY")));
  edOTHPAY->SetValue(FieldOf(limit_, "OTHWAY"));
  // Both continuation fields follow the values just set: the current payment way for edOTHWAY and
  // the pre-selected new one for edOTHPAY.
  edPAYWAYChange();
  cbxTENFAGChange();
}

void TLimitChangeFrm::ShowContinuation(TNVEdit* field, bool shown) {
  field->setVisible(shown);
  // edOTHWAY shows a current term and so stays disabled even when visible; edOTHPAY is enabled
  // exactly while it is shown.
  field->setEnabled(shown && field != edOTHWAY);
  // The caption is found by name, for example "edOTHPAY_lbl" for edOTHPAY. A field without such a
  // label only has the field itself hidden.
  if (auto* caption = findChild<QLabel*>(field->objectName() + QStringLiteral("_lbl"))) caption->setVisible(shown);
}

void TLimitChangeFrm::edPAYWAYChange() {
  // For example, if edPAYWAY's text maps to code "T" in NCTENWAY, edOTHWAY is shown; an empty or
  // unknown text hides it.
  ShowContinuation(edOTHWAY, TextCode("NCTENWAY", edPAYWAY->Value()) == kOtherWay);
}

void TLimitChangeFrm::cbxTENFAGChange() { ShowContinuation(edOTHPAY, SelectedCode(cbxTENFAG) == kOtherWay); }

void TLimitChangeFrm::PickInto(TNVEdit* date) {
  // The picked date is trimmed of spaces at both ends; an empty or all-space result leaves the
  // field unchanged.
  NVString picked = WindowServices().PickDate(date->Value());
  while (!picked.empty() && picked.back() == ' ') picked.pop_back();
  while (!picked.empty() && picked.front() == ' ') picked.erase(0, 1);
  if (!picked.empty()) date->SetValue(picked);
}

void TLimitChangeFrm::btnBEGDATClick() { PickInto(edBEGDAT); }

void TLimitChangeFrm::btnFINDATClick() { PickInto(edFINDAT); }

NVString TLimitChangeFrm::CodeText(const char* table, const NVString& code) {
  // The code table is read like a record, with the code as the field name.
  return FieldOf(Factoring().CodeTable(table), code);
}

NVString TLimitChangeFrm::TextCode(const char* table, const NVString& text) {
  if (text.empty()) return NVString();
  // Linear scan in the table's order: the first code whose text matches exactly wins, so a text
  // listed twice always gives the earlier code.
  for (const auto& [code, shown] : Factoring().CodeTable(table))
    if (shown == text) return code;
  return NVString();
}

void TLimitChangeFrm::OkBtnClick() {
  if (ModeCode().empty()) {
    ShowMsg("CPC0030");
    return;
  }
  // The limit's own fields are disabled and so never checked; without a limit the bank would
  // only refuse the change.
  if (limit_.empty()) {
    ShowMsg("NVIF055");
    btnQry->setFocus();
    return;
  }
  // The limit's contract currency is used for the listed amount field edAPPCCL. A false result
  // from CollectForSubmit ends the submission with nothing sent.
  NVProperty change;
  const NVString currency = FieldOf(limit_, "CONCCY");
  if (!CollectForSubmit(change, currency, {edAPPCCL})) return;
  change["IVCCCY"] = currency;
  // The customer box's field FCTVAL is sent as the seller number.
  change["SELNBR"] = FieldOf(change, "FCTVAL");
  change["BUSMOD"] = ModeCode();
  change["RBCHID"] = FieldOf(limit_, "RBCHID");
  // BBKNBR is added only while the seller chain has a current customer; otherwise the field is
  // absent from the request.
  if (const NVProperty* customer = seller_->Customer()) change["BBKNBR"] = FieldOf(*customer, "BBKNBR");
  factoring::NormaliseRecord(change, Factoring().Props());
  // The amount goes plain, as every other amount the module sends.
  change["APPCCL"] = displayformat::PlainAmount(FieldOf(change, "APPCCL"));

  NVProperty before;
  // Each current term is read from the collected record: for example, CLTAMT goes out as APPCCB
  // and STRDAT as BEGDAB.
  for (const auto& [name, current] : kBeforeNames) before[name] = FieldOf(change, current);
  // The basis goes as its code; the current terms show it as its text.
  before["PAYFAB"] = TextCode("NCPDFFLG", FieldOf(change, "C_PFDFLG"));
  // The before-change terms go as a list holding one record.
  SubmitAndClose(change, {before});
}
