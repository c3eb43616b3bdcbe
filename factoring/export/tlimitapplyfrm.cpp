/*
 * Builds and runs the limit application window. The constructor lays out four groups of controls
 * bound to record fields, sets the starting values, and wires the change handlers, the seller
 * chain and the country box's focus filter. OpenForm then loads, in order, the modes, the
 * currencies, the passed record if there is one, a fresh reference and the branches. The handlers
 * keep dependent controls in step: the other payment and delivery ways, the contact permission
 * following the service type, the currency unit labels, and the business type's insurance box and
 * financing need. btnSubmitClick collects and checks the fields, requires a listed country, adds
 * the business type, seller account, branch, bank and mode, and submits.
 */
#include "factoring/export/tlimitapplyfrm.h"

#include <QCompleter>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

#include "factoring/common/services/factoringservices.h"
#include "factoring/common/windows/tsellerchain.h"
#include "nvcomponents/nvtext.h"
#include "params/tsysproperty.h"
#include "shell/framework/formlayout.h"

namespace {

// This is the currency chosen when the list loads; Prefill may replace it with the stored one.
constexpr const char* kDefaultCurrency = "USD";

// Used for the two day counts, so the digits line up against their "天" suffix.
void AlignRight(TNVEdit* edit) { edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter); }

}  // namespace

