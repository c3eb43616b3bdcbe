// Display post-processing, normalisation, the yen check and the currency list of the factoring
// services, on records as the bank answers them and tables held in a memory store.
#include <gtest/gtest.h>

#include "factoring/common/services/displayformat.h"
#include "factoring/common/services/factoringservices.h"
#include "factoring/common/services/tamount.h"
#include "formats/texception.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"
#include "params/tsysproperty.h"
#include "tests/params/memoryparamstore.h"

namespace {

// Each test gets a TSysProperty over a fresh memory store, holding the code tables that
// post-processing looks up and the currency list that resolves its currency codes.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TIni host;
    // Each host table maps codes to texts by section; a code not written here has no text, which
    // the LONFLG=N and TENWAY=2 cases below rely on.
    host.WriteProperty("NCREQSTA", "AUT", "\xb4\xfd\xc9\xf3\xc5\xfa");  // 待审批
    host.WriteProperty("NCREQSTA", "FIN", "\xcd\xea\xb3\xc9");          // 完成
    host.WriteProperty("NCRTNFLG", "S", "\xb3\xc9\xb9\xa6");            // 成功
    host.WriteProperty("NCTENWAY", "1", "T/T");
    host.WriteProperty("NCLONFLG", "Y", "Loan");
    host.WriteProperty("NCPDFFLG", "0", "None");
    props_.SetNewHostParam(host);
    TIniPlus lc;
    // The LC list maps each numeric CCYNBR to its letter code: 10 is CNY, 32 USD, 65 JPY and 38
    // CHF, so a record whose currency field is 65 holds yen.
    lc.LoadStream(
        "[CURRENCY]\r\nCCYDGTCOD=CNY ;CCYNBR=10 ;\r\nCCYDGTCOD=USD ;CCYNBR=32 ;\r\n"
        "CCYDGTCOD=JPY ;CCYNBR=65 ;\r\nCCYDGTCOD=CHF ;CCYNBR=38 ;\r\n");
    props_.SetLC(lc);
  }

  // store_ must be declared before props_, because props_ is built over it and members are
  // initialised in declaration order.
  MemoryParamStore store_;
  TSysProperty props_{store_, nullptr, "."};
};

TEST(TAmountTest, ParsesAndFormatsFixedPoint) {
  struct Case {
    const char* in;
    int decimals;
    const char* out;
  };
  // Rounding is half away from zero at the asked decimals: -0.005 gives -0.01 and 999.5 at no
  // decimals gives 1,000. A negative that rounds to zero, such as -0.004, loses its sign. Passing
  // true gives the thousands separators.
  const Case cases[] = {
      {"1234567.891", 2, "1,234,567.89"},
      {"-0.005", 2, "-0.01"},
      {"0.004", 2, "0.00"},
      {"1,234.5", 2, "1,234.50"},
      {"999.5", 0, "1,000"},
      {".25", 2, "0.25"},
      {"+12", 2, "12.00"},
      {"-1", 2, "-1.00"},
      {"100000000000.1234", 4, "100,000,000,000.1234"},
      {"-0.004", 2, "0.00"},
      {"123456", 0, "123,456"},
      {"-999999.995", 2, "-1,000,000.00"},
  };
  for (const auto& c : cases) {
    auto amount = TAmount::Parse(c.in);
    ASSERT_TRUE(amount) << c.in;
    EXPECT_EQ(amount->Text(c.decimals, true), c.out) << c.in;
  }
  // These are refused: an empty text, a lone sign, five decimals (four is the most, as the
  // 100000000000.1234 case shows), letters, groups not of three digits, a leading comma, two
  // points, and a value too large to hold.
  for (const char* bad : {"", "-", "1.23456", "12a", "1,23", "1,2345", ",123", "1..2", "99999999999999999999"})
    EXPECT_FALSE(TAmount::Parse(bad)) << bad;
}

TEST(TAmountTest, SumsWithoutBinaryFloatingPoint) {
  TAmount sum;
  // Ten steps of 0.1 end at exactly 1. Plus returns a result that is empty on failure, so here,
  // where no overflow can occur, it is dereferenced at once.
  for (int i = 0; i < 10; ++i) sum = *sum.Plus(*TAmount::Parse("0.1"));
  EXPECT_EQ(sum.Text(2, false), "1.00");
  EXPECT_EQ(*TAmount::Parse("1"), sum);
  // Plus gives an empty result when the sum leaves TAmount's range, and 9'000'000'000'000'000'000
  // units plus one unit is already outside it.
  EXPECT_FALSE(TAmount::FromUnits(9'000'000'000'000'000'000LL).Plus(TAmount::FromUnits(1)));
}

