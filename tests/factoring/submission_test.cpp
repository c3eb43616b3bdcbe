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

#include "comm/channel/exchangefailure.h"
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
  // Every request is recorded before its reply is looked for, so a code with no scripted reply
  // still counts in sent before it fails with a TException.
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
  // QuerySellerAccounts is expected to copy this CLTNBR into its request.
  NVProperty CorpRecord() override { return {{"CLTNBR", "0755001234"}}; }
  bool ReadDraft(const std::string&, NVString&) override { return false; }
  bool WriteDraft(const std::string&, const NVString&) override { return false; }
  void RemoveDraft(const std::string&) override {}

  // AnswerText scripts a fixed record-set text for one code. Refuse makes every exchange of that
  // code throw a TException carrying the given text.
  void AnswerText(const std::string& code, const std::string& text) {
    replies[code] = [text](const NVIniPlus&, NVIniPlus& answer) { answer.FromText(text); };
  }
  void Refuse(const std::string& code, const std::string& text) {
    replies[code] = [text](const NVIniPlus&, NVIniPlus&) -> void { throw TException(text); };
  }

  // Replies are keyed by transaction code. A test may also set a reply directly, to throw other
  // failures or to answer according to the request.
  std::map<std::string, std::function<void(const NVIniPlus&, NVIniPlus&)>> replies;
  std::vector<std::pair<std::string, NVIniPlus>> sent;
  std::vector<NVString> errors;

 private:
  MemoryParamStore store_;
  TSysProperty props_{store_, nullptr, "."};
};

// Counts the requests sent under code, failed ones included.
int Count(const ScriptedHost& host, const std::string& code) {
  int n = 0;
  for (const auto& [sentCode, request] : host.sent) n += sentCode == code ? 1 : 0;
  return n;
}

// Gives the latest request sent under code. If none was sent, it gives a shared empty record set
// in which no section is found.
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
  // LimitApplication has no row section. Each of the others pairs a header with a row section, and
  // five of them share NTFNTAPPX as their header.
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
    // The reference look-up finds nothing, so the business in the answer counts as new.
    host.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
    factoring::TFactoringServices services(host);
    const NVPropertyVector rows = {{{"IVCNBR", "A1"}}, {{"IVCNBR", "A2"}}};
    // The header record and both rows go to the bank as given, and the outcome takes its REQNBR
    // from the NTRTNFCTZ answer.
    TSubmitOutcome outcome = services.SubmitApplication(c.application, {{"YURREF", "R1"}}, rows);
    EXPECT_EQ(outcome.kind, TSubmitOutcome::Kind::Accepted) << c.code;
    EXPECT_EQ(outcome.reqNbr, "FR7") << c.code;
    const NVIniPlus& request = Last(host, c.code);
    ASSERT_EQ(request.count(c.header), 1u) << c.code;
    EXPECT_EQ(FieldOf(request.at(c.header).at(0), "YURREF"), "R1");
    // An empty rows name means the request must hold the header section alone.
    if (*c.rows == '\0') {
      EXPECT_EQ(request.size(), 1u) << c.code;
    } else {
      ASSERT_EQ(request.count(c.rows), 1u) << c.code;
      EXPECT_EQ(request.at(c.rows).size(), 2u) << c.code;
    }
  }
}