TLimitApplyFrm::TLimitApplyFrm(QWidget* owner, const NVProperty& passed, TFactoringFormServices* services)
    : TApplicationFrm(factoring::TApplication::LimitApplication, owner, services), passed_(passed) {
  setWindowTitle(QString::fromUtf8("额度申请"));
  TFormLayout f(this);
  // The four groups live inside this scroll area; the second End after the last group closes it.
  NVScrollBox1 = f.BeginScroll("NVScrollBox1");

  f.BeginGroup("GroupBox1", "业务信息");
  // The mode box is filled by SetUpModes and LoadModes, not by a code table.
  cbxBUSMOD = f.Add<TNVComboBoxEx>({.name = "cbxBUSMOD", .caption = "业务模式:", .required = true});
  ModeViewBtn = f.Add<TNVSpeedButton>({.name = "ModeViewBtn", .caption = "查模式", .beside = true});
  edYURREF = f.Add<TNVEdit>(
      {.name = "edYURREF", .caption = "业务参考号:", .field = "YURREF", .required = true, .maxLength = 30});
  // Each code-table box starts at its defaultCode; the handlers below may change cbxLONFLG and
  // cbxDICONT afterwards.
  cbxLONFLG = f.Add<TNVComboBoxEx>({.name = "cbxLONFLG",
                                    .caption = "融资需求:",
                                    .field = "C_LONFLG",
                                    .required = true,
                                    .codeTable = "NCLONFLG",
                                    .defaultCode = "Y"});
  cbxBLTYPE = f.Add<TNVComboBoxEx>({.name = "cbxBLTYPE",
                                    .caption = "保理服务类型:",
                                    .field = "C_BLTYPE",
                                    .required = true,
                                    .codeTable = "NCBLTTYP",
                                    .defaultCode = "P"});
  f.Row("业务类别:", "lbBusTyp");
  // The first radio starts checked, so the business type always has a first digit from 1 to 3.
  rbtnBusTyp1 =
      f.Add<TNVRadioButton>({.name = "rbtnBusTyp1", .caption = "无追索权/综合型", .beside = true, .checked = true});
  rbtnBusTyp2 = f.Add<TNVRadioButton>({.name = "rbtnBusTyp2", .caption = "有追索权", .beside = true});
  rbtnBusTyp3 = f.Add<TNVRadioButton>({.name = "rbtnBusTyp3", .caption = "仅需保理商催收", .beside = true});
  // The insurance box adds a "4" to the business type; rbtnBusTypClick disables and clears it for
  // type 3.
  chkBusTyp4 = f.Add<TNVCheckBox>({.name = "chkBusTyp4", .caption = "已买出口信用保险"});
  f.End();

  f.BeginGroup("GroupBox2", "出口商资料");
  cbxSELNBR = f.Add<TNVComboBoxEx>({.name = "cbxSELNBR", .caption = "客户号:", .field = "SELNBR", .required = true});
  // The seller name is read-only; the seller chain fills it from the customer chosen in cbxSELNBR.
  edSELNAM = f.Add<TNVEdit>({.name = "edSELNAM",
                             .field = "SELNAM",
                             .required = true,
                             .maxLength = 200,
                             .display = "卖方名称",
                             .beside = true,
                             .readOnly = true});
  cbxSELACC = f.Add<TNVComboBoxEx>({.name = "cbxSELACC", .caption = "卖方账号:", .field = "C_SELACC"});
  cbxPrcBrn1 = f.Add<TNVComboBoxEx>({.name = "cbxPrcBrn1", .caption = "卖方开户网点:", .hint = "卖方开户网点号"});
  cbxPrcBrn2 = f.Add<TNVComboBoxEx>({.name = "cbxPrcBrn2",
                                     .field = "SELBRN",
                                     .required = true,
                                     .display = "卖方开户网点",
                                     .beside = true,
                                     .yieldKey = true});
  // Text typing is restricted to non-Chinese for English-only fields, up to the length given.
  edBUSDCT = f.Add<TNVEdit>({.name = "edBUSDCT",
                             .caption = "货物名称:",
                             .field = "BUSDCT",
                             .required = true,
                             .maxLength = 70,
                             .type = NVTextType::NoChinese,
                             .suffix = "(英文)"});
  cbxTENWAY = f.Add<TNVComboBoxEx>({.name = "cbxTENWAY",
                                    .caption = "付款方式:",
                                    .field = "C_TENWAY",
                                    .required = true,
                                    .codeTable = "NCTENWAY",
                                    .defaultCode = "O"});
  // Starts disabled; cbxTENWAYChange enables it only while the payment way's code is "T".
  edOTHWAY = f.Add<TNVEdit>({.name = "edOTHWAY",
                             .field = "OTHWAY",
                             .required = true,
                             .maxLength = 35,
                             .display = "其他付款方式",
                             .beside = true,
                             .disabled = true});
  cbxPFDFLG = f.Add<TNVComboBoxEx>({.name = "cbxPFDFLG",
                                    .caption = "帐期标志:",
                                    .field = "C_PFDFLG",
                                    .required = true,
                                    .codeTable = "NCPFDFLG",
                                    .defaultCode = "1"});
  edPTENOR = f.Add<TNVEdit>({.name = "edPTENOR",
                             .caption = "付款期限:",
                             .field = "PTENOR",
                             .required = true,
                             .maxLength = 3,
                             .type = NVTextType::Digits,
                             .suffix = "天"});
  edDBFKTN = f.Add<TNVEdit>({.name = "edDBFKTN",
                             .caption = "付款宽限期:",
                             .field = "DBFKTN",
                             .required = true,
                             .maxLength = 3,
                             .type = NVTextType::Digits,
                             .suffix = "天"});
  cbxDIYTMS = f.Add<TNVComboBoxEx>({.name = "cbxDIYTMS",
                                    .caption = "交货方式:",
                                    .field = "C_DIYTMS",
                                    .required = true,
                                    .codeTable = "NCDIYTMS",
                                    .defaultCode = "F"});
  // Starts disabled; cbxDIYTMSChange enables it only while the delivery way's code is "T".
  edOTHTMS = f.Add<TNVEdit>({.name = "edOTHTMS",
                             .field = "OTHTMS",
                             .required = true,
                             .maxLength = 35,
                             .display = "其他交货方式",
                             .beside = true,
                             .disabled = true});
  // The item key is the currency number, which cbxINVCCYChange uses to look up the unit shown
  // beside the two amounts.
  cbxINVCCY = f.Add<TNVComboBoxEx>({.name = "cbxINVCCY", .caption = "发票币种:", .field = "INVCCY", .yieldKey = true});
  // cbxINVCCYChange finds the suffix label by its name lbEXPEOR_CCY, so renaming it stops the unit
  // from showing.
  edEXPEOR = f.Add<TNVEdit>({.name = "edEXPEOR",
                             .caption = "预计本公司出口年销售额:",
                             .field = "C_EXPEOR",
                             .required = true,
                             .type = NVTextType::Currency,
                             .suffix = "币种",
                             .suffixName = "lbEXPEOR_CCY"});
  cbxCONFLG = f.Add<TNVComboBoxEx>({.name = "cbxCONFLG",
                                    .caption = "买卖合约是否禁止应收账款转让:",
                                    .field = "C_CONFLG",
                                    .required = true,
                                    .codeTable = "NCCONFLG",
                                    .defaultCode = "N"});
  edOTHIMP =
      f.Add<TNVEdit>({.name = "edOTHIMP", .caption = "本行以外的其他出口保理商:", .field = "OTHIMP", .maxLength = 70});
  f.End();

  f.BeginGroup("GroupBox3", "进口国资料");
  edEXPBUY = f.Add<TNVEdit>({.name = "edEXPBUY",
                             .caption = "预计进口国买方家数:",
                             .field = "EXPBUY",
                             .required = true,
                             .maxLength = 5,
                             .type = NVTextType::Digits});
  edEXPINV = f.Add<TNVEdit>({.name = "edEXPINV",
                             .caption = "预计对进口国发票总张数:",
                             .field = "EXPINV",
                             .required = true,
                             .maxLength = 5,
                             .type = NVTextType::Digits});
  edEXPEVR = f.Add<TNVEdit>(
      {.name = "edEXPEVR", .caption = "预计对进口国的年赊销额:", .field = "C_EXPEVR", .type = NVTextType::Currency});
  edEXPOEV = f.Add<TNVEdit>(
      {.name = "edEXPOEV", .caption = "预计其他方式出口年销售额:", .field = "C_EXPOEV", .type = NVTextType::Currency});
  f.End();

  f.BeginGroup("GroupBox4", "买方信用额度评估申请(请以英文填写；国家选项支持中文首字查询。)");
  edBUSAMT = f.Add<TNVEdit>(
      {.name = "edBUSAMT", .caption = "与申请额度买方的年交易额:", .field = "C_BUSAMT", .type = NVTextType::Currency});
  edBUYNAM = f.Add<TNVEdit>({.name = "edBUYNAM",
                             .caption = "买方名称:",
                             .field = "BUYNAM",
                             .required = true,
                             .maxLength = 200,
                             .type = NVTextType::NoChinese});
  edBUYZCC = f.Add<TNVEdit>({.name = "edBUYZCC",
                             .caption = "买方公司注册号:",
                             .field = "BUYZCC",
                             .maxLength = 35,
                             .type = NVTextType::NoChinese});
  edBUYVAT = f.Add<TNVEdit>(
      {.name = "edBUYVAT", .caption = "VAT号:", .field = "BUYVAT", .maxLength = 35, .type = NVTextType::NoChinese});
  edBUYADD = f.Add<TNVEdit>({.name = "edBUYADD",
                             .caption = "英文地址:",
                             .field = "BUYADD",
                             .required = true,
                             .maxLength = 200,
                             .type = NVTextType::NoChinese});
  edBUYCTY = f.Add<TNVEdit>(
      {.name = "edBUYCTY", .caption = "城市:", .field = "BUYCTY", .maxLength = 35, .type = NVTextType::NoChinese});
  edBUYSTA = f.Add<TNVEdit>(
      {.name = "edBUYSTA", .caption = "州/省:", .field = "BUYSTA", .maxLength = 9, .type = NVTextType::NoChinese});
  // The country box is editable, so typed text is checked on leaving by cbxBUYCRYExit and again at
  // submit.
  cbxBUYCRY = f.Add<TNVComboBoxEx>({.name = "cbxBUYCRY",
                                    .caption = "国家:",
                                    .field = "C_BUYCRY",
                                    .required = true,
                                    .editable = true,
                                    .codeTable = "SYCNRCOD"});
  edBUYPST = f.Add<TNVEdit>(
      {.name = "edBUYPST", .caption = "邮编:", .field = "BUYPST", .maxLength = 9, .type = NVTextType::NoChinese});
  edACCONT = f.Add<TNVEdit>(
      {.name = "edACCONT", .caption = "往来帐号:", .field = "ACCONT", .maxLength = 35, .type = NVTextType::NoChinese});
  edBNKNAM = f.Add<TNVEdit>(
      {.name = "edBNKNAM", .caption = "银行名称:", .field = "BNKNAM", .maxLength = 35, .type = NVTextType::NoChinese});
  edBRHNAM = f.Add<TNVEdit>(
      {.name = "edBRHNAM", .caption = "分行名称:", .field = "BRHNAM", .maxLength = 35, .type = NVTextType::NoChinese});
  edFCTNAM = f.Add<TNVEdit>({.name = "edFCTNAM",
                             .caption = "往来保理商:",
                             .field = "FCTNAM",
                             .maxLength = 200,
                             .type = NVTextType::NoChinese});
  // The suffix label is found by the name lbREQAMT_CCY, in the same way as the expected sales
  // figure.
  edREQAMT = f.Add<TNVEdit>({.name = "edREQAMT",
                             .caption = "申请额度:",
                             .field = "C_REQAMT",
                             .required = true,
                             .type = NVTextType::Currency,
                             .suffix = "币种",
                             .suffixName = "lbREQAMT_CCY"});
  cbxDICONT = f.Add<TNVComboBoxEx>({.name = "cbxDICONT",
                                    .caption = "是否允许进口保理商联系进口商:",
                                    .field = "C_DICONT",
                                    .required = true,
                                    .codeTable = "NCDICONT",
                                    .defaultCode = "Y"});
  edBUYACT = f.Add<TNVEdit>({.name = "edBUYACT", .caption = "买方联络人:", .field = "BUYACT", .maxLength = 35});
  edBUYTEL = f.Add<TNVEdit>({.name = "edBUYTEL",
                             .caption = "买方联系电话:",
                             .field = "BUYTEL",
                             .maxLength = 35,
                             .type = NVTextType::Telephone});
  edBUYFAX = f.Add<TNVEdit>({.name = "edBUYFAX",
                             .caption = "买方联系传真:",
                             .field = "BUYFAX",
                             .maxLength = 35,
                             .type = NVTextType::Telephone});
  edBUYEML = f.Add<TNVEdit>(
      {.name = "edBUYEML", .caption = "买方Email:", .field = "BUYEML", .maxLength = 70, .type = NVTextType::Email});
  edSELCON = f.Add<TNVEdit>({.name = "edSELCON", .caption = "卖方联络人:", .field = "SELCON", .maxLength = 200});
  edSELTEL = f.Add<TNVEdit>({.name = "edSELTEL",
                             .caption = "卖方联系电话:",
                             .field = "SELTEL",
                             .maxLength = 35,
                             .type = NVTextType::Telephone});
  edSELFAX = f.Add<TNVEdit>({.name = "edSELFAX",
                             .caption = "卖方联系传真:",
                             .field = "SELFAX",
                             .maxLength = 35,
                             .type = NVTextType::Telephone});
  edSELEML = f.Add<TNVEdit>(
      {.name = "edSELEML", .caption = "卖方Email:", .field = "SELEML", .maxLength = 70, .type = NVTextType::Email});
  f.End();
  f.End();  // the scroll area

  f.BeginButtons();
  btnSubmit = f.Add<TNVButton>({.name = "btnSubmit", .caption = "提交(&S)"});
  btnExit = f.Add<TNVButton>({.name = "btnExit", .caption = "退出(&X)"});
  f.End();

  // The amount fields start at 0.00 and the grace period at 0, while the payment term starts
  // empty.
  for (TNVEdit* amount : {edEXPEOR, edEXPEVR, edEXPOEV, edBUSAMT, edREQAMT}) amount->SetValue("0.00");
  edDBFKTN->SetValue("0");
  AlignRight(edPTENOR);
  AlignRight(edDBFKTN);
  // The country list is searched by any part of an entry, so typing "美国" finds "US-美国 ...".
  cbxBUYCRY->completer()->setFilterMode(Qt::MatchContains);
  cbxBUYCRY->completer()->setCompletionMode(QCompleter::PopupCompletion);
  // The filter lets eventFilter see the country box losing focus.
  cbxBUYCRY->installEventFilter(this);
  resize(760, 640);

  // The chain links customer, name, account, branch and outlet; cbxBUSMODChange reloads its
  // customers for each mode.
  seller_ = std::make_unique<TSellerChain>(
      *this, Factoring(),
      TSellerChain::Controls{
          .customer = cbxSELNBR, .name = edSELNAM, .account = cbxSELACC, .branch = cbxPrcBrn1, .outlet = cbxPrcBrn2});
  SetUpModes(cbxBUSMOD, ModeViewBtn);
  OnChange(cbxBUSMOD, &TLimitApplyFrm::cbxBUSMODChange);
  OnChange(cbxTENWAY, &TLimitApplyFrm::cbxTENWAYChange);
  OnChange(cbxDIYTMS, &TLimitApplyFrm::cbxDIYTMSChange);
  OnChange(cbxBLTYPE, &TLimitApplyFrm::cbxBLTYPEChange);
  OnChange(cbxINVCCY, &TLimitApplyFrm::cbxINVCCYChange);
  for (TNVRadioButton* radio : {rbtnBusTyp1, rbtnBusTyp2, rbtnBusTyp3}) {
    // toggled fires for the radio that is unchecked as well, so only the newly checked one runs
    // rbtnBusTypClick.
    connect(radio, &QAbstractButton::toggled, this, [this](bool checked) {
      if (checked) Guarded(this, [this] { rbtnBusTypClick(); });
    });
  }
  SetSubmitButton(btnSubmit);
  OnClick(btnSubmit, &TLimitApplyFrm::btnSubmitClick);
  SetExitButton(btnExit);
  if (!passed_.empty()) KeepNoDraft();
}