TEST(DisplayFormatTest, Rates) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A rate is shown with two to five decimals and a percent sign. For example, 0.123456 rounds to
  // 0.12346, and 0.999996 rounds to 1.00000, which is cut back to 1.00. Text that is not a number
  // is shown unchanged.
  const Case cases[] = {{"1.5", "1.50%"},      {"0.123456", "0.12346%"}, {"12", "12.00%"},
                        {"0.999996", "1.00%"}, {"-0.25", "-0.25%"},      {"abc", "abc"}};
  for (const auto& c : cases) EXPECT_EQ(displayformat::Rate(c.in), c.out) << c.in;
}

// Each field class gets its own C_ display field: amounts are grouped to their currency's
// decimals, rates get a percent sign, and codes go through their table, while the plain field
// keeps the host's value.
TEST_F(ServicesTest, PostProcessingCoversEveryFieldClass) {
  NVPropertyVector rows(1);
  NVProperty& r = rows[0];
  r["CLBCCY"] = "32";
  r["CLBAMT"] = "1500000";
  r["OTCAMT"] = "not-a-number";
  r["CHRRAT"] = "0.8";
  r["TENWAY"] = "1";
  r["LONFLG"] = "N";  // missing from its table
  r["REQSTA"] = "FIN";
  r["RTNFLG"] = "S";
  factoring::PostProcess(rows, props_);
  EXPECT_EQ(r["C_CLBAMT"], "1,500,000.00");
  EXPECT_EQ(r["C_OTCAMT"], "not-a-number");
  EXPECT_EQ(r["C_CHRRAT"], "0.80%");
  EXPECT_EQ(r["C_TENWAY"], "T/T");
  // A code missing from its table gives an empty text, not the code itself.
  EXPECT_EQ(r["C_LONFLG"], "");
  // When RTNFLG is present, the display joins the REQSTA FIN text with the RTNFLG S text in
  // parentheses.
  EXPECT_EQ(r["C_RTNFLG"], "\xcd\xea\xb3\xc9(\xb3\xc9\xb9\xa6)");
  EXPECT_EQ(r["CLBAMT"], "1500000");  // the host's value stays
}

// Records read from an answer are post-processed in their compact form; they must end exactly as
// the same records built field by field (and so processed as maps) do, and stay compact.
TEST_F(ServicesTest, AnswerRecordsEndAsRecordsBuiltByHand) {
  // Row 1 brings a C_IVCAMT and a C_RTNFLG from the bank, and both must be overwritten. Row 3 has
  // an empty IVCCCY, so its currency comes from INVCCY. C_ZZZ belongs to no field class and must
  // survive.
  const std::string answer =
      "[Z]\r\n"
      "CLBCCY=32 ;CLBAMT=1500000 ;OTCAMT=x ;CHRRAT=0.8 ;TENWAY=1 ;LONFLG=N ;REQSTA=FIN ;RTNFLG=S ;\r\n"
      "C_IVCAMT=from the bank ;C_RTNFLG=old ;IVCAMT=7 ;IVCCCY=65 ;REQSTA=AUT ;\r\n"
      "A=1 ;ZZZ=2 ;\r\n"
      "IVCCCY= ;INVCCY=65 ;IVCAMT=1234.5 ;LEDAMT=-3 ;C_ZZZ=keep ;\r\n";
  TIniPlus text;
  text.LoadStream(answer);
  NVPropertyVector read = text.Sections().at("Z");
  ASSERT_EQ(read.size(), 4u);
  NVPropertyVector byHand;
  // byHand copies each field into a fresh NVProperty, so the same records go through the map form
  // instead of the compact one.
  for (const NVProperty& record : read) {
    NVProperty copy;
    record.ForEachField([&](std::string_view name, std::string_view value) { copy[NVString(name)] = value; });
    byHand.push_back(std::move(copy));
  }
  // This check before processing shows that the two paths really start from different forms.
  for (const NVProperty& record : read) ASSERT_TRUE(record.IsCompact());
  factoring::PostProcess(read, props_);
  factoring::PostProcess(byHand, props_);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_TRUE(read[i].IsCompact()) << i;
    EXPECT_EQ(read[i], byHand[i]) << i;
  }
  EXPECT_EQ(FieldView(read[1], "C_IVCAMT"), "7");
  EXPECT_EQ(FieldView(read[1], "C_RTNFLG"), "\xb4\xfd\xc9\xf3\xc5\xfa");
  // Row 2 holds neither REQSTA nor RTNFLG, so no status text is made for it.
  EXPECT_EQ(FieldView(read[2], "C_RTNFLG"), "");
  // With INVCCY 65, the yen code, 1234.5 is shown with no decimals and rounds to 1,235.
  EXPECT_EQ(FieldView(read[3], "C_IVCAMT"), "1,235");
  EXPECT_EQ(FieldView(read[3], "C_ZZZ"), "keep");
}

