// Notices, business details and business flows prepared from the bank's answers, with code
// tables held in a memory store.
#include <gtest/gtest.h>

#include "factoring/common/pages/thtmlpageservice.h"
#include "factoring/common/services/businesspages.h"
#include "factoring/common/services/noticepreparation.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"
#include "params/tsysproperty.h"
#include "tests/params/memoryparamstore.h"

namespace {

using factoring::NoticeOutcome;

// The marker preparation writes for an empty or unticked field; the page service lets exactly this
// value through unescaped.
const char* const kBlank = "&nbsp;";

class PreparationTest : public ::testing::Test {
 protected:
  // Code tables keyed by section and code give the texts shown for payment ways, flags, business
  // types and channels. The LC stream maps numeric currency codes to letter codes, so 32 is USD
  // and 65 is JPY.
  void SetUp() override {
    TIni host;
    host.WriteProperty("NCTENWAY", "T", "T/T");
    host.WriteProperty("NCTENWAY", "O", "O/A");
    host.WriteProperty("NCPDFFLG", "O", "pdf-o");
    host.WriteProperty("NCBFTTYP", "1", "Export");
    host.WriteProperty("NCBFTTYP", "4", "Recourse");
    host.WriteProperty("NCGNCFLG", "Y", "General");
    host.WriteProperty("NCOPRCHN", "NET", "Online");
    props_.SetNewHostParam(host);
    TIniPlus lc;
    lc.LoadStream("[CURRENCY]\r\nCCYDGTCOD=USD ;CCYNBR=32 ;\r\nCCYDGTCOD=JPY ;CCYNBR=65 ;\r\n");
    props_.SetLC(lc);
  }

  // Every call passes notice number NT01 and writes into record_ and lines_. The whole-record
  // comparisons show the preparation replaces their contents rather than adding to them.
  NoticeOutcome Prepare(const char* type, const NVPropertyVector& answer) {
    return factoring::PrepareNotice(*factoring::FindNoticeType(type), "NT01", answer, props_, record_, lines_);
  }

