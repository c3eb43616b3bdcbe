// The application submissions of the factoring services (each application's sections, and what a
// lost reply becomes), the branch, outlet and seller-account requests, and the draft files sealed
// by the crypto library. No display.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "comm/crypt/tnvcrypt.h"
#include "factoring/common/services/draftfiles.h"
#include "factoring/common/services/factoringservices.h"
#include "formats/texception.h"
#include "params/tsysproperty.h"
#include "tests/params/memoryparamstore.h"

namespace {

using factoring::TApplication;
using factoring::TSubmitOutcome;

// A bank that answers by transaction code and keeps every request.
class ScriptedHost : public TFactoringHost {
 public:
  void Exchange(const std::string& code, const NVIniPlus& request, NVIniPlus& answer) override {
    sent.push_back({code, request});
    auto it = replies.find(code);
    if (it == replies.end()) throw TException("no answer for " + code);
    it->second(request, answer);
  }
  TSysProperty& Props() override { return props_; }
  NVPropertyVector Permissions() override { return {}; }
  long ServerTimeDifference() override { return 0; }
  void ShowError(const NVString& text) override { errors.push_back(text); }
  int Charset() override { return 936; }
  NVProperty CorpRecord() override { return {{"CLTNBR", "0755001234"}}; }
  bool ReadDraft(const std::string&, NVString&) override { return false; }
  bool WriteDraft(const std::string&, const NVString&) override { return false; }
  void RemoveDraft(const std::string&) override {}

  void AnswerText(const std::string& code, const std::string& text) {
    replies[code] = [text](const NVIniPlus&, NVIniPlus& answer) { answer.FromText(text); };
  }
  void Refuse(const std::string& code, const std::string& text) {
    replies[code] = [text](const NVIniPlus&, NVIniPlus&) -> void { throw TException(text); };
  }

  std::map<std::string, std::function<void(const NVIniPlus&, NVIniPlus&)>> replies;
  std::vector<std::pair<std::string, NVIniPlus>> sent;
  std::vector<NVString> errors;