TLimitApplyFrm::~TLimitApplyFrm() = default;

void TLimitApplyFrm::OpenForm() {
  // Currencies load before Prefill so the stored currency can be found in the list. The reference
  // is set after Prefill, so a passed record's YURREF, if filled, is replaced by a fresh server
  // timestamp.
  LoadModes();
  {
    // The country box opens empty: no entry chosen, no text.
    const QSignalBlocker quiet(cbxBUYCRY);
    cbxBUYCRY->setCurrentIndex(-1);
    cbxBUYCRY->setEditText(QString());
  }
  LoadCurrencies();
  if (!passed_.empty()) Prefill();
  edYURREF->SetValue(Factoring().ServerTimeStamp());
  seller_->LoadBranches();
}

void TLimitApplyFrm::LoadCurrencies() {
  NVProperty currencies;
  Factoring().CurrencyList(currencies);
  NVPropertyVector items;
  // CurrencyList maps each code to its number. Each item's KEY is the number and its TEXT is the
  // code, so GetKey yields the number.
  for (const auto& [code, number] : currencies) items.push_back({{"KEY", number}, {"TEXT", code}});
  {
    // Filling and selecting happen with signals blocked, then cbxINVCCYChange is called once by
    // hand to set the unit labels.
    const QSignalBlocker quiet(cbxINVCCY);
    cbxINVCCY->InitEx(items, "KEY", "TEXT");
    cbxINVCCY->SetAnsiString(kDefaultCurrency);
  }
  cbxINVCCYChange();
}