// A pass remembers the text of the last code and rate of each field: runs of one value, a value
// coming back after another, and a missing code between them must each show their own text.
TEST_F(ServicesTest, RepeatedCodesAndRatesShowTheirOwnTexts) {
  TIniPlus text;
  text.LoadStream(
      "[Z]\r\n"
      "TENWAY=1 ;CHRRAT=0.8 ;\r\nTENWAY=1 ;CHRRAT=0.8 ;\r\nTENWAY=2 ;CHRRAT=1.5 ;\r\n"
      "TENWAY= ;CHRRAT=abc ;\r\nTENWAY=1 ;CHRRAT=0.8 ;\r\n");
  NVPropertyVector rows = text.Sections().at("Z");
  factoring::PostProcess(rows, props_);
  // Row 3 has code 2 with no text and row 4 has no code. Row 5 comes back to code 1 and must show
  // T/T again, and the rate abc after 1.5 must not keep 1.50%.
  const char* const ways[] = {"T/T", "T/T", "", "", "T/T"};
  const char* const rates[] = {"0.80%", "0.80%", "1.50%", "abc", "0.80%"};
  ASSERT_EQ(rows.size(), 5u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(FieldView(rows[i], "C_TENWAY"), ways[i]) << i;
    EXPECT_EQ(FieldView(rows[i], "C_CHRRAT"), rates[i]) << i;
  }
}

TEST_F(ServicesTest, RequestStatusAloneWithoutReturnFlag) {
  NVProperty r{{"REQSTA", "AUT"}};
  factoring::PostProcessRecord(r, props_);
  // Without RTNFLG the display is the status text alone, with no empty parentheses.
  EXPECT_EQ(r["C_RTNFLG"], "\xb4\xfd\xc9\xf3\xc5\xfa");
}

TEST_F(ServicesTest, YenAmountsShowNoDecimals) {
  NVProperty r{{"INVCCY", "65"}, {"IVCAMT", "1234567"}};
  factoring::PostProcessRecord(r, props_);
  // 65 is JPY in the LC list, so the amount gets no decimals.
  EXPECT_EQ(r["C_IVCAMT"], "1,234,567");
}

// Normalisation goes the other way: it derives the plain field from a display a form filled in,
// then rewrites the display from that plain field.
TEST_F(ServicesTest, NormalisationDerivesPlainFieldsFromDisplays) {
  NVProperty r{{"C_BUSAMT", "1,234,567.50"}, {"C_TENWAY", "1-T/T"}, {"C_LONFLG", "Loan"}, {"CONCCY", "32"}};
  factoring::NormaliseRecord(r, props_);
  // Group separators are dropped and the decimals are kept as typed, so 1,234,567.50 becomes
  // 1234567.50.
  EXPECT_EQ(r["BUSAMT"], "1234567.50");
  // A display of the form code-dash-text yields the code before the dash. A bare text such as Loan
  // is looked up backwards in its table and yields Y.
  EXPECT_EQ(r["TENWAY"], "1");
  EXPECT_EQ(r["LONFLG"], "Y");
  EXPECT_EQ(r["C_BUSAMT"], "1,234,567.50");
  EXPECT_EQ(r["C_TENWAY"], "T/T");

  // When only the plain fields are present, as from the bank, the display is built from them: 10
  // in currency 10 (CNY) shows as 10.00.
  NVProperty fromBank{{"IVCAMT", "10"}, {"IVCCCY", "10"}};
  factoring::NormaliseRecord(fromBank, props_);
  EXPECT_EQ(fromBank["C_IVCAMT"], "10.00");
}

TEST(YenCheckTest, FractionsRefusedOnlyForYen) {
  struct Case {
    const char* ccy;
    const char* amount;
    bool ok;
  };
  // The check takes a letter code or the numeric code 65. Fractions made only of zeros, as in
  // 100.00, pass, and other currencies are not checked.
  const Case cases[] = {{"JPY", "100", true},       {"JPY", "100.00", true}, {"JPY", "100.5", false},
                        {"JPY", "1,000.01", false}, {"USD", "100.5", true},  {"65", "3.1", false}};
  for (const auto& c : cases) EXPECT_EQ(factoring::CheckYenAmount(c.ccy, c.amount), c.ok) << c.ccy << c.amount;
}

