// The limit application over the services' test double: opening, the seller chain, the rules
// between the controls, the request it sends field by field, the checks that send nothing, a
// pre-filled opening, and what every application window shares (the busy submit button, lost
// replies, refusals, the draft).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "comm/channel/exchangefailure.h"
#include "factoring/common/services/servertime.h"
#include "factoring/common/windows/outcomewatch.h"
#include "factoring/export/tlimitapplyfrm.h"
#include "fakebank.h"
#include "formats/texception.h"
#include "nvcomponents/nvtext.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvcheckbox.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvcontainers.h"
#include "nvcomponents/tnvedit.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvradiobutton.h"
#include "qtenv.h"

namespace {

// The tests compare window values against the GBK form of their Chinese literals.
NVString Gbk(const char* utf8) { return TFakeBank::Gbk(utf8); }

// A real mouse click, so a disabled button ignores it just as it would for a user.
void Press(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

class LimitApply : public ::testing::Test {
 protected:
  // NTDPTNBR answers depend on the request's field: the SYBBKNBR table gives the branches, and
  // branch 75 gives its outlets. bank.corp supplies the CLTNBR that the account query sends.
  void SetUp() override {
    bank.Answer("NTFCTCTL", "ntfctctl.txt");
    bank.Answer("NTCUSACC", "ntcusacc.txt");
    bank.AnswerWhen("NTDPTNBR", "TABNAM", "SYBBKNBR", "ntdptnbr_branches.txt");
    bank.AnswerWhen("NTDPTNBR", "BBKNBR", "75", "ntdptnbr_outlets75.txt");
    bank.Answer("NTFCTAPP", "ntrtnfctz.txt");
    bank.corp = {{"CLTNBR", "0755001234"}};
  }

  // Waits on the "nvInitialised" property, which shows the deferred initialisation has run.
  // `passed` pre-fills the window with a stored application.
  std::unique_ptr<TLimitApplyFrm> Open(const NVProperty& passed = {}) {
    auto window = std::make_unique<TLimitApplyFrm>(nullptr, passed, &bank);
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->property("nvInitialised").toBool(); }, 5000));
    return window;
  }

  // Every required field filled as a user would, in mode EXP01 with the first account.
  static void Fill(TLimitApplyFrm& w) {
    // Fill's ASSERTs return only from Fill. Index 1 of cbxSELACC is the first real account, since
    // index 0 is "no account".
    ASSERT_TRUE(w.cbxBUSMOD->IndexStr("EXP01"));
    ASSERT_EQ(w.cbxSELACC->count(), 3);
    w.cbxSELACC->setCurrentIndex(1);
    w.edBUSDCT->SetValue("LED LAMPS");
    w.edPTENOR->SetValue("90");
    w.edEXPEOR->SetValue("2,000,000.00");
    w.edEXPBUY->SetValue("3");
    w.edEXPINV->SetValue("120");
    w.edBUYNAM->SetValue("ACME TRADING INC.");
    w.edBUYADD->SetValue("1 MAIN STREET, SPRINGFIELD");
    ASSERT_TRUE(w.cbxBUYCRY->IndexStr("US"));
    // Typed with separators; the request carries it as 1234567.89.
    w.edREQAMT->SetValue("1,234,567.89");
    // Checked together with the default rbtnBusTyp1, this gives BUSTYP 14. A stored 24 opens with
    // rbtnBusTyp2 and this box checked.
    w.chkBusTyp4->setChecked(true);
  }

  // Counts the requests the bank recorded under `code`.
  size_t Sent(const char* code) const { return bank.Requests(code).size(); }
  NVString Shown() const { return bank.shown.empty() ? NVString() : bank.shown.back(); }

  TFakeBank bank;
};