void TLimitApplyFrm::Prefill() {
  // Works on a normalised copy, so passed_ stays as given for ORGREQ at submit.
  NVProperty record = passed_;
  factoring::NormaliseRecord(record, Factoring().Props());
  FillApplicationFields(record);
  // The stored currency may be the bank's number or its code.
  const NVString currency = FieldOf(record, "INVCCY");
  // When IndexStr matches no item, the currency is selected by its text instead.
  if (!currency.empty() && !cbxINVCCY->IndexStr(currency, false)) cbxINVCCY->SetAnsiString(currency);

  // When the stored mode cannot be shown, filling stops here: the seller, the business type and
  // the dependent controls are not restored.
  if (!ShowMode(FieldOf(record, "BUSMOD"))) return;
  cbxSELNBR->SetAnsiString(FieldOf(record, "SELNBR"));
  const NVString busTyp = FieldOf(record, "BUSTYP");
  if (!busTyp.empty()) {
    TNVRadioButton* radios[] = {rbtnBusTyp1, rbtnBusTyp2, rbtnBusTyp3};
    // Example: BUSTYP "24" checks the second radio and ticks the insurance box. A first character
    // outside 1 to 3 leaves the default radio checked.
    if (busTyp[0] >= '1' && busTyp[0] <= '3') radios[busTyp[0] - '1']->setChecked(true);
    if (busTyp.size() > 1 && busTyp[1] == '4') chkBusTyp4->setChecked(true);
  }
  // The handlers are called directly, so the dependent controls follow the filled values.
  cbxTENWAYChange();
  cbxDIYTMSChange();
  cbxINVCCYChange();
  cbxBLTYPEChange();
  // The account is chosen last, after the customer has been set on cbxSELNBR.
  seller_->SelectAccount(FieldOf(record, "SELACC"));
}