  // Declared before props_, so the store exists when props_ is built from it.
  MemoryParamStore store_;
  TSysProperty props_{store_, nullptr, "."};
  NVProperty record_;
  NVPropertyVector lines_;
};

// Lookup trims surrounding spaces but is otherwise exact. Lower case, a shortened code, an unknown
// number, an empty code and extra letters all miss.
TEST_F(PreparationTest, NoticeTypesAreFoundByTheirTrimmedCode) {
  EXPECT_EQ(factoring::NoticeTypes().size(), 14u);
  ASSERT_NE(factoring::FindNoticeType(" E04 "), nullptr);
  EXPECT_STREQ(factoring::FindNoticeType(" E04 ")->code, "NTAGUNFG");
  EXPECT_STREQ(factoring::FindNoticeType("I09")->templateFile, "IF_Import_OverdueCollectionNote.html");
  for (const char* unknown : {"e04", "E4", "E10", "", "E04X"}) EXPECT_EQ(factoring::FindNoticeType(unknown), nullptr);
}

// Trace of E01. PAYWAY T maps through NCTENWAY to T/T, and the trimmed OTHWAY is appended after ":
// ". A blank INCNAM falls back to IMPNAM and leaves HASBAOXIAN blank. REASON "1,3;20" is split on
// commas and semicolons and ticks reasons 1, 3 and 20, while other reasons get the blank. 500000
// in USD shows two decimals, PFDFLG 2 gives BL DATE, and the answer's _css is dropped.
TEST_F(PreparationTest, LimitApprovalNoticeMarksBlanksTicksAndReasons) {
  NVProperty answer{{"TRXNBR", "NT01"},   {"PFDFLG", "2"},
                    {"PAYWAY", "T"},      {"OTHWAY", " 60 DAYS "},
                    {"CLCFAG", "1"},      {"INCNAM", " "},
                    {"IMPNAM", "FF CO"},  {"BFCCOD", ""},
                    {"BUYSTR", "ST"},     {"SVRFAG", "Y"},
                    {"REASON", "1,3;20"}, {"CLBCCY", "USD"},
                    {"CLBAMT", "500000"}, {"_css", "</style><script>"}};
  ASSERT_EQ(Prepare("E01", {answer}), NoticeOutcome::Ready);
  const NVProperty expected{{"DATETYPE", "BL DATE"},   {"C_PAYWAY", "T/T: 60 DAYS"},
                            {"C_CLCFAG", "X"},         {"IMPNAM_INCNAM", "FF CO"},
                            {"HASBAOXIAN", kBlank},    {"BFCCOD", kBlank},
                            {"BUYSTR", "ST"},          {"BUSDCT", kBlank},
                            {"ISYINBI", "X"},          {"REASON_1", "X"},
                            {"REASON_3", "X"},         {"REASON_20", "X"},
                            {"REASON_4", kBlank},      {"REASON_16", kBlank},
                            {"C_CLBAMT", "500,000.00"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(FieldOf(record_, field), value) << field;
  EXPECT_FALSE(record_.contains("_css"));

  // With an insurer name, IMPNAM_INCNAM takes it and HASBAOXIAN is ticked. Way O shows just O/A
  // although OTHWAY is still set, and PFDFLG 3 gives OTHERS DATE.
  answer["INCNAM"] = "INSURER";
  answer["PAYWAY"] = "O";
  answer["PFDFLG"] = "3";
  ASSERT_EQ(Prepare("E01", {answer}), NoticeOutcome::Ready);
  EXPECT_EQ(record_["IMPNAM_INCNAM"], "INSURER");
  EXPECT_EQ(record_["HASBAOXIAN"], "X");
  EXPECT_EQ(record_["C_PAYWAY"], "O/A");
  EXPECT_EQ(record_["DATETYPE"], "OTHERS DATE");
}

// An empty DBFTEN becomes 0. INAFAG 1 ticks C_CANCEL and blanks C_CHANGE, and 0 does the reverse.
// A missing ENDDAT gets the blank, but C_RTNFLG is left empty.
TEST_F(PreparationTest, OneRecordNoticesByDifference) {
  ASSERT_EQ(Prepare("E02", {{{"DBFTEN", ""}, {"FBFTEN", "30"}, {"INAFAG", "1"}, {"FNDDAT", "20270101"}}}),
            NoticeOutcome::Ready);
  EXPECT_EQ(record_, (NVProperty{{"DBFTEN", "0"},
                                 {"FBFTEN", "30"},
                                 {"INAFAG", "1"},
                                 {"FNDDAT", "20270101"},
                                 {"C_CANCEL", "X"},
                                 {"C_CHANGE", kBlank},
                                 {"ENDDAT", kBlank},
                                 {"C_RTNFLG", ""}}));
  ASSERT_EQ(Prepare("E02", {{{"INAFAG", "0"}}}), NoticeOutcome::Ready);
  EXPECT_EQ(record_["C_CHANGE"], "X");

  // I01 reads its currency as a number, 65 becomes JPY, and the amount is then shown without
  // decimals. PFDFLG 1 gives INV DATE, and an absent SFCCOD gets the blank.
  ASSERT_EQ(Prepare("I01", {{{"CLBCCY", "65"}, {"CLBAMT", "1000"}, {"PFDFLG", "1"}, {"SELSTR", "MUNICH"}}}),
            NoticeOutcome::Ready);
  EXPECT_EQ(record_["C_CLBCCY"], "JPY");
  EXPECT_EQ(record_["C_CLBAMT"], "1,000");
  EXPECT_EQ(record_["DATETYPE"], "INV DATE");
  EXPECT_EQ(record_["SELSTR"], "MUNICH");
  EXPECT_EQ(record_["SFCCOD"], kBlank);

  // A value of spaces counts as empty. An answer with no records returns Empty and leaves the
  // record cleared.
  ASSERT_EQ(Prepare("I02", {{{"ENDDAT", " "}}}), NoticeOutcome::Ready);
  EXPECT_EQ(record_["ENDDAT"], kBlank);
  EXPECT_EQ(record_["FNDDAT"], kBlank);
  EXPECT_EQ(Prepare("E03", {}), NoticeOutcome::Empty);
  EXPECT_TRUE(record_.empty());
}

// Amounts may already carry thousands separators: 100.10 + 200.20 + 1,000,000.05 = 1,000,300.35,
// and COUNT is the number of lines. The line with an empty CONNBR gets the blank.
TEST_F(PreparationTest, ListNoticesMarkTheirLinesAndAddTotals) {
  const NVPropertyVector credit{{{"CONNBR", "IF1"}, {"INVAMT", "100.10"}},
                                {{"CONNBR", ""}, {"INVAMT", "200.20"}},
                                {{"CONNBR", "IF1"}, {"INVAMT", "1,000,000.05"}}};
  ASSERT_EQ(Prepare("I04", credit), NoticeOutcome::Ready);
  EXPECT_EQ(record_, (NVProperty{{"TRXNBR", "NT01"}, {"TOTAMT", "1,000,300.35"}, {"COUNT", "3"}}));
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[1]["CONNBR"], kBlank);
  EXPECT_EQ(lines_[2]["C_INVAMT"], "1,000,000.05");

  // An empty OTSAMT adds nothing: IVCAMT sums to 8750 + 9000 = 17,750.00 and OTSAMT to 8,750.00.
  ASSERT_EQ(Prepare("E05", {{{"IVCAMT", "8750"}, {"OTSAMT", "8750"}, {"ITEMID", "01"}},
                            {{"IVCAMT", "9000"}, {"OTSAMT", ""}, {"ITEMID", ""}}}),
            NoticeOutcome::Ready);
  EXPECT_EQ(record_["TOT_IVCAMT"], "17,750.00");
  EXPECT_EQ(record_["TOT_OTSAMT"], "8,750.00");
  EXPECT_EQ(lines_[1]["C_ITEMID"], kBlank);

  // I08 shows the payment way by NCTENWAY, not by the flag table of the other answers.
  ASSERT_EQ(Prepare("I08", {{{"PAYFAG", "O"}, {"IVCAMT", "4250"}, {"LEDAMT", "2000"}, {"IVCCCY", "JPY"}},
                            {{"PAYFAG", "T"}, {"IVCAMT", "6750"}, {"LEDAMT", "3375"}, {"CONNBR", "IF1"}}}),
            NoticeOutcome::Ready);
  EXPECT_EQ(lines_[0]["C_PAYFAG"], "O/A");
  EXPECT_EQ(lines_[0]["CONNBR"], kBlank);
  // IVOSUM is 4250 + 6750 and REVAMT is 2000 + 3375, both shown here without decimals.
  EXPECT_EQ(record_["IVOSUM"], "11,000");
  EXPECT_EQ(record_["REVAMT"], "5,375");

  // A total over a value that is no amount stays blank rather than wrong.
  ASSERT_EQ(Prepare("I09", {{{"IVCAMT", "12a"}, {"LEDAMT", "1"}}}), NoticeOutcome::Ready);
  EXPECT_EQ(record_["IVOSUM"], kBlank);
  // REVAMT, summed only from valid amounts, still gets its two decimals.
  EXPECT_EQ(record_["REVAMT"], "1.00");

  // Each list type blanks its own text fields on every line when they are missing, while IVCNBR
  // passes unchanged.
  struct Marked {
    const char* type;
    std::vector<const char*> fields;
  };
  const Marked marked[] = {{"E04", {"ACTTEN", "COMENT"}},
                           {"I03", {"CONNBR"}},
                           {"I05", {"CONNBR", "COMMET"}},
                           {"I06", {"COMMET"}},
                           {"I07", {"DISTXT", "COMMET"}}};
  for (const auto& m : marked) {
    ASSERT_EQ(Prepare(m.type, {{{"IVCNBR", "INV-1"}, {"IVCAMT", "5"}}}), NoticeOutcome::Ready) << m.type;
    for (const char* field : m.fields) EXPECT_EQ(lines_[0][field], kBlank) << m.type << field;
    EXPECT_EQ(lines_[0]["IVCNBR"], "INV-1");
  }
  EXPECT_EQ(record_, (NVProperty{{"TRXNBR", "NT01"}}));
}

// An empty list still yields a record: the result is NoLines rather than Empty, and the zero total
// is shown as 0.00.
TEST_F(PreparationTest, AListNoticeWithoutLinesKeepsItsNumberAndZeroTotals) {
  EXPECT_EQ(Prepare("I04", {}), NoticeOutcome::NoLines);
  EXPECT_EQ(record_, (NVProperty{{"TRXNBR", "NT01"}, {"TOTAMT", "0.00"}, {"COUNT", "0"}}));
  EXPECT_TRUE(lines_.empty());
}

// The entity type and the side choose the answer section: 313 on the export side reads NTFCTIF1Z
// and its NTFCTIVCZ lines, and 2 reads NTFCTIF4Z. BUSTYP 14 has its digits 1 and 4 looked up in
// NCBFTTYP and joined with "+". The answer's _format is dropped, and the type sets _formatfile.
TEST_F(PreparationTest, BusinessDetailTakesTheSectionOfItsTypeAndSide) {
  NVIniPlus answer;
  answer["NTFCTIF1Z"] = {{{"ENTTYP", "313"}, {"BUSTYP", "14"}, {"REQAMT", "100"}, {"INVCCY", "32"}, {"_format", "x"}}};
  answer["NTFCTIF4Z"] = {{{"FCTFLG", "Y"}}};
  answer["NTFCTIVCZ"] = {{{"IVCNBR", "A"}, {"IVCAMT", "1000"}}};
  NVProperty record;
  NVPropertyVector rows;
  ASSERT_TRUE(factoring::PrepareBusinessDetail("313", true, answer, props_, record, rows));
  EXPECT_EQ(record["C_BUSTYP"], "Export+Recourse");
  EXPECT_EQ(record["C_REQAMT"], "100.00");
  EXPECT_EQ(record["_formatfile"], "IF1_LimitApplyQueryDetail.html");
  EXPECT_FALSE(record.contains("_format"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["C_IVCAMT"], "1,000.00");

  ASSERT_TRUE(factoring::PrepareBusinessDetail("2", true, answer, props_, record, rows));
  EXPECT_EQ(record["C_FCTFLG"], "General");
  EXPECT_EQ(record["_formatfile"], "IF4_FactFinancingQueryDetail.html");

  // Each miss returns false and leaves the record as it was: the import side of 313, type 318
  // whose section is absent, and the unknown 99.
  record = {{"kept", "1"}};
  EXPECT_FALSE(factoring::PrepareBusinessDetail("313", false, answer, props_, record, rows));  // import side
  EXPECT_FALSE(factoring::PrepareBusinessDetail("318", true, answer, props_, record, rows));   // no section
  EXPECT_FALSE(factoring::PrepareBusinessDetail("99", true, answer, props_, record, rows));
  EXPECT_EQ(record, (NVProperty{{"kept", "1"}}));
  EXPECT_STREQ(factoring::FindBusinessDetailType("32", false)->templateFile, "IF7_PaymentConfirmQueryDetail.html");
}

TEST_F(PreparationTest, BusinessFlowShowsEachStepThroughTheInlineTemplate) {
  NVPropertyVector steps{
      {{"LGNNAM", "op1"},
       {"USRNAM", "Li"},
       {"USRREL", "S"},
       {"OPRDAT", "20260314"},
       {"OPRTIM", "093005"},
       {"OPRCHN", "NET"},
       {"OPRALS", "NVMF137"},
       {"GRTDSP", "ok <b>now</b>"},
       {"OPRNAR", "a\nb"}},
      {{"LGNNAM", "BANK"}, {"USRNAM", "clerk"}, {"USRREL", "B"}, {"OPRDAT", "2026"}, {"OPRCHN", "SYS"}},
      {{"LGNNAM", "AUTO"}, {"USRNAM", ""}, {"USRREL", "B"}}};
  factoring::TFlowContext context;
  context.charset = 437;
  context.composeMessage = [](const std::string& text) { return "msg(" + text + ")"; };
  // Maps one fixed GBK text to "Bank user" and everything else to "Bank (auto)", so each step's
  // result shows which text it asked for.
  context.translate = [](const std::string& text) {
    return text == "\xD2\xF8\xD0\xD0\xD3\xC3\xBB\xA7" ? "Bank user" : "Bank (auto)";
  };
  context.corporation = {{"USRREL_S", "Own user"}, {"USRREL_B", "Bank"}};
  NVProperty record{{"stale", "x"}};
  // USRREL is looked up in corporation under "USRREL_" plus its value. A full date and time become
  // "YYYY-MM-DD hh:mm:ss", while a short date is kept as it is. The channel goes through NCOPRCHN,
  // and an unknown one like SYS stays. With charset 437 OPRALS goes through composeMessage. For
  // BANK both names become the bank-user text, and AUTO with an empty name gets the other text.
  factoring::PrepareBusinessFlow(steps, props_, context, record);
  EXPECT_EQ(steps[0]["C_USRREL"], "Own user");
  EXPECT_EQ(steps[0]["C_OPRDAT"], "2026-03-14 09:30:05");
  EXPECT_EQ(steps[0]["C_OPRCHN"], "Online");
  EXPECT_EQ(steps[0]["OPRALS"], "msg(NVMF137)");
  EXPECT_EQ(steps[0]["LGNNAM"], "op1");
  EXPECT_EQ(steps[1]["LGNNAM"], "Bank user");
  EXPECT_EQ(steps[1]["USRNAM"], "Bank user");
  EXPECT_EQ(steps[1]["C_OPRDAT"], "2026");
  EXPECT_EQ(steps[1]["C_OPRCHN"], "SYS");
  EXPECT_EQ(steps[2]["USRNAM"], "Bank (auto)");

  TPageServiceContext pages;
  pages.message = [](const std::string& code) { return "[" + code + "]"; };
  THtmlPageService service(pages);
  const std::string page = service.PreparePage(record, {steps[0]});
  // The record now holds a single field, the inline template, so "stale" did not survive the
  // preparation.
  EXPECT_EQ(record.size(), 1u);
  // Each label is a message code in bold. GRTDSP is escaped, and OPRNAR went through
  // composeMessage with its newline turned into <br>.
  EXPECT_NE(page.find("<b>[NVMF132]</b>op1<br><b>[NVMF133]</b>Li<br><b>[NVMF134]</b>Own user<br>"
                      "<b>[NVMF135]</b>2026-03-14 09:30:05<br><b>[NVMF136]</b>Online<br><b>[NVMF137]</b>msg(NVMF137)"
                      "<br><b>[NVMF701]</b>ok &lt;b&gt;now&lt;/b&gt;<br><b>[NVMF138]</b>msg(a<br>b)<br><hr></font>"),
            std::string::npos)
      << page;
  // The pages context sets no code page, yet the page declares gb2312.
  EXPECT_NE(page.find("charset=gb2312"), std::string::npos);

  // With charset 936, OPRALS keeps its code and is not composed.
  context.charset = 936;
  steps = {{{"OPRALS", "NVMF137"}}};
  factoring::PrepareBusinessFlow(steps, props_, context, record);
  EXPECT_EQ(steps[0]["OPRALS"], "NVMF137");
}

// Every type's template is installed in GBK, makes a page with its character set declared, and
// shows the fields its preparation gives.
TEST(InstalledTemplatesTest, EveryTypeHasItsTemplate) {
  // Templates come from the client/Template folder in the build tree. They cover every notice
  // type, six export detail types and one import detail type.
  TPageServiceContext context;
  context.templateDir = KX_BINARY_DIR "/client/Template";
  THtmlPageService service(context);
  std::vector<std::pair<std::string, std::string>> files;  // template, a field it must show
  for (const auto& type : factoring::NoticeTypes()) files.emplace_back(type.templateFile, "TRXNBR");
  for (const char* ent : {"313", "318", "1", "2", "18", "22"})
    files.emplace_back(factoring::FindBusinessDetailType(ent, true)->templateFile, "REQNBR");
  files.emplace_back(factoring::FindBusinessDetailType("32", false)->templateFile, "REQNBR");
  for (const auto& [file, field] : files) {
    // Setting the field to a value with angle brackets proves, once the escaped form is found,
    // that the template shows it. The single sub-record fills any repeated block.
    const std::string page = service.PreparePage({{"_formatfile", file}, {field, "<MARK>"}}, {{{"IVCNBR", "<LINE>"}}});
    EXPECT_NE(page.find("charset=gb2312"), std::string::npos) << file;
    EXPECT_NE(page.find("&lt;MARK&gt;"), std::string::npos) << file;
    // The search for $ starts at </head>, because title and style elements in the head keep their
    // text as written.
    EXPECT_EQ(page.find('$', page.find("</head>")), std::string::npos) << file << ": a placeholder is left";
    // GBK: the installed text is not UTF-8 (国 is B9 FA in GBK, E5 9B BD in UTF-8).
    EXPECT_EQ(page.find("\xE5\x9B\xBD"), std::string::npos) << file;
  }
}

}  // namespace