TEST_F(LimitApply, OpensWithItsDefaultsAndNoModeChosen) {
  auto w = Open();
  EXPECT_EQ(w->objectName(), "TLimitApplyFrm");
  EXPECT_EQ(w->cbxBUSMOD->count(), 3);
  // No mode is chosen yet, so no customers are loaded and NTFCTCTL is not sent.
  EXPECT_EQ(w->cbxBUSMOD->currentIndex(), -1);
  EXPECT_EQ(w->cbxSELNBR->count(), 0);
  EXPECT_EQ(Sent("NTFCTCTL"), 0u);
  const std::pair<TNVComboBoxEx*, const char*> defaults[] = {
      {w->cbxLONFLG, "Y"}, {w->cbxBLTYPE, "P"}, {w->cbxTENWAY, "O"}, {w->cbxPFDFLG, "1"},
      {w->cbxDIYTMS, "F"}, {w->cbxCONFLG, "N"}, {w->cbxDICONT, "Y"}};
  for (const auto& [box, code] : defaults) EXPECT_EQ(box->GetKey(), code) << box->objectName().toStdString();
  EXPECT_EQ(w->cbxLONFLG->GetAnsiString(), Gbk("Y-需要融资"));
  EXPECT_EQ(w->cbxBUYCRY->currentIndex(), -1);
  EXPECT_EQ(w->cbxBUYCRY->GetAnsiString(), "");
  EXPECT_EQ(w->cbxINVCCY->GetAnsiString(), "USD");
  // The currency shows as USD while its value is the code 32.
  EXPECT_EQ(w->cbxINVCCY->Value(), "32");
  EXPECT_EQ(w->findChild<QLabel*>("lbREQAMT_CCY")->text().toStdString(), "美元");
  EXPECT_EQ(w->findChild<QLabel*>("lbEXPEOR_CCY")->text().toStdString(), "美元");
  for (TNVEdit* amount : {w->edEXPEOR, w->edEXPEVR, w->edEXPOEV, w->edBUSAMT, w->edREQAMT})
    EXPECT_EQ(amount->Value(), "0.00");
  EXPECT_EQ(w->edDBFKTN->Value(), "0");
  EXPECT_FALSE(w->edOTHWAY->isEnabled());
  EXPECT_FALSE(w->edOTHTMS->isEnabled());
  EXPECT_TRUE(w->rbtnBusTyp1->isChecked());
  EXPECT_EQ(w->cbxPrcBrn1->count(), 3);
  EXPECT_EQ(w->cbxPrcBrn1->currentIndex(), -1);
  EXPECT_EQ(w->cbxPrcBrn2->count(), 0);
  // The proposed reference is 14 characters and begins with the server date.
  EXPECT_EQ(w->edYURREF->Value().size(), 14u);
  EXPECT_EQ(w->edYURREF->Value().substr(0, 8), w->Factoring().ServerDate());
  EXPECT_EQ(w->NVScrollBox1->WheelStep(), 20);
  // With no stored draft, no draft panel is built.
  EXPECT_EQ(w->pnlDraft, nullptr);
}

TEST_F(LimitApply, AModeLoadsItsCustomersAndTheFirstCustomersNameAndAccounts) {
  auto w = Open();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  // Choosing a mode sends NTFCTCTL for it and selects the first customer returned, with its name
  // filled in.
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTFCTCTL", "NTBUSMODY"), "BUSMOD"), "EXP01");
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "E0755001");
  EXPECT_EQ(w->edSELNAM->Value(), Gbk("深圳华南进出口有限公司"));
  EXPECT_EQ(bank.RequestRecord("NTCUSACC", "NTCUSACCX1"),
            (NVProperty{{"ACCTYP", "F"}, {"BBKNBR", "75"}, {"CLTNBR", "0755001234"}}));
  ASSERT_EQ(w->cbxSELACC->count(), 3);  // "no account" and the two accounts
  EXPECT_EQ(w->cbxSELACC->GetAnsiString(), "");
  EXPECT_TRUE(w->cbxPrcBrn1->isEnabled());

  w->cbxSELNBR->SetAnsiString("E0755002");
  EXPECT_EQ(w->edSELNAM->Value(), Gbk("华南贸易(香港)有限公司 HUANAN TRADING HK"));
  // Changing the customer queries its accounts again, so two NTCUSACC requests in total.
  EXPECT_EQ(Sent("NTCUSACC"), 2u);

  Press(w->ModeViewBtn);
  // The mode button passes "N33010/EXP01" to the bank.
  EXPECT_EQ(bank.modesShown, (std::vector<NVString>{"N33010/EXP01"}));
}

TEST_F(LimitApply, AnAccountSendsItsOwnBranchAndWithoutOneTheUserPicksTheOutlet) {
  auto w = Open();
  ASSERT_TRUE(w->cbxBUSMOD->IndexStr("EXP01"));
  ASSERT_TRUE(w->cbxPrcBrn1->IndexStr("75"));
  // Picking branch 75 asks the outlet table for it, and two outlets come back.
  EXPECT_EQ(bank.RequestRecord("NTDPTNBR", "NTMNUDSPX"), (NVProperty{{"BBKNBR", "75"}, {"TABNAM", "SYDPTNBR"}}));
  ASSERT_EQ(w->cbxPrcBrn2->count(), 2);

  // Choosing an account disables both branch pickers and clears them, since the account supplies
  // its own branch.
  w->cbxSELACC->setCurrentIndex(2);
  EXPECT_FALSE(w->cbxPrcBrn1->isEnabled());
  EXPECT_FALSE(w->cbxPrcBrn2->isEnabled());
  EXPECT_EQ(w->cbxPrcBrn1->currentIndex(), -1);
  EXPECT_EQ(w->cbxPrcBrn2->count(), 0);

  // Back on "no account", the user picks the outlet again.
  w->cbxSELACC->setCurrentIndex(0);
  EXPECT_TRUE(w->cbxPrcBrn1->isEnabled());
  EXPECT_TRUE(w->cbxPrcBrn2->isEnabled());
}