void TLimitApplyFrm::cbxBUSMODChange() { seller_->LoadCustomers(ModeCode()); }

void TLimitApplyFrm::cbxTENWAYChange() { edOTHWAY->setEnabled(SelectedCode(cbxTENWAY) == "T"); }

void TLimitApplyFrm::cbxDIYTMSChange() { edOTHTMS->setEnabled(SelectedCode(cbxDIYTMS) == "T"); }

void TLimitApplyFrm::cbxBLTYPEChange() {
  if (cbxBLTYPE->GetAnsiString().empty()) return;
  // Service type "Y" sets the contact permission to "N"; any other type sets it to "Y". An empty
  // selection leaves the permission as it is.
  SelectCode(cbxDICONT, SelectedCode(cbxBLTYPE) == "Y" ? "N" : "Y");
}

void TLimitApplyFrm::cbxINVCCYChange() {
  const NVString number = cbxINVCCY->GetKey();
  QString unit;
  // With no currency key, the unit stays empty and both labels are cleared.
  if (!number.empty()) unit = NVText::ToQt(WindowServices().ComposeText(Factoring().Props().GetCcyUnt(number)));
  // A suffix label that is not found is skipped without complaint.
  for (const char* name : {"lbEXPEOR_CCY", "lbREQAMT_CCY"})
    if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) label->setText(unit);
}