// The request left and the answer never came: the business is looked up by its reference, and
// only a business that was not there before the submission counts as booked. Finding nothing
// proves nothing: the bank may still be working on it.
TEST(Submissions, ALostReplyIsLookedUpByTheReference) {
  const std::string kRef = "20260203090507";
  // Builds a look-up answer with one business for each number, all under kRef.
  auto answer = [&](std::initializer_list<const char*> reqNbrs) {
    std::string text = "[NTFCTQRYZ]\r\n";
    for (const char* reqNbr : reqNbrs)
      text += "REQNBR=" + std::string(reqNbr) + " ;REQSTA=AUT ;YURREF=" + kRef + " ;\r\n";
    return text;
  };
  const std::string none = "[NTFCTQRYZ]\r\n";
  // An empty text makes the scripted look-up throw a NotSent failure instead of answering.
  const std::string failed;  // the look-up itself fails
  using Kind = TSubmitOutcome::Kind;
  struct Case {
    const char* what;
    const char* failure;  // the channel's text for the submission
    TDelivery delivery;
    std::string before, after;
    Kind kind;
    const char* reqNbr;
  };
  // before and after are the look-up's answers ahead of and after the lost submission. Only a
  // number found in after but not in before is booked. FR1 found in both proves nothing. FR8 under
  // another YURREF is ignored. NVBL010 reported with Unknown delivery is still lost, not unsent.
  const Case cases[] = {
      {"booked", "NVBL011 ;http://127.0.0.1:1", TDelivery::Unknown, none, answer({"FR9"}), Kind::LostButBooked, "FR9"},
      {"booked beside an earlier one", "NVCM004 cut short", TDelivery::Unknown, answer({"FR1"}), answer({"FR1", "FR9"}),
       Kind::LostButBooked, "FR9"},
      {"only the earlier one", "NVBL011 ;http://127.0.0.1:1", TDelivery::Unknown, answer({"FR1"}), answer({"FR1"}),
       Kind::LostUnknown, ""},
      {"nothing yet", "NVCM003 not a record set", TDelivery::Unknown, none, none, Kind::LostUnknown, ""},
      {"another reference", "NVCM002 empty", TDelivery::Unknown, none, "[NTFCTQRYZ]\r\nREQNBR=FR8 ;YURREF=OTHER ;\r\n",
       Kind::LostUnknown, ""},
      {"the look-up fails", "NVBL011 ;http://127.0.0.1:1", TDelivery::Unknown, none, failed, Kind::LostUnknown, ""},
      {"no look-up before", "NVBL011 ;http://127.0.0.1:1", TDelivery::Unknown, failed, answer({"FR9"}),
       Kind::LostButBooked, "FR9"},
      // The library's word goes before the text: a time-out it reports is not "could not connect".
      {"reported lost", "NVBL010 ;http://127.0.0.1:1", TDelivery::Unknown, none, none, Kind::LostUnknown, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    // The submission always fails with this case's text and delivery.
    host.replies["NTFCTAPP"] = [&](const NVIniPlus&, NVIniPlus&) { throw TExchangeFailure(c.failure, c.delivery); };
    // The look-up answers c.before until the submission has been sent and c.after from then on,
    // because Count reads the sent list at the moment of the call.
    host.replies["NTFCTQRY"] = [&](const NVIniPlus&, NVIniPlus& out) {
      const std::string& text = Count(host, "NTFCTAPP") == 0 ? c.before : c.after;
      // NotSent here marks a failure of the look-up itself.
      if (text.empty()) throw TExchangeFailure("NVBL010 ;http://127.0.0.1:1", TDelivery::NotSent);
      out.FromText(text);
    };
    factoring::TFactoringServices services(host);
    TSubmitOutcome outcome =
        services.SubmitApplication(TApplication::LimitApplication, {{"YURREF", kRef}, {"BUSMOD", "EXP01"}});
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.reqNbr, c.reqNbr);
    EXPECT_EQ(outcome.before.yurRef, kRef);
    // A submission whose reply was lost is never repeated. The two look-ups are the one before
    // sending and the one after the loss.
    EXPECT_EQ(Count(host, "NTFCTAPP"), 1) << "never sent twice";
    ASSERT_EQ(Count(host, "NTFCTQRY"), 2);
    const NVProperty query = Last(host, "NTFCTQRY").at("NTFCTQRYY").at(0);
    // The look-up after the loss asks by the reference alone, together with fixed BUSCOD, ENTTYP
    // and FCTTAG fields.
    EXPECT_EQ(query, (NVProperty{{"BUSCOD", "N33010"}, {"ENTTYP", "313"}, {"FCTTAG", "E"}, {"YURREF", kRef}}));
    // When the look-up after the loss fails, the reason carries that failure's code, NVBL010;
    // otherwise the reason is empty.
    EXPECT_EQ(outcome.reason.substr(0, 7), c.after.empty() ? "NVBL010" : "") << "why the bank could not be asked";
  }
}