TEST_F(LimitApply, RulesBetweenTheControls) {
  auto w = Open();
  // Collection by the factor only: no financing, no insurance.
  w->chkBusTyp4->setChecked(true);
  w->rbtnBusTyp3->click();
  // rbtnBusTyp3 forces LONFLG to N and unchecks and disables chkBusTyp4. rbtnBusTyp2 only
  // re-enables the box and leaves it unchecked.
  EXPECT_EQ(w->cbxLONFLG->GetKey(), "N");
  EXPECT_FALSE(w->chkBusTyp4->isChecked());
  EXPECT_FALSE(w->chkBusTyp4->isEnabled());
  w->rbtnBusTyp2->click();
  EXPECT_TRUE(w->chkBusTyp4->isEnabled());
  EXPECT_FALSE(w->chkBusTyp4->isChecked());

  // Re-factoring: the import factor may not contact the importer; any other type: it may.
  ASSERT_TRUE(w->cbxBLTYPE->IndexStr("Y"));
  EXPECT_EQ(w->cbxDICONT->GetKey(), "N");
  ASSERT_TRUE(w->cbxBLTYPE->IndexStr("S"));
  EXPECT_EQ(w->cbxDICONT->GetKey(), "Y");

  // "Other" payment way and delivery terms open their edits, which keep their text when closed.
  ASSERT_TRUE(w->cbxTENWAY->IndexStr("T"));
  EXPECT_TRUE(w->edOTHWAY->isEnabled());
  w->edOTHWAY->SetValue("BY CHEQUE");
  ASSERT_TRUE(w->cbxTENWAY->IndexStr("O"));
  EXPECT_FALSE(w->edOTHWAY->isEnabled());
  EXPECT_EQ(w->edOTHWAY->Value(), "BY CHEQUE");
  ASSERT_TRUE(w->cbxDIYTMS->IndexStr("T"));
  EXPECT_TRUE(w->edOTHTMS->isEnabled());

  // Choosing currency 65 relabels the amounts' currency.
  ASSERT_TRUE(w->cbxINVCCY->IndexStr("65"));
  EXPECT_EQ(w->findChild<QLabel*>("lbREQAMT_CCY")->text().toStdString(), "日元");
}

TEST_F(LimitApply, LeavingTheCountryWithATextOutsideTheListIsRefused) {
  auto w = Open();
  struct Case {
    const char* typed;
    bool accepted;
    int index;  // the entry chosen when accepted
  } cases[] = {{"ATLANTIS", false, -1}, {"美国 UNITED STATES", true, -1}, {"JP-日本 JAPAN", true, -1}, {"", true, -1}};
  for (Case& c : cases) {
    bank.shown.clear();
    // The index is cleared first, so only the typed text decides.
    w->cbxBUYCRY->setCurrentIndex(-1);
    w->cbxBUYCRY->setEditText(NVText::ToQt(Gbk(c.typed)));
    w->cbxBUYCRY->setFocus();
    // Tab leaves the combo, which runs its exit check.
    QTest::keyClick(w->cbxBUYCRY, Qt::Key_Tab);
    EXPECT_EQ(bank.shown.empty(), c.accepted) << c.typed;
    if (!c.accepted) {
      EXPECT_EQ(Shown(), "NVIF035");
      // After a refusal the focus is put back on the combo, possibly later, hence the wait.
      EXPECT_TRUE(QTest::qWaitFor([&] { return w->cbxBUYCRY->hasFocus(); }, 2000));
    }
  }
  w->cbxBUYCRY->setEditText(NVText::ToQt(Gbk("美国 UNITED STATES")));
  // The exit check can be called directly; accepting the typed name selects the key US.
  EXPECT_TRUE(w->cbxBUYCRYExit());
  EXPECT_EQ(w->cbxBUYCRY->GetKey(), "US");
}

TEST_F(LimitApply, SubmitSendsTheNormalisedApplicationAndCloses) {
  auto w = Open();
  Fill(*w);
  Press(w->btnSubmit);
  ASSERT_EQ(Sent("NTFCTAPP"), 1u);
  const NVIniPlus request = bank.Requests("NTFCTAPP").front();
  // The request holds a single record.
  EXPECT_EQ(request.size(), 1u);
  const NVProperty sent = bank.RequestRecord("NTFCTAPP", "NTFCTAPPX");
  // Amounts are sent without separators, with two decimals. EXPEVR, never touched, goes as 0.00.
  // SELACC and SELBRN come from the chosen account in the canned answers.
  const std::pair<const char*, std::string> expected[] = {{"BUSMOD", "EXP01"},
                                                          {"BUSTYP", "14"},
                                                          {"SELNBR", "E0755001"},
                                                          {"SELBBK", "75"},
                                                          {"SELACC", "755912345610801"},
                                                          {"SELBRN", "7501"},
                                                          {"LONFLG", "Y"},
                                                          {"BLTYPE", "P"},
                                                          {"TENWAY", "O"},
                                                          {"PFDFLG", "1"},
                                                          {"DIYTMS", "F"},
                                                          {"CONFLG", "N"},
                                                          {"DICONT", "Y"},
                                                          {"BUYCRY", "US"},
                                                          {"INVCCY", "32"},
                                                          {"REQAMT", "1234567.89"},
                                                          {"EXPEOR", "2000000.00"},
                                                          {"EXPEVR", "0.00"},
                                                          {"PTENOR", "90"},
                                                          {"DBFKTN", "0"},
                                                          {"BUYNAM", "ACME TRADING INC."},
                                                          {"SELNAM", Gbk("深圳华南进出口有限公司")},
                                                          {"YURREF", w->edYURREF->Value()}};
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(sent, field), value) << field;
  // No TRXNBR is sent at all, not even empty.
  EXPECT_FALSE(sent.contains("TRXNBR"));
  EXPECT_EQ(Shown(), "NVIF000");
  EXPECT_FALSE(w->isVisible());
  // A successful submission closes the window with result 1.
  EXPECT_EQ(w->ModalResult(), 1);
}