void TLimitApplyFrm::rbtnBusTypClick() {
  // Types 1 and 2 re-enable the insurance box but leave the financing need alone. Type 3 clears
  // and disables the box and sets the financing need to "N".
  if (!rbtnBusTyp3->isChecked()) {
    chkBusTyp4->setEnabled(true);
    return;
  }
  chkBusTyp4->setChecked(false);
  chkBusTyp4->setEnabled(false);
  SelectCode(cbxLONFLG, "N");
}

// An entry matches on its whole text or on the part after its first dash; for example, "AB-xyz" is
// found by "AB-xyz" or by "xyz". The first match wins, and -1 means no match.
int TLimitApplyFrm::CountryIndex(const NVString& text) const {
  const QString wanted = NVText::ToQt(text);
  for (int i = 0; i < cbxBUYCRY->count(); ++i) {
    const QString entry = cbxBUYCRY->itemText(i);
    if (entry == wanted) return i;
    const qsizetype dash = entry.indexOf(QLatin1Char('-'));
    if (dash >= 0 && entry.mid(dash + 1) == wanted) return i;
  }
  return -1;
}

bool TLimitApplyFrm::cbxBUYCRYExit() {
  const NVString text = cbxBUYCRY->GetAnsiString();
  // Empty text passes here; no country is chosen.
  if (text.empty()) return true;
  const int index = CountryIndex(text);
  if (index >= 0) {
    // The index is set only when it differs or the shown text is not the entry's own, so an
    // already correct box gets no change signal.
    if (index != cbxBUYCRY->currentIndex() || cbxBUYCRY->currentText() != cbxBUYCRY->itemText(index))
      cbxBUYCRY->setCurrentIndex(index);
    return true;
  }
  // When nothing matches, NVIF035 is shown at the box and the typed text is kept.
  ShowMsgAt(cbxBUYCRY, "NVIF035");
  return false;
}

bool TLimitApplyFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cbxBUYCRY && event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Leaving the window or opening the box's own list is not leaving the box.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) cbxBUYCRYExit();
  }
  // The event always goes on to the base filter; the check does not consume it.
  return TApplicationFrm::eventFilter(watched, event);
}

void TLimitApplyFrm::btnSubmitClick() {
  NVProperty record;
  // The currency key and the five amount edits are passed to the collection; a refusal there stops
  // the submit.
  if (!CollectForSubmit(record, cbxINVCCY->GetKey(), {edEXPEOR, edEXPEVR, edEXPOEV, edBUSAMT, edREQAMT})) return;
  // A typed country that is no entry of the list would reach the bank without its code.
  if (!cbxBUYCRYExit()) return;
  // Set after the exit check, so the value is the full text of a list entry.
  record["C_BUYCRY"] = cbxBUYCRY->GetAnsiString();

  // Example: the second radio with the insurance box ticked gives "24", the form Prefill reads
  // back.
  NVString busTyp = rbtnBusTyp3->isChecked() ? "3" : (rbtnBusTyp2->isChecked() ? "2" : "1");
  if (chkBusTyp4->isChecked()) busTyp += "4";
  record["BUSTYP"] = busTyp;
  // SELACC and SELBRN are taken from the chain's account only when there is one; otherwise the
  // values collected from the controls stand.
  if (const NVProperty* account = seller_->Account()) {
    record["SELACC"] = FieldOf(*account, "ACCNBR");
    record["SELBRN"] = FieldOf(*account, "BRNNBR");
  }
  if (const NVProperty* customer = seller_->Customer()) record["SELBBK"] = FieldOf(*customer, "BBKNBR");
  record["BUSMOD"] = ModeCode();
  // Handled again: the bank takes the refused business's number to let it be handled once only.
  if (!passed_.empty()) record["ORGREQ"] = FieldOf(passed_, "REQNBR");
  // Normalised after every field is set, just before submitting and closing.
  factoring::NormaliseRecord(record, Factoring().Props());
  SubmitAndClose(record);
}