// A bank that answers one text and keeps the requests.
class RecordingHost : public TFactoringHost {
 public:
  explicit RecordingHost(TSysProperty& props) : props_(props) {}
  // The request is recorded before any failure is thrown, so a failed exchange still shows in
  // codes and requests.
  void Exchange(const std::string& code, const NVIniPlus& request, NVIniPlus& answer) override {
    codes.push_back(code);
    requests.push_back(request);
    if (!failure.empty()) throw TException(failure);
    answer.FromText(reply);
  }
  TSysProperty& Props() override { return props_; }
  NVPropertyVector Permissions() override { return {}; }
  long ServerTimeDifference() override { return 0; }
  // ShowError only collects its texts, so a test can see whether the services reported an error
  // themselves.
  void ShowError(const NVString& text) override { shown.push_back(text); }
  int Charset() override { return 936; }
  NVProperty CorpRecord() override { return {}; }
  bool ReadDraft(const std::string&, NVString&) override { return false; }
  bool WriteDraft(const std::string&, const NVString&) override { return false; }
  void RemoveDraft(const std::string&) override {}

  std::string reply;
  std::string failure;
  std::vector<std::string> codes;
  std::vector<NVIniPlus> requests;
  std::vector<NVString> shown;

 private:
  TSysProperty& props_;
};

TEST_F(ServicesTest, OneDecisionCarriesEveryBusinessInOrderAndAnswersTheNewStatus) {
  RecordingHost host(props_);
  // The answer lists R2 before R1 and names the status REQSTS. R2 carries no REQSTA, so the REQSTA
  // in its result must come from REQSTS.
  host.reply =
      "[NTRTNFCTZ]\r\nREQNBR=R2 ;REQSTS=FIN ;RTNFLG=S ;ERRTXT= ;\r\n"
      "REQNBR=R1 ;REQSTA=AUT ;REQSTS=AUT ;RTNFLG= ;ERRTXT=NTER007 four eyes ;\r\n";
  factoring::TFactoringServices services(host);
  NVPropertyVector decisions = {{{"REQNBR", "R2"}, {"GRTFLG", "Y"}, {"GRTDSP", "ok"}},
                                {{"REQNBR", "R1"}, {"GRTFLG", "Y"}, {"GRTDSP", "ok"}}};
  // result starts with a stale record, to show that Decide replaces the contents rather than
  // appending to them.
  NVPropertyVector result{{{"STALE", "1"}}};
  ASSERT_TRUE(services.Decide(decisions, result));
  ASSERT_EQ(host.codes, std::vector<std::string>{"NTFCTGRT"});
  ASSERT_EQ(host.requests[0].size(), 1u);
  // All decisions go, in the given order, into one NTGRTREQX section of a single NTFCTGRT request.
  EXPECT_EQ(host.requests[0]["NTGRTREQX"], decisions);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0]["REQSTA"], "FIN");
  EXPECT_EQ(result[0]["C_RTNFLG"], "\xcd\xea\xb3\xc9(\xb3\xc9\xb9\xa6)");  // 完成(成功)
  EXPECT_EQ(result[1]["REQSTA"], "AUT");
  EXPECT_EQ(result[1]["C_RTNFLG"], "\xb4\xfd\xc9\xf3\xc5\xfa");  // 待审批, not twice
  // The blank before the record separator is not part of the value.
  EXPECT_EQ(result[1]["ERRTXT"], "NTER007 four eyes");

  // When the exchange fails, Decide raises the failure, leaves result empty and does not show the
  // error itself.
  host.failure = "NTER999 down";
  EXPECT_THROW(services.Decide(decisions, result), TException);
  EXPECT_TRUE(result.empty());
  EXPECT_TRUE(host.shown.empty());
}

TEST_F(ServicesTest, CurrencyListOffersOnlyTheFactoringCurrencies) {
  NVProperty table{{"stale", "x"}};
  factoring::CurrencyList(table, props_);
  // The table is replaced and keyed by letter code, with the numeric code as the value; CHF is
  // left out even though the LC list has it.
  EXPECT_EQ(table, (NVProperty{{"CNY", "10"}, {"JPY", "65"}, {"USD", "32"}}));
}

}  // namespace