 private:
  MemoryParamStore store_;
  TSysProperty props_{store_, nullptr, "."};
};

int Count(const ScriptedHost& host, const std::string& code) {
  int n = 0;
  for (const auto& [sentCode, request] : host.sent) n += sentCode == code ? 1 : 0;
  return n;
}

const NVIniPlus& Last(const ScriptedHost& host, const std::string& code) {
  for (auto it = host.sent.rbegin(); it != host.sent.rend(); ++it)
    if (it->first == code) return it->second;
  static const NVIniPlus none;
  return none;
}

TEST(Submissions, EachApplicationSendsItsHeaderAndRowsInItsSections) {
  struct Case {
    TApplication application;
    const char* code;
    const char* header;
    const char* rows;  // empty: no row section
  };
  const Case cases[] = {
      {TApplication::LimitApplication, "NTFCTAPP", "NTFCTAPPX", ""},
      {TApplication::LimitChange, "NTCHGFCT", "NTCHGFCTX", "NTBFRFCTX"},
      {TApplication::InvoiceTransfer, "NTIVCTRS", "NTFNTAPPX", "NTIVCDTAX"},
      {TApplication::Financing, "NTFNTAPP", "NTFNTAPPX", "NTFNCIVCX"},
      {TApplication::CreditNote, "NTDBTNFG", "NTFNTAPPX", "NTDBTNFGX"},
      {TApplication::IndirectPayment, "NTINDPAY", "NTFNTAPPX", "NTINDPAYX"},
      {TApplication::PaymentConfirmation, "NTFCTPAY", "NTFNTAPPX", "NTFCTPAYX"},
  };
  for (const Case& c : cases) {
    ScriptedHost host;
    host.AnswerText(c.code, "[NTRTNFCTZ]\r\nREQNBR=FR7 ;REQSTS=AUT ;YURREF=R1 ;\r\n");
    host.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
    factoring::TFactoringServices services(host);
    const NVPropertyVector rows = {{{"IVCNBR", "A1"}}, {{"IVCNBR", "A2"}}};
    TSubmitOutcome outcome = services.SubmitApplication(c.application, {{"YURREF", "R1"}}, rows);
    EXPECT_EQ(outcome.kind, TSubmitOutcome::Kind::Accepted) << c.code;
    EXPECT_EQ(outcome.reqNbr, "FR7") << c.code;
    const NVIniPlus& request = Last(host, c.code);
    ASSERT_EQ(request.count(c.header), 1u) << c.code;
    EXPECT_EQ(FieldOf(request.at(c.header).at(0), "YURREF"), "R1");
    if (*c.rows == '\0') {
      EXPECT_EQ(request.size(), 1u) << c.code;
    } else {
      ASSERT_EQ(request.count(c.rows), 1u) << c.code;
      EXPECT_EQ(request.at(c.rows).size(), 2u) << c.code;
    }
  }
}

// The bank took the request (or not) and the reply never came: the business is looked up by its
// reference, and only a business that was not there before the submission counts as booked.
TEST(Submissions, ALostReplyIsLookedUpByTheReference) {
  const std::string kRef = "20260203090507";
  auto answer = [&](std::initializer_list<const char*> reqNbrs) {
    std::string text = "[NTFCTQRYZ]\r\n";
    for (const char* reqNbr : reqNbrs)
      text += "REQNBR=" + std::string(reqNbr) + " ;REQSTA=AUT ;YURREF=" + kRef + " ;\r\n";
    return text;
  };
  const std::string none = "[NTFCTQRYZ]\r\n";
  const std::string failed;  // the look-up itself fails
  struct Case {
    const char* what;
    const char* failure;  // the channel's text for the submission
    std::string before, after;
    TSubmitOutcome::Kind kind;
    const char* reqNbr;
  };
  const Case cases[] = {
      {"booked", "NVBL011 ;http://127.0.0.1:1", none, answer({"FR9"}), TSubmitOutcome::Kind::LostButBooked, "FR9"},
      {"booked beside an earlier one", "NVCM004 cut short", answer({"FR1"}), answer({"FR1", "FR9"}),
       TSubmitOutcome::Kind::LostButBooked, "FR9"},
      {"only the earlier one", "NVBL011 ;http://127.0.0.1:1", answer({"FR1"}), answer({"FR1"}),
       TSubmitOutcome::Kind::LostNotReceived, ""},
      {"nothing", "NVCM003 not a record set", none, none, TSubmitOutcome::Kind::LostNotReceived, ""},
      {"another reference", "NVCM002 empty", none, "[NTFCTQRYZ]\r\nREQNBR=FR8 ;YURREF=OTHER ;\r\n",
       TSubmitOutcome::Kind::LostNotReceived, ""},
      {"the look-up fails", "NVBL011 ;http://127.0.0.1:1", none, failed, TSubmitOutcome::Kind::LostUnknown, ""},
      {"no look-up before", "NVBL011 ;http://127.0.0.1:1", failed, answer({"FR9"}), TSubmitOutcome::Kind::LostButBooked,
       "FR9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    host.Refuse("NTFCTAPP", c.failure);
    host.replies["NTFCTQRY"] = [&](const NVIniPlus&, NVIniPlus& out) {
      const std::string& text = Count(host, "NTFCTAPP") == 0 ? c.before : c.after;
      if (text.empty()) throw TException("NVBL010 ;http://127.0.0.1:1");
      out.FromText(text);
    };
    factoring::TFactoringServices services(host);
    TSubmitOutcome outcome =
        services.SubmitApplication(TApplication::LimitApplication, {{"YURREF", kRef}, {"BUSMOD", "EXP01"}});
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.reqNbr, c.reqNbr);
    EXPECT_EQ(Count(host, "NTFCTAPP"), 1) << "never sent twice";
    ASSERT_EQ(Count(host, "NTFCTQRY"), 2);
    const NVProperty query = Last(host, "NTFCTQRY").at("NTFCTQRYY").at(0);
    EXPECT_EQ(query, (NVProperty{{"BUSCOD", "N33010"}, {"ENTTYP", "313"}, {"FCTTAG", "E"}, {"YURREF", kRef}}));
    if (c.kind == TSubmitOutcome::Kind::LostUnknown) {
      EXPECT_EQ(outcome.reason.substr(0, 7), "NVBL010");
    }
  }
}

TEST(Submissions, ARefusalOrAFailedConnectionIsRaisedAndNotLookedUp) {
  for (const char* failure : {"NTER005 no right", "NVBL010 ;http://127.0.0.1:1", "FSSC019 session timed out"}) {
    ScriptedHost host;
    host.Refuse("NTIVCTRS", failure);
    host.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
    factoring::TFactoringServices services(host);
    try {
      services.SubmitApplication(TApplication::InvoiceTransfer, {{"YURREF", "R1"}}, {{{"IVCNBR", "A"}}});
      ADD_FAILURE() << failure;
    } catch (const TException& e) {
      EXPECT_EQ(e.Message(), failure);
    }
    EXPECT_EQ(Count(host, "NTFCTQRY"), 1) << "only the look-up before sending: " << failure;
  }
}

TEST(Submissions, BranchesOutletsAndSellerAccounts) {
  ScriptedHost host;
  host.AnswerText("NTDPTNBR", "[NTMNUDSPZ]\r\nMNUCOD=75 ;MNUNAM=SZ ;\r\n");
  host.AnswerText("NTCUSACC", "[NTCUSACCZ1]\r\nACCNBR=7559 ;BBKNBR=75 ;CCYNBR=32 ;\r\n");
  factoring::TFactoringServices services(host);
  NVPropertyVector rows;
  ASSERT_TRUE(services.QueryBranches(rows));
  EXPECT_EQ(Last(host, "NTDPTNBR").at("NTMNUDSPX").at(0), (NVProperty{{"TABNAM", "SYBBKNBR"}}));
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(services.QueryOutlets("75", rows));
  EXPECT_EQ(Last(host, "NTDPTNBR").at("NTMNUDSPX").at(0), (NVProperty{{"BBKNBR", "75"}, {"TABNAM", "SYDPTNBR"}}));
  ASSERT_TRUE(services.QuerySellerAccounts("75", rows));
  EXPECT_EQ(Last(host, "NTCUSACC").at("NTCUSACCX1").at(0),
            (NVProperty{{"ACCTYP", "F"}, {"BBKNBR", "75"}, {"CLTNBR", "0755001234"}}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(FieldOf(rows[0], "ACCOUNT").substr(0, 4), "7559");

  host.Refuse("NTDPTNBR", "NTER999 down");
  EXPECT_FALSE(services.QueryOutlets("75", rows));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(host.errors.back(), "NTER999 down");
}

class DraftFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    dir_ = std::filesystem::temp_directory_path() / ("drafts_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    crypt_ = std::make_unique<TNVCrypt>(lib_, "Kestrine");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void* lib_ = nullptr;
  std::filesystem::path dir_;
  std::unique_ptr<TNVCrypt> crypt_;
};

TEST_F(DraftFilesTest, ADraftIsSealedInAFolderOfTheUsersOwnAndReadBack) {
  TDraftFiles drafts(dir_ / "Drafts" / "U01", crypt_.get());
  const NVString text = "[CONTROLS]\r\nedBUYNAM=ACME TRADING INC. ;edREQAMT=1,000.00 ;\r\n";
  ASSERT_TRUE(drafts.Write("TLimitApplyFrm", text));
  NVString back;
  ASSERT_TRUE(drafts.Read("TLimitApplyFrm", back));
  EXPECT_EQ(back, text);

  std::ifstream in(drafts.PathOf("TLimitApplyFrm"), std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(raw.find("ACME"), std::string::npos) << "the draft is not kept in the clear";
  struct stat folder {};
  ASSERT_EQ(stat((dir_ / "Drafts" / "U01").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(drafts.PathOf("TLimitApplyFrm").string() + ".part"));

  drafts.Remove("TLimitApplyFrm");
  EXPECT_FALSE(drafts.Read("TLimitApplyFrm", back));
}

TEST_F(DraftFilesTest, ADamagedDraftIsDroppedAndNamesCannotLeaveTheFolder) {
  TDraftFiles drafts(dir_, crypt_.get());
  ASSERT_TRUE(drafts.Write("TInvoiceTransferFrm", "[CONTROLS]\r\nedYURREF=R1 ;\r\n"));
  {
    std::fstream file(drafts.PathOf("TInvoiceTransferFrm"), std::ios::in | std::ios::out | std::ios::binary);
    // Every bit of one byte flipped, so the file surely changes.
    file.seekg(-3, std::ios::end);
    const char byte = static_cast<char>(file.get());
    file.seekp(-3, std::ios::end);
    file.put(static_cast<char>(~byte));
  }
  NVString back;
  EXPECT_FALSE(drafts.Read("TInvoiceTransferFrm", back));
  EXPECT_FALSE(std::filesystem::exists(drafts.PathOf("TInvoiceTransferFrm")));

  for (const char* name : {"../escape", "a/b", ""}) EXPECT_FALSE(drafts.Write(name, "x")) << name;
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "escape.draft"));
  EXPECT_FALSE(TDraftFiles(dir_, nullptr).Write("TLimitApplyFrm", "x"));
}

}  // namespace