TEST_F(LimitApply, WithoutAnAccountTheOutletIsRequiredAndSent) {
  auto w = Open();
  Fill(*w);
  w->cbxSELACC->setCurrentIndex(0);
  Press(w->btnSubmit);
  EXPECT_EQ(Sent("NTFCTAPP"), 0u);
  // Without an account, the missing outlet is refused and nothing is sent.
  EXPECT_EQ(Shown().substr(0, 7), "NVCC001");
  ASSERT_TRUE(w->cbxPrcBrn1->IndexStr("75"));
  ASSERT_TRUE(w->cbxPrcBrn2->IndexStr("7502"));
  Press(w->btnSubmit);
  const NVProperty sent = bank.RequestRecord("NTFCTAPP", "NTFCTAPPX");
  EXPECT_EQ(FieldOf(sent, "SELBRN"), "7502");
  // SELBRN comes from the outlet, and SELACC is left out rather than sent empty.
  EXPECT_FALSE(sent.contains("SELACC"));
}

TEST_F(LimitApply, ChecksThatSendNothing) {
  struct Case {
    const char* what;
    std::function<void(TLimitApplyFrm&)> change;
    std::string message;  // the first 7 characters of the request shown
    const char* focus;    // the control that gets the focus
  };
  // Each case breaks one field of a complete Fill. The submission must stop with the given message
  // and move the focus to the given control.
  const Case cases[] = {
      {"Chinese goods name", [](TLimitApplyFrm& w) { w.edBUSDCT->SetValue(Gbk("灯具")); }, "NVCC004", "edBUSDCT"},
      {"no buyer", [](TLimitApplyFrm& w) { w.edBUYNAM->SetValue(""); }, "NVCC001", "edBUYNAM"},
      {"yen with a fraction",
       [](TLimitApplyFrm& w) {
         ASSERT_TRUE(w.cbxINVCCY->IndexStr("65"));
         w.edREQAMT->SetValue("1,000.50");
       },
       "NVIF008", "edREQAMT"},
      {"yen fraction in the first amount",
       [](TLimitApplyFrm& w) {
         ASSERT_TRUE(w.cbxINVCCY->IndexStr("65"));
         w.edEXPEOR->SetValue("0.10");
         w.edREQAMT->SetValue("0.50");
       },
       "NVIF008", "edEXPEOR"},
      {"country outside the list", [](TLimitApplyFrm& w) { w.cbxBUYCRY->setEditText(QStringLiteral("ATLANTIS")); },
       "NVIF035", "cbxBUYCRY"},
  };
  for (const Case& c : cases) {
    bank.drafts.clear();  // each case starts from a window without the last case's draft
    auto w = Open();
    Fill(*w);
    c.change(*w);
    // Cleared so Shown() reads only this submission's message.
    bank.shown.clear();
    Press(w->btnSubmit);
    EXPECT_EQ(Sent("NTFCTAPP"), 0u) << c.what;
    EXPECT_EQ(Shown().substr(0, 7), c.message) << c.what;
    // The focus may move after the message, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w->findChild<QWidget*>(c.focus); }, 2000))
        << c.what;
    EXPECT_TRUE(w->isVisible()) << c.what;
  }
}

TEST_F(LimitApply, YenAmountsWithoutAFractionAndOtherCurrenciesPass) {
  for (const char* currency : {"65", "32"}) {
    for (const char* amount : {"1,000.00", "1,000.50"}) {
      // Only currency 65 with a fraction is refused: 1,000.00 in 65 and both amounts in 32 are
      // sent.
      const bool refused = std::string(currency) == "65" && std::string(amount) == "1,000.50";
      auto w = Open();
      Fill(*w);
      ASSERT_TRUE(w->cbxINVCCY->IndexStr(currency));
      w->edREQAMT->SetValue(amount);
      // Counted as a difference, since every window in this test shares one bank.
      const size_t before = Sent("NTFCTAPP");
      Press(w->btnSubmit);
      EXPECT_EQ(Sent("NTFCTAPP") - before, refused ? 0u : 1u) << currency << " " << amount;
    }
  }
}