// Only a failure before the request left says "not received"; a refusal of the bank is raised as
// it is, and neither is looked up afterwards.
TEST(Submissions, NotSentIsSaidOnlyBeforeTheRequestLeft) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    const char* notSent;  // the reason's code when the outcome is NotSent; null: raised
  };
  // A NotSent delivery, or a plain TException whose text starts with NVBL010, becomes a NotSent
  // outcome with that code as its reason. A Refused failure is rethrown whatever its code.
  const Case cases[] = {
      {"no connection", [] { throw TExchangeFailure("NVBL010 ;http://127.0.0.1:1", TDelivery::NotSent); }, "NVBL010"},
      {"TLS refused", [] { throw TExchangeFailure("NVBL013 ;https://bank ;untrusted", TDelivery::NotSent); },
       "NVBL013"},
      {"a plain text of the link", [] { throw TException("NVBL010 ;http://127.0.0.1:1"); }, "NVBL010"},
      {"the bank refuses", [] { throw TExchangeFailure("NTER005 no right", TDelivery::Refused); }, nullptr},
      {"the session expired", [] { throw TExchangeFailure("FSSC019 session timed out", TDelivery::Refused); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    host.replies["NTIVCTRS"] = [&](const NVIniPlus&, NVIniPlus&) { c.fail(); };
    host.AnswerText("NTFCTQRY", "[NTFCTQRYZ]\r\n");
    factoring::TFactoringServices services(host);
    try {
      TSubmitOutcome outcome =
          services.SubmitApplication(TApplication::InvoiceTransfer, {{"YURREF", "R1"}}, {{{"IVCNBR", "A"}}});
      // This line is reached only when SubmitApplication returned, so a case that should have
      // raised fails here.
      ASSERT_NE(c.notSent, nullptr) << "a refusal came back as an outcome";
      EXPECT_EQ(outcome.kind, TSubmitOutcome::Kind::NotSent);
      EXPECT_EQ(outcome.reason.substr(0, 7), c.notSent);
    } catch (const TException& e) {
      EXPECT_EQ(c.notSent, nullptr) << e.Message();
    }
    // The single look-up is the one made before sending; none of these failures leads to a look-up
    // afterwards.
    EXPECT_EQ(Count(host, "NTFCTQRY"), 1) << "only the look-up before sending";
  }
}

// A form sent again after an unknown outcome carries the same reference: the bank's duplicate
// refusal then means it holds the first sending, which is "already received", not an error. The
// same refusal for a reference the form did not send is the bank's to show.
TEST(Submissions, ADuplicateOfALostSendingIsAlreadyReceived) {
  const std::string kRef = "20260203090507";
  // The duplicate refusal names the reference and FR9, the bank's number for the business it
  // holds.
  const std::string duplicate = "NTER017 dup:" + kRef + " FR9";
  struct Case {
    const char* what;
    bool earlier;      // the form has a sending with an unknown outcome
    const char* held;  // what the bank holds under the reference now
    bool received;
  };
  const Case cases[] = {
      {"the lost sending is booked", true, "FR1,FR9", true},
      {"only business from before the form", true, "FR1", false},
      {"no earlier sending of this form", false, "FR1,FR9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    host.Refuse("NTFCTAPP", duplicate);
    std::string text = "[NTFCTQRYZ]\r\n";
    // Splits held at its commas. For "FR1,FR9" the comma is at 3, which gives FR1 and leaves
    // "FR9". On "FR9" find returns npos, which is clamped to the size 3, so the loop gives FR9 and
    // empties the view.
    for (std::string_view held = c.held; !held.empty();) {
      const size_t comma = std::min(held.find(','), held.size());
      text += "REQNBR=" + std::string(held.substr(0, comma)) + " ;YURREF=" + kRef + " ;\r\n";
      held.remove_prefix(std::min(comma + 1, held.size()));
    }
    host.AnswerText("NTFCTQRY", text);
    factoring::TFactoringServices services(host);
    // The form's earlier snapshot knows FR1 under kRef, so FR9 in the answer is what the lost
    // sending booked.
    const factoring::TReferenceSnapshot before{kRef, true, {"FR1"}};
    try {
      TSubmitOutcome outcome = services.SubmitApplication(TApplication::LimitApplication, {{"YURREF", kRef}}, {},
                                                          c.earlier ? &before : nullptr);
      EXPECT_TRUE(c.received);
      EXPECT_EQ(outcome.kind, TSubmitOutcome::Kind::AlreadyReceived);
      // The number is that of the business the look-up found new.
      EXPECT_EQ(outcome.reqNbr, "FR9");
    } catch (const TException& e) {
      EXPECT_FALSE(c.received);
      EXPECT_EQ(e.Message(), duplicate);
    }
    EXPECT_EQ(Count(host, "NTFCTAPP"), 1);
    // One question each time: with an earlier sending its snapshot stands and the bank is asked
    // after the refusal; without one, only before sending.
    EXPECT_EQ(Count(host, "NTFCTQRY"), 1);
  }
}

// After a decision whose answer was lost, each business is looked up by its number.
TEST(Submissions, ALostDecisionIsLookedUpBusinessByBusiness) {
  ScriptedHost host;
  // Answers each business by the REQNBR in its NTFCTINFX request: FR1 is finished, FR2 is waiting,
  // and FR3 is refused by the bank.
  host.replies["NTFCTINF"] = [&](const NVIniPlus& request, NVIniPlus& out) {
    const NVString reqNbr = FieldOf(request.at("NTFCTINFX").at(0), "REQNBR");
    if (reqNbr == "FR3") throw TExchangeFailure("NTER006 no such business", TDelivery::Refused);
    const char* state = reqNbr == "FR1" ? "REQSTA=FIN ;RTNFLG=S" : "REQSTA=AUT ;RTNFLG=";
    out.FromText("[NTFCTIF3Z]\r\nREQNBR=" + reqNbr + " ;" + state + " ;YURREF=R ;\r\n[NTFCTIVCZ]\r\nIVCNBR=A ;\r\n");
  };
  factoring::TFactoringServices services(host);
  const NVPropertyVector decisions = {
      {{"REQNBR", "FR1"}, {"GRTFLG", "Y"}}, {{"REQNBR", "FR2"}, {"GRTFLG", "Y"}}, {{"REQNBR", "FR3"}, {"GRTFLG", "Y"}}};
  // One NTFCTINF request is sent per decision, and the states come back in the decisions' order. A
  // bank refusal for one business leaves its REQSTA empty and puts the refusal in its ERRTXT, and
  // the other businesses are still asked.
  const NVPropertyVector states = services.LookUpDecisions(decisions);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(FieldOf(states[0], "REQSTA"), "FIN");
  EXPECT_EQ(FieldOf(states[0], "RTNFLG"), "S");
  EXPECT_EQ(FieldOf(states[1], "REQSTA"), "AUT");
  EXPECT_EQ(FieldOf(states[2], "REQSTA"), "");
  EXPECT_EQ(FieldOf(states[2], "ERRTXT").substr(0, 7), "NTER006");
  ASSERT_EQ(Count(host, "NTFCTINF"), 3);

  // A failure that never reached the bank is not turned into states for each business; instead the
  // whole call throws.
  host.replies["NTFCTINF"] = [](const NVIniPlus&, NVIniPlus&) {
    throw TExchangeFailure("NVBL010 ;http://127.0.0.1:1", TDelivery::NotSent);
  };
  EXPECT_THROW(services.LookUpDecisions(decisions), TException) << "an unreachable bank leaves every state unknown";
}

TEST(Submissions, BranchesOutletsAndSellerAccounts) {
  ScriptedHost host;
  // Branches and outlets share transaction NTDPTNBR and differ only in the table name and the
  // BBKNBR filter.
  host.AnswerText("NTDPTNBR", "[NTMNUDSPZ]\r\nMNUCOD=75 ;MNUNAM=SZ ;\r\n");
  host.AnswerText("NTCUSACC", "[NTCUSACCZ1]\r\nACCNBR=7559 ;BBKNBR=75 ;CCYNBR=32 ;\r\n");
  factoring::TFactoringServices services(host);
  NVPropertyVector rows;
  ASSERT_TRUE(services.QueryBranches(rows));
  // The request section is NTMNUDSPX; branches ask for table SYBBKNBR with no filter.
  EXPECT_EQ(Last(host, "NTDPTNBR").at("NTMNUDSPX").at(0), (NVProperty{{"TABNAM", "SYBBKNBR"}}));
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(services.QueryOutlets("75", rows));
  EXPECT_EQ(Last(host, "NTDPTNBR").at("NTMNUDSPX").at(0), (NVProperty{{"BBKNBR", "75"}, {"TABNAM", "SYDPTNBR"}}));
  ASSERT_TRUE(services.QuerySellerAccounts("75", rows));
  EXPECT_EQ(Last(host, "NTCUSACC").at("NTCUSACCX1").at(0),
            (NVProperty{{"ACCTYP", "F"}, {"BBKNBR", "75"}, {"CLTNBR", "0755001234"}}));
  ASSERT_EQ(rows.size(), 1u);
  // The ACCOUNT field is built from the answer and begins with its ACCNBR.
  EXPECT_EQ(FieldOf(rows[0], "ACCOUNT").substr(0, 4), "7559");

  // A refusal makes the query return false, clear rows and pass the text to ShowError.
  host.Refuse("NTDPTNBR", "NTER999 down");
  EXPECT_FALSE(services.QueryOutlets("75", rows));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(host.errors.back(), "NTER999 down");
}

class DraftFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load time, so a library missing one fails here with
    // dlerror's text.
    lib_ = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    // The folder is named by process id and removed first, so leftovers from an earlier run with
    // the same id cannot change the results.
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
  // The draft folder lies two levels below dir_ and does not exist yet, so Write must create it.
  TDraftFiles drafts(dir_ / "Drafts" / "U01", crypt_.get());
  const NVString text = "[CONTROLS]\r\nedBUYNAM=ACME TRADING INC. ;edREQAMT=1,000.00 ;\r\n";
  ASSERT_TRUE(drafts.Write("TLimitApplyFrm", text));
  NVString back;
  ASSERT_TRUE(drafts.Read("TLimitApplyFrm", back));
  EXPECT_EQ(back, text);

  // The raw file must not contain the form's text in plain form.
  std::ifstream in(drafts.PathOf("TLimitApplyFrm"), std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(raw.find("ACME"), std::string::npos) << "the draft is not kept in the clear";
  struct stat folder {};
  ASSERT_EQ(stat((dir_ / "Drafts" / "U01").c_str(), &folder), 0);
  // Only the owner may read, write or enter the draft folder.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  // No .part file may remain beside the draft once Write has returned.
  EXPECT_FALSE(std::filesystem::exists(drafts.PathOf("TLimitApplyFrm").string() + ".part"));

  // After Remove, Read finds nothing and returns false.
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
  // A draft that fails to open is refused and its file is deleted.
  EXPECT_FALSE(drafts.Read("TInvoiceTransferFrm", back));
  EXPECT_FALSE(std::filesystem::exists(drafts.PathOf("TInvoiceTransferFrm")));

  // A name with a parent step or a separator, or an empty name, is refused, and nothing appears
  // outside dir_.
  for (const char* name : {"../escape", "a/b", ""}) EXPECT_FALSE(drafts.Write(name, "x")) << name;
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "escape.draft"));
  // Without a crypto object, Write refuses.
  EXPECT_FALSE(TDraftFiles(dir_, nullptr).Write("TLimitApplyFrm", "x"));
}

}  // namespace