TEST_F(LimitApply, APrefilledWindowShowsTheStoredApplicationWithAFreshReference) {
  const NVProperty stored = {{"BUSMOD", "EXP01"}, {"SELNBR", "E0755001"},
                             {"BUSTYP", "24"},    {"YURREF", "19990101000000"},
                             {"TENWAY", "T"},     {"OTHWAY", "D/P 30"},
                             {"BLTYPE", "Y"},     {"DICONT", "Y"},
                             {"LONFLG", "N"},     {"INVCCY", "35"},
                             {"REQAMT", "50000"}, {"BUYNAM", "MUELLER GMBH"},
                             {"BUYCRY", "DE"},    {"SELACC", "755912345635801"},
                             {"REQNBR", "FR1"},   {"REQSTA", "FIN"}};
  // Taking ServerTimeStamp before and after Open brackets the fresh reference without depending on
  // the exact second. The fixed-width digit strings compare correctly as text.
  const std::string earliest = factoring::ServerTimeStamp(std::time(nullptr), 0);
  auto w = Open(stored);
  const std::string latest = factoring::ServerTimeStamp(std::time(nullptr), 0);
  EXPECT_GE(w->edYURREF->Value(), earliest);
  EXPECT_LE(w->edYURREF->Value(), latest);

  EXPECT_EQ(w->cbxBUSMOD->GetKey(), "EXP01");
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "E0755001");
  EXPECT_TRUE(w->rbtnBusTyp2->isChecked());
  EXPECT_TRUE(w->chkBusTyp4->isChecked());
  EXPECT_TRUE(w->edOTHWAY->isEnabled());
  EXPECT_EQ(w->edOTHWAY->Value(), "D/P 30");
  EXPECT_EQ(w->cbxLONFLG->GetKey(), "N");
  EXPECT_EQ(w->cbxDICONT->GetKey(), "N");  // re-factoring overrides the stored answer
  EXPECT_EQ(w->cbxINVCCY->GetAnsiString(), "EUR");
  EXPECT_EQ(w->findChild<QLabel*>("lbREQAMT_CCY")->text().toStdString(), "欧元");
  // The stored 50000 is shown as 50,000.00.
  EXPECT_EQ(w->edREQAMT->Value(), "50,000.00");
  EXPECT_EQ(w->cbxBUYCRY->GetKey(), "DE");
  EXPECT_EQ(w->cbxSELACC->GetAnsiString().substr(0, 15), "755912345635801");
  // The stored account disables the branch pickers.
  EXPECT_FALSE(w->cbxPrcBrn1->isEnabled());

  // Sent as a new application, and no draft is kept for a stored business.
  w->edBUSDCT->SetValue("MACHINE PARTS");
  w->edPTENOR->SetValue("60");
  w->edEXPBUY->SetValue("1");
  w->edEXPINV->SetValue("10");
  w->edBUYADD->SetValue("HAUPTSTRASSE 1, BERLIN");
  Press(w->btnSubmit);
  const NVProperty sent = bank.RequestRecord("NTFCTAPP", "NTFCTAPPX");
  EXPECT_EQ(FieldOf(sent, "BUSTYP"), "24");
  EXPECT_EQ(FieldOf(sent, "SELACC"), "755912345635801");
  // SELBRN 7502 comes from the stored account, not from a picked outlet.
  EXPECT_EQ(FieldOf(sent, "SELBRN"), "7502");
  EXPECT_EQ(FieldOf(sent, "YURREF"), w->edYURREF->Value());
  // Status fields of the stored business are not sent back.
  for (const char* stale : {"REQNBR", "REQSTA", "TRXNBR"}) EXPECT_FALSE(sent.contains(stale)) << stale;
  EXPECT_TRUE(bank.drafts.empty());
}

TEST_F(LimitApply, APrefilledWindowWithAModeTheUserLacksFillsOnlyTheFields) {
  auto w = Open({{"BUSMOD", "EXP99"}, {"SELNBR", "E0755001"}, {"BUSTYP", "34"}, {"BUYNAM", "MUELLER GMBH"}});
  EXPECT_EQ(w->edBUYNAM->Value(), "MUELLER GMBH");
  // EXP99 is not among the user's modes, so no mode is chosen and no customers load. BUSTYP 34 is
  // not applied either, while plain fields such as BUYNAM are filled.
  EXPECT_EQ(w->cbxBUSMOD->currentIndex(), -1);
  EXPECT_EQ(w->cbxSELNBR->count(), 0);
  EXPECT_TRUE(w->rbtnBusTyp1->isChecked());
  EXPECT_TRUE(w->chkBusTyp4->isEnabled());
}

// ---- what the application base gives every window ----

TEST_F(LimitApply, TheSubmitButtonIsDisabledWhileTheRequestIsOut) {
  auto w = Open();
  Fill(*w);
  bool enabledWhileOut = true;
  // onExchange runs while the request is out, before any reply, so it samples the button
  // mid-submission.
  bank.onExchange = [&](const std::string& code, const NVIniPlus&) {
    if (code == "NTFCTAPP") enabledWhileOut = w->btnSubmit->isEnabled();
  };
  // bank.Fail makes NTFCTAPP answer with this refusal text.
  bank.Fail("NTFCTAPP", Gbk("NTER005 无经办权限:EXP01"));
  Press(w->btnSubmit);
  EXPECT_FALSE(enabledWhileOut);
  // A refusal is shown as the bank wrote it; the window keeps everything and can send again.
  EXPECT_EQ(Shown(), Gbk("NTER005 无经办权限:EXP01"));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->btnSubmit->isEnabled());
  EXPECT_EQ(w->edREQAMT->Value(), "1,234,567.89");
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "E0755001");
}

// The request left and no answer came: the bank is asked at once; a business it shows is
// booked, anything else leaves the outcome unknown and never says "not received".
TEST_F(LimitApply, ALostReplyIsLookedUpAndExplained) {
  struct Case {
    const char* what;
    const char* booked;  // REQNBR of the business the bank holds; null: none; "" : the look-up fails
    const char* bar;     // the outcome bar's message code; null: no bar (the window closed)
  };
  const Case cases[] = {
      {"booked", "FR2026000901", nullptr}, {"not shown yet", nullptr, "NVSM006"}, {"look-up failed", "", "NVSM003"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own bank, so requests, messages and drafts do not carry over; NTFCTAPP
    // needs no answer because onExchange throws.
    TFakeBank lost;
    lost.Answer("NTFCTCTL", "ntfctctl.txt");
    lost.Answer("NTCUSACC", "ntcusacc.txt");
    lost.AnswerWhen("NTDPTNBR", "TABNAM", "SYBBKNBR", "ntdptnbr_branches.txt");
    auto w = std::make_unique<TLimitApplyFrm>(nullptr, NVProperty{}, &lost);
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->property("nvInitialised").toBool(); }, 5000));
    Fill(*w);
    const NVString reference = w->edYURREF->Value();
    lost.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");  // nothing under the reference before sending
    // Setting the look-up's answer here takes effect after the look-up made before sending. Only
    // the look-up after the lost reply sees the case's answer.
    lost.onExchange = [&](const std::string& code, const NVIniPlus&) {
      if (code != "NTFCTAPP") return;
      if (c.booked == nullptr) {
        lost.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
      } else if (*c.booked == '\0') {
        lost.Fail("NTFCTQRY", "NVBL010 ;http://127.0.0.1:1");
      } else {
        lost.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\nENTTYP=313 ;REQNBR=" + std::string(c.booked) +
                                        " ;REQSTA=AUT ;YURREF=" + reference + " ;\r\n");
      }
      // Delivery Unknown is what leads the window to look the business up; NotSent does not.
      throw TExchangeFailure("NVBL011 ;http://127.0.0.1:1", TDelivery::Unknown);
    };
    Press(w->btnSubmit);
    EXPECT_EQ(lost.Requests("NTFCTAPP").size(), 1u);
    ASSERT_EQ(lost.Requests("NTFCTQRY").size(), 2u) << "once before sending, once after";
    // The look-up searches by the application's reference.
    EXPECT_EQ(FieldOf(lost.RequestRecord("NTFCTQRY", "NTFCTQRYY"), "YURREF"), reference);
    if (c.bar == nullptr) {
      // Found: the window reports the bank's REQNBR, closes and keeps no draft.
      EXPECT_EQ(lost.shown.back(), "NVSM001 ;FR2026000901");
      EXPECT_FALSE(w->isVisible());
      EXPECT_TRUE(lost.drafts.empty());
      continue;
    }
    // Unknown: said plainly, with the reference; the window stays usable and keeps asking.
    EXPECT_EQ(lost.shown.back(), "NVSM005 ;" + reference);
    for (const NVString& text : lost.shown) EXPECT_NE(text.substr(0, 7), "NVSM002") << "never \"not received\"";
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->btnSubmit->isEnabled());
    EXPECT_EQ(w->edBUYNAM->Value(), "ACME TRADING INC.");
    EXPECT_TRUE(w->OutcomeUnknown());
    EXPECT_TRUE(w->edYURREF->isReadOnly()) << "a resubmission keeps the reference";
    ASSERT_NE(w->OutcomeWatch(), nullptr);
    EXPECT_TRUE(w->OutcomeWatch()->pnlOutcome->isVisible());
    // Only the start of the bar's text is checked: the case's code and the reference.
    EXPECT_TRUE(w->OutcomeWatch()->lbOutcome->TipMsg().starts_with(std::string(c.bar) + " ;" + reference))
        << w->OutcomeWatch()->lbOutcome->TipMsg();
    // Scheduled means further look-ups are still planned.
    EXPECT_TRUE(w->OutcomeWatch()->Scheduled());
    EXPECT_EQ(lost.drafts.count("TLimitApplyFrm"), 1u) << "the unknown outcome is in the draft";
  }
}

// The window that could not tell goes on asking by itself; when the bank shows the business it
// says so with its number and closes as on success.
TEST_F(LimitApply, KeepsAskingUntilTheBankShowsTheBusiness) {
  auto w = Open();
  // Shortens the look-up schedule so repeated look-ups fall within the test's waits.
  w->SetLookupSchedule({20}, 60000);
  Fill(*w);
  const NVString reference = w->edYURREF->Value();
  bank.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
  // This failure text alone, with no delivery given, also leaves the outcome unknown.
  bank.Fail("NTFCTAPP", "NVBL011 ;http://127.0.0.1:1");
  Press(w->btnSubmit);
  ASSERT_EQ(Shown(), "NVSM005 ;" + reference);
  // Looks that find nothing say when the bank was last asked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Sent("NTFCTQRY") >= 4; }, 10000));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->OutcomeWatch()->lbOutcome->TipMsg().starts_with("NVSM006 ;" + reference + " ;"))
      << w->OutcomeWatch()->lbOutcome->TipMsg();

  // The new canned answer is picked up by the next scheduled look-up, which then closes the
  // window.
  bank.AnswerText("NTFCTQRY",
                  "[NTFCTQRYZ]\r\nENTTYP=313 ;REQNBR=FR2026000902 ;REQSTA=AUT ;YURREF=" + reference + " ;\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 10000));
  EXPECT_EQ(Shown(), "NVSM001 ;FR2026000902");
  EXPECT_TRUE(bank.drafts.empty());
  // The application is never sent again while the look-ups run.
  EXPECT_EQ(Sent("NTFCTAPP"), 1u);
}

// After the period the window says it has not found the business, which claims nothing; the
// user can still ask, and a resubmission carries the same reference: the bank's duplicate
// refusal is then "already received", not an error. A sending that never left says only that.
TEST_F(LimitApply, AfterThePeriodAResubmissionIsProtectedByTheReference) {
  auto w = Open();
  // With 50 as the second value, the schedule ends within the wait below.
  w->SetLookupSchedule({10}, 50);
  Fill(*w);
  const NVString reference = w->edYURREF->Value();
  bank.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
  bank.Fail("NTFCTAPP", "NVBL011 ;http://127.0.0.1:1");
  Press(w->btnSubmit);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->OutcomeWatch()->Scheduled(); }, 10000));
  // The message carries the reference and a further argument, 1.
  EXPECT_EQ(w->OutcomeWatch()->lbOutcome->TipMsg(), "NVSM007 ;" + reference + " ;1");
  EXPECT_TRUE(w->OutcomeWatch()->btnLookupNow->isVisible());
  const size_t asked = Sent("NTFCTQRY");
  Press(w->OutcomeWatch()->btnLookupNow);
  EXPECT_EQ(Sent("NTFCTQRY"), asked + 1) << "the button asks at once";
  EXPECT_TRUE(w->isVisible());

  // The user changes the reference as the control would let him: the form still goes under the
  // one of its lost sending.
  w->edYURREF->SetValue("OTHER");
  // This failure counts as a sending that never left.
  bank.Fail("NTFCTAPP", "NVBL010 ;http://127.0.0.1:1");
  Press(w->btnSubmit);
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTFCTAPP", "NTFCTAPPX"), "YURREF"), reference);
  EXPECT_EQ(Shown().substr(0, 9), "NVSM009 ;") << "this sending never left; the earlier one is still unknown";
  EXPECT_EQ(Shown().substr(Shown().size() - reference.size()), reference);
  EXPECT_TRUE(w->OutcomeUnknown());

  // The bank refuses the resubmission as a duplicate naming the reference and its business. The
  // window reports this as already received (NVSM008), closes and drops the draft.
  bank.Fail("NTFCTAPP", "NTER017 dup:" + reference + " FR2026000903");
  bank.AnswerText("NTFCTQRY",
                  "[NTFCTQRYZ]\r\nENTTYP=313 ;REQNBR=FR2026000903 ;REQSTA=AUT ;YURREF=" + reference + " ;\r\n");
  Press(w->btnSubmit);
  EXPECT_EQ(FieldOf(bank.RequestRecord("NTFCTAPP", "NTFCTAPPX"), "YURREF"), reference);
  EXPECT_EQ(Shown(), "NVSM008 ;FR2026000903");
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(bank.drafts.empty());
}

// The unknown outcome is kept in the draft: the window opened again has the same reference,
// locked, and goes on asking.
TEST_F(LimitApply, AnUnknownOutcomeOutlivesTheWindow) {
  NVString reference;
  {
    auto w = Open();
    Fill(*w);
    reference = w->edYURREF->Value();
    bank.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
    // A cut-short exchange also leaves the outcome unknown.
    bank.Fail("NTFCTAPP", "NVCM004 cut short");
    Press(w->btnSubmit);
    ASSERT_EQ(Shown(), "NVSM005 ;" + reference);
    // Leaving with an unknown outcome stores it in the draft.
    Press(w->btnExit);
  }
  bank.serverTimeDifference = 3600;  // a new opening proposes another reference
  auto w = Open();
  // The reopened window takes the stored reference instead of its new proposal.
  EXPECT_EQ(w->edYURREF->Value(), reference);
  EXPECT_TRUE(w->edYURREF->isReadOnly());
  ASSERT_TRUE(w->OutcomeUnknown());
  EXPECT_TRUE(w->OutcomeWatch()->pnlOutcome->isVisible());
  bank.AnswerText("NTFCTQRY",
                  "[NTFCTQRYZ]\r\nENTTYP=313 ;REQNBR=FR2026000904 ;REQSTA=AUT ;YURREF=" + reference + " ;\r\n");
  // One look-up that finds the business closes the window as on success and drops the draft.
  Press(w->OutcomeWatch()->btnLookupNow);
  EXPECT_EQ(Shown(), "NVSM001 ;FR2026000904");
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(bank.drafts.empty());
}

// Only a request that never left is "not received", with the link's reason.
TEST_F(LimitApply, ARequestThatNeverLeftIsNotReceived) {
  auto w = Open();
  Fill(*w);
  bank.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
  bank.onExchange = [](const std::string& code, const NVIniPlus&) {
    // NotSent: the request never left, so there is nothing to look up.
    if (code == "NTFCTAPP") throw TExchangeFailure("NVBL010 ;http://127.0.0.1:1", TDelivery::NotSent);
  };
  Press(w->btnSubmit);
  EXPECT_EQ(Shown().substr(0, 9), "NVSM002 ;");
  EXPECT_EQ(Shown().find(" ;", 9), NVString::npos) << "the reason is one argument: " << Shown();
  // Only the look-up made before sending; none follows.
  EXPECT_EQ(Sent("NTFCTQRY"), 1u) << "nothing to look up";
  EXPECT_FALSE(w->OutcomeUnknown());
  EXPECT_FALSE(w->edYURREF->isReadOnly());
  // The watch may not exist at all when no outcome was ever unknown.
  EXPECT_TRUE(w->OutcomeWatch() == nullptr || !w->OutcomeWatch()->pnlOutcome->isVisible());
  EXPECT_TRUE(w->isVisible());
}

TEST_F(LimitApply, ADraftIsKeptAndRestoredWhenTheWindowOpensAgain) {
  {
    auto w = Open();
    Fill(*w);
    w->cbxSELNBR->SetAnsiString("E0755002");
    // With no account, the outlet pickers must be filled.
    w->cbxSELACC->setCurrentIndex(0);
    ASSERT_TRUE(w->cbxPrcBrn1->IndexStr("75"));
    ASSERT_TRUE(w->cbxPrcBrn2->IndexStr("7501"));
    w->rbtnBusTyp3->click();
    // A failed submission keeps the window open with all its fields.
    bank.Fail("NTFCTAPP", "NTER999 the bank failed");
    Press(w->btnSubmit);  // a failed submission: the window stays; then the user leaves it
    // Leaving the window writes the draft.
    Press(w->btnExit);
  }
  ASSERT_EQ(bank.drafts.count("TLimitApplyFrm"), 1u);

  auto w = Open();
  ASSERT_NE(w->pnlDraft, nullptr);
  EXPECT_TRUE(w->pnlDraft->isVisible());
  EXPECT_EQ(w->lbDraft->TipMsg(), "NVSM004");
  EXPECT_EQ(w->cbxBUSMOD->GetKey(), "EXP01");
  EXPECT_EQ(w->cbxSELNBR->GetAnsiString(), "E0755002");
  // Restoring the customer also fills in its name, as a user's pick would.
  EXPECT_EQ(w->edSELNAM->Value(), Gbk("华南贸易(香港)有限公司 HUANAN TRADING HK"));
  EXPECT_EQ(w->cbxPrcBrn2->GetKey(), "7501");
  EXPECT_TRUE(w->rbtnBusTyp3->isChecked());
  // rbtnBusTyp3's rule is applied again on restore.
  EXPECT_FALSE(w->chkBusTyp4->isEnabled());
  EXPECT_EQ(w->edBUYNAM->Value(), "ACME TRADING INC.");
  EXPECT_EQ(w->edREQAMT->Value(), "1,234,567.89");
  EXPECT_EQ(w->cbxBUYCRY->GetKey(), "US");

  // Discarding puts the window back as it opens and forgets the draft.
  Press(w->btnDiscardDraft);
  EXPECT_FALSE(w->pnlDraft->isVisible());
  EXPECT_EQ(w->cbxBUSMOD->currentIndex(), -1);
  // After discarding, no mode is chosen and no customers are loaded, as at a first opening.
  EXPECT_EQ(w->cbxSELNBR->count(), 0);
  EXPECT_EQ(w->edBUYNAM->Value(), "");
  EXPECT_TRUE(w->rbtnBusTyp1->isChecked());
  EXPECT_TRUE(bank.drafts.empty());
}

TEST_F(LimitApply, TheDraftFollowsTheFieldsAndGoesWithASuccessfulSubmission) {
  auto w = Open();
  w->edBUYNAM->SetValue("ACME TRADING INC.");
  // The draft is written a moment after a field differs from the opening state, hence the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bank.drafts.count("TLimitApplyFrm") == 1; }, 5000));
  // Put back as it opened: nothing left to restore.
  w->edBUYNAM->SetValue("");
  ASSERT_TRUE(QTest::qWaitFor([&] { return bank.drafts.empty(); }, 5000));

  Fill(*w);
  // FlushDraft writes the draft at once, without the delay.
  w->FlushDraft();
  ASSERT_EQ(bank.drafts.size(), 1u);
  Press(w->btnSubmit);
  EXPECT_EQ(Shown(), "NVIF000");
  // A successful submission deletes the draft.
  EXPECT_TRUE(bank.drafts.empty());
}

}  // namespace
