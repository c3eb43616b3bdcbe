// The sandbox bank through its engine: log-in, sessions, queries with their filters,
// continuation, bad input and faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "bankfixture.h"
#include "engineimpl.h"
#include "gbk.h"

namespace bankhost::test {
namespace {

using Engine_ = BankFixture;

// The user "both" must receive a 64-character SESSID, a 14-character SVRTIM, and the permission,
// corporation and code-table sections.
TEST_F(Engine_, LoginAnswersSessionPermissionsCorporationAndCodeTables) {
  Result result = bank_->Login("both", "demo");
  ASSERT_TRUE(result.ok) << result.text;
  RecordSet answer = Parsed(result.text);
  const Record& login = answer.Section("NVLOGINZ").at(0);
  EXPECT_EQ(FieldOf(login, "SESSID").size(), 64u);
  EXPECT_EQ(FieldOf(login, "USRNAM"), "both");
  EXPECT_EQ(FieldOf(login, "STATUS"), "1");
  EXPECT_EQ(FieldOf(login, "SVRTIM").size(), 14u);
  // Two permission records per mode for a user with both roles, the operator one first.
  const Records& perms = answer.Section("VPAUTY");
  // Six records at two per mode means three modes for this user.
  ASSERT_EQ(perms.size(), 6u);
  EXPECT_EQ(FieldOf(perms[0], "OPRSTP"), "BUSOPR");
  EXPECT_EQ(FieldOf(perms[1], "OPRSTP"), "BUSAUT");
  EXPECT_EQ(FieldOf(perms[0], "BUSCOD"), "N33010");
  EXPECT_EQ(FieldOf(perms[0], "MODALS"), Gbk("出口双保理模式"));
  EXPECT_EQ(FieldOf(answer.Section("CORPINFO").at(0), "RELNBR"), "0755001234");
  EXPECT_EQ(FieldOf(answer.Section("PROPCORPS").at(0), "USRREL_B"), Gbk("银行用户"));
  // The whole host parameter table survives the trip as one TIni text.
  const std::string& tini = FieldOf(answer.Section("NEWHOSTPARAM").at(0), "TABTXT");
  // Each header is looked for with its CRLF, so a header that only starts a longer table name does
  // not satisfy the check.
  for (const char* table :
       {"[NCSTATUS]", "[NCREQSTA]", "[NCRTNFLG]", "[NCENTTP1]", "[NCENTTP2]", "[NCTENWAY]", "[NCPDFFLG]", "[NCLONFLG]",
        "[NCBLTTYP]", "[NCBFTTYP]", "[NCDIYTMS]", "[NCCONFLG]", "[NCDICONT]", "[SYCNRCOD]", "[NCAGURSN]", "[NCLMTSTS]",
        "[NCGNCFLG]", "[NCBBKNBR]", "[SYBRNNBR]", "[NCFCTTAG]", "[NCENTTYP]", "[SYCCYNBR]", "[NCOPRCHN]"}) {
    EXPECT_NE(tini.find(std::string(table) + "\r\n"), std::string::npos) << table;
  }
  // A non-ASCII value must come through as the same Gbk bytes with its CRLF ending.
  EXPECT_NE(tini.find("AUT=" + Gbk("等待审批") + "\r\n"), std::string::npos);
}

// A wrong password and an unknown user must give byte-identical answers. Afterwards, no journal
// entry may hold either password or the issued token.
TEST_F(Engine_, LoginRefusalsLookAlikeAndAreJournalledWithoutSecrets) {
  Result wrongPassword = bank_->Login("operator", "nope");
  Result unknownUser = bank_->Login("nobody", "demo");
  EXPECT_FALSE(wrongPassword.ok);
  EXPECT_EQ(wrongPassword.text.substr(0, 7), "FSSC001");
  EXPECT_EQ(wrongPassword.text, unknownUser.text);
  Result ok = bank_->Login("operator", "demo");
  ASSERT_TRUE(ok.ok);
  std::string token = FieldOf(Parsed(ok.text).Section("NVLOGINZ").at(0), "SESSID");
  // Reading from zero covers both refusals and the successful login.
  for (const JournalEntry& entry : bank_->Journal(0, 100)) {
    EXPECT_EQ(entry.request.find("demo"), std::string::npos) << entry.request;
    EXPECT_EQ(entry.request.find("nope"), std::string::npos);
    EXPECT_EQ(entry.answer.find(token), std::string::npos);
  }
}

// Plain TEST with no fixture, because the store path must lie in a directory that does not exist.
TEST(EngineOpen, RefusesAStoreThatCannotBeCreated) {
  EngineOptions options;
  options.dbPath = "/nonexistent-dir-for-kx/bank.db";
  EXPECT_THROW(Engine::Open(options), std::runtime_error);
}

TEST_F(Engine_, SessionsExpireAndEnd) {
  // The seeded user "expired" logs in but holds an already ended session. Its refusal carries
  // FSSC019, the same code as an unknown token and a logged-out session.
  std::string expired = Login("expired");
  std::string text = Refused(expired, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}});
  EXPECT_NE(text.find("FSSC019"), std::string::npos);
  EXPECT_NE(Refused("not-a-token", "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}}).find("FSSC019"), std::string::npos);
  std::string session = Login("operator");
  // Shows the session works before Logout, so the refusal that follows comes from Logout.
  Ask(session, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}});
  EXPECT_TRUE(bank_->Logout(session).ok);
  EXPECT_NE(Refused(session, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}}).find("FSSC019"), std::string::npos);
}

TEST_F(Engine_, AssociatedLimitsOfTheOwnCustomerOnly) {
  std::string session = Login("viewer");
  // An empty SELNBR applies no seller filter.
  Records all = Ask(session, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}}).Section("NTQRYFCTZ");
  // Four seeded limits and the one booked by the seed's approved limit application.
  ASSERT_EQ(all.size(), 5u);
  // A limit outside the viewer's customer must not appear.
  for (const Record& limit : all) EXPECT_NE(FieldOf(limit, "CONNUM"), "EF2026000009");
  // Checking the first row by buyer name fixes the order of the answer.
  EXPECT_EQ(FieldOf(all.front(), "BUYNAM"), "CONTOSO IMPORTS");
  bool unlimited = false;
  // At least one limit must carry CLBAMT of -1.
  for (const Record& limit : all) unlimited |= FieldOf(limit, "CLBAMT") == "-1";
  EXPECT_TRUE(unlimited);
  Records byBuyer = Ask(session, "NTQRYFCT", "NTQRYFCTX", {{"BUYNAM", "ACME"}}).Section("NTQRYFCTZ");
  ASSERT_EQ(byBuyer.size(), 1u);
  EXPECT_EQ(FieldOf(byBuyer[0], "CONNUM"), "EF2026000001");
  EXPECT_EQ(FieldOf(byBuyer[0], "CLBCCY"), "USD");
  Records bySeller = Ask(session, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", "E0755002"}}).Section("NTQRYFCTZ");
  ASSERT_EQ(bySeller.size(), 1u);
  EXPECT_EQ(FieldOf(bySeller[0], "CONNUM"), "EF2026000004");
}

// Every detail query with its filters: a table of (code, input section, conditions, expected count).
struct DetailCase {
  const char* code;
  const char* input;
  // The section of the answer whose records are counted.
  const char* output;
  std::vector<std::pair<std::string, std::string>> conditions;
  size_t expected;
};

TEST_F(Engine_, DetailQueriesHonourTheirFilters) {
  std::string session = Login("viewer");
  const std::string today = Today();
  // IVCCCY is tried as letters and as a number, so the filter must accept either form. For the
  // date window, transfers three, seven and eleven days ago fall within twelve days, which gives
  // three per limit and 3 × 3 = 9 in all.
  const DetailCase cases[] = {
      // Receivables: 8 + 8 + 3 seeded invoices of E0755001 on three limits, 2 on E0755002.
      {"NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"SELNBR", "E0755001"}}, 19},
      {"NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"SELNBR", "E0755002"}}, 8},
      {"NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"SELNBR", "E0755001"}, {"IVCCCY", "JPY"}}, 3},
      {"NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"SELNBR", "E0755001"}, {"IVCCCY", "35"}}, 8},
      {"NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"SELNBR", "E0755001"}, {"BUYNAM", "SAKURA"}}, 3},
      {"NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"SELNBR", "E0755001"}, {"BUYNAM", "NOBODY"}}, 0},
      // Transferred every four days from three days ago: three of each limit within twelve days.
      {"NTIVCINF",
       "NTFTSQRYX",
       "NTIVCIFSZ",
       {{"SELNBR", "E0755001"}, {"STADAT", AddDays(today, -12)}, {"ENDDAT", today}},
       9},
      {"NTRCVINF", "NTFTSQRYX", "NTRCVINFZ", {{"SELNBR", "E0755001"}}, 3},
      {"NTRCVINF", "NTFTSQRYX", "NTRCVINFZ", {{"SELNBR", "E0755001"}, {"STADAT", AddDays(today, -15)}}, 1},
      {"NTOUPDST", "NTFTSQRYX", "NTOUPDSTZ", {{"SELNBR", "E0755001"}}, 2},
      {"NTOUPAGU", "NTFTSQRYX", "NTOUPAGUZ", {{"SELNBR", "E0755001"}}, 2},
      {"NTFNCINF", "NTFTSQRYX", "NTFNCINFZ", {{"SELNBR", "E0755001"}}, 3},
      {"NTFNCINF", "NTFTSQRYX", "NTFNCINFZ", {{"SELNBR", "E0755001"}, {"IVCCCY", "EUR"}}, 1},
      {"NTIVCIFB", "NTFTBQRYX", "NTIVCIFBZ", {{"BUYNBR", "I0755001"}}, 5},
      {"NTIVCIFB", "NTFTBQRYX", "NTIVCIFBZ", {{"BUYNBR", "I0755001"}, {"SELNAM", "BAVARIA"}}, 5},
      {"NTPAYINF", "NTFTBQRYX", "NTPAYINFZ", {{"BUYNBR", "I0755001"}}, 2},
      {"NTIMPDST", "NTFTBQRYX", "NTIMPDSTZ", {{"BUYNBR", "I0755001"}}, 1},
      {"NTIMPAGU", "NTFTBQRYX", "NTIMPAGUZ", {{"BUYNBR", "I0755001"}}, 1},
      // The other customer's receipt stays invisible, whatever the filter says.
      {"NTRCVINF", "NTFTSQRYX", "NTRCVINFZ", {{"SELNBR", "E0210001"}}, 0},
  };
  for (const DetailCase& c : cases) {
    // The conditions become the single record of the input section.
    Record input(c.conditions.begin(), c.conditions.end());
    RecordSet answer = Ask(session, c.code, c.input, input);
    // LineOf prints the conditions, so a failing case names itself.
    EXPECT_EQ(answer.Section(c.output).size(), c.expected) << c.code << " " << RecordSet::LineOf(input);
  }
}

// The first USD receivable must fill every column listed here.
TEST_F(Engine_, ReceivablesCarryTheFieldsTheWindowShows) {
  std::string session = Login("viewer");
  Records rows =
      Ask(session, "NTIVCINF", "NTFTSQRYX", {{"SELNBR", "E0755001"}, {"IVCCCY", "USD"}}).Section("NTIVCIFSZ");
  ASSERT_FALSE(rows.empty());
  for (const char* field :
       {"CONNUM", "TRXNBR", "BUYNAM", "IVCNBR", "IVCCCY", "IVCAMT", "IVCDAT", "TRADAT", "DUEDAT", "LEDAMT"}) {
    EXPECT_FALSE(FieldOf(rows[0], field).empty()) << field;
  }
  // IVCAMT may hold no comma.
  EXPECT_EQ(FieldOf(rows[0], "IVCAMT").find(','), std::string::npos);
}

TEST_F(Engine_, ListsAccountsDepartmentsAndControlRecords) {
  std::string session = Login("operator");
  // Six asterisks in BUSMOD return the accounts of every mode (3), while a named mode narrows the
  // list to one.
  Records accounts =
      Ask(session, "NTFCTCTL", "NTBUSMODY", {{"BUSCOD", "N33010"}, {"BUSMOD", "******"}}).Section("NTOPRFCTZ");
  ASSERT_EQ(accounts.size(), 3u);
  EXPECT_EQ(FieldOf(accounts[0], "FCTVAL"), "E0755001");
  EXPECT_EQ(FieldOf(accounts[0], "BBKNBR"), "75");
  Records ofMode =
      Ask(session, "NTFCTCTL", "NTBUSMODY", {{"BUSCOD", "N33010"}, {"BUSMOD", "EXP02"}}).Section("NTOPRFCTZ");
  ASSERT_EQ(ofMode.size(), 1u);
  EXPECT_EQ(Ask(session, "NTCUSACC", "NTCUSACCX1", {{"CLTNBR", "E0755001"}, {"BBKNBR", "75"}, {"ACCTYP", "F"}})
                .Section("NTCUSACCZ1")
                .size(),
            3u);
  // TABNAM chooses the code table: SYBBKNBR lists 3 entries, and SYDPTNBR with a BBKNBR lists 2
  // outlets.
  EXPECT_EQ(Ask(session, "NTDPTNBR", "NTMNUDSPX", {{"TABNAM", "SYBBKNBR"}}).Section("NTMNUDSPZ").size(), 3u);
  Records outlets =
      Ask(session, "NTDPTNBR", "NTMNUDSPX", {{"TABNAM", "SYDPTNBR"}, {"BBKNBR", "75"}}).Section("NTMNUDSPZ");
  ASSERT_EQ(outlets.size(), 2u);
  EXPECT_EQ(FieldOf(outlets[1], "MNUNAM"), Gbk("深圳福田支行"));
}

TEST_F(Engine_, ContractAndInvoicePickers) {
  std::string session = Login("operator");
  Records exportLimits =
      Ask(session, "NTCONLT1", "NTCONLSTX", {{"CUSCOD", "E0755001"}, {"ENTTYP", "1"}, {"FCTTAG", "EF"}})
          .Section("NTCONLT1Z");
  EXPECT_EQ(exportLimits.size(), 4u);  // three seeded and the one booked by the seed
  Records importLimits =
      Ask(session, "NTCONLT2", "NTCONLSTX", {{"CUSCOD", "I0755001"}, {"ENTTYP", "32"}, {"FCTTAG", "IF"}})
          .Section("NTCONLT2Z");
  ASSERT_EQ(importLimits.size(), 1u);
  EXPECT_EQ(FieldOf(importLimits[0], "SELNAM"), "BAVARIA EXPORT AG");
  // Financing lists only invoices with a financeable amount left (every fourth has none).
  Records financeable =
      Ask(session, "NTIVCLST", "NTIVCLSTX", {{"CONNUM", "EF2026000001"}, {"ENTTYP", "2"}}).Section("NTIVCLSTZ");
  // 6 fits a limit of 8 invoices in which every fourth one, 2 in all, is left out.
  EXPECT_EQ(financeable.size(), 6u);
  for (const char* field : {"IVCNBR", "IVCCCY", "IVCAMT", "LEDAMT", "IVCDAT", "DUEDAT", "LONPRT", "CRDAMT", "PAYFAG"}) {
    // count() only checks that the field is present; its value may be empty.
    EXPECT_TRUE(financeable[0].count(field)) << field;
  }
  // A limit outside the customer's reach answers NTER010 instead of an empty list.
  EXPECT_NE(Refused(session, "NTIVCLST", "NTIVCLSTX", {{"CONNUM", "EF2026000009"}}).find("NTER010"), std::string::npos);
}

TEST_F(Engine_, ContinuationPagesFollowTheChannelConvention) {
  // With page size 4, the 19 invoices take (19 + 3) / 4 = 5 pages, and the loop must reach exactly
  // that.
  Open(4);
  std::string session = Login("viewer");
  Record input{{"SELNBR", "E0755001"}};
  Records all;
  int pages = 0;
  RecordSet request;
  request.Add("NTFTSQRYX", input);
  for (;;) {
    Result result = Send(session, "NTIVCINF", request);
    ASSERT_TRUE(result.ok) << result.text;
    RecordSet page = Parsed(result.text);
    ++pages;
    for (const Record& row : page.Section("NTIVCIFSZ")) all.push_back(row);
    const Records& flag = page.Section("CLTDALCOD");
    // A missing CLTDALCOD section, or a DALCOD other than Y, ends paging.
    if (flag.empty() || FieldOf(flag[0], "DALCOD") != "Y") break;
    // As the client does: the next request is the page's input section.
    request = RecordSet();
    for (const Record& record : page.Section("NTFTSQRYX")) request.Add("NTFTSQRYX", record);
    // Stops the test if the flag stays Y without end.
    ASSERT_LT(pages, 10);
  }
  EXPECT_EQ(pages, 5);
  ASSERT_EQ(all.size(), 19u);
  std::set<std::string> distinct;
  for (const Record& row : all) distinct.insert(FieldOf(row, "CONNUM") + "/" + FieldOf(row, "IVCNBR"));
  // Distinct contract/invoice pairs show that no row repeats across page boundaries.
  EXPECT_EQ(distinct.size(), 19u);
  // A CTNKEY the engine never issued is refused with NTER009.
  EXPECT_NE(Refused(session, "NTIVCINF", "NTFTSQRYX", {{"CTNKEY", "x1"}}).find("NTER009"), std::string::npos);
}

struct PagedQuery {
  // A label used only in failure messages.
  const char* name;
  const char* user;
  const char* code;
  const char* input;
  const char* output;
  Record condition;
};

// Pages through an answer as the client's channel does, checking the continuation flags of
// every page; returns the rows of all pages in the order received.
using Sender = std::function<Result(const std::string& code, const RecordSet& request)>;
Records PageThrough(const Sender& send, const PagedQuery& query, int* pages) {
  Records all;
  RecordSet request;
  request.Add(query.input, query.condition);
  *pages = 0;
  for (;;) {
    Result result = send(query.code, request);
    EXPECT_TRUE(result.ok) << result.text;
    // Stops on a refusal, because without the page's input section no next request can be built.
    if (!result.ok) break;
    RecordSet page = Parsed(result.text);
    ++*pages;
    for (const Record& row : page.Section(query.output)) all.push_back(row);
    const Records& flag = page.Section("CLTDALCOD");
    bool more = !flag.empty() && FieldOf(flag[0], "DALCOD") == "Y";
    if (!more) {
      // A continued answer ends with DALCOD=N; a single page carries no flag at all.
      if (*pages == 1)
        EXPECT_TRUE(flag.empty());
      else
        EXPECT_TRUE(!flag.empty() && FieldOf(flag[0], "DALCOD") == "N");
      break;
    }
    // Each continued page must echo its input section carrying a CTNKEY, and that section alone
    // forms the next request.
    EXPECT_FALSE(FieldOf(page.Section(query.input).at(0), "CTNKEY").empty());
    request = RecordSet();
    for (const Record& record : page.Section(query.input)) request.Add(query.input, record);
    // A bound that stops the loop if the engine keeps answering Y.
    if (*pages > 200) {
      ADD_FAILURE() << "paging does not end";
      break;
    }
  }
  return all;
}

TEST_F(Engine_, PagingReturnsEveryRowOnceInTheOrderOfOneLongAnswer) {
  // Builds a sender bound to a new session of the given user. It is called for each query after
  // every Open, so no session spans a reopen.
  auto as = [this](const std::string& user) {
    std::string session = Login(user);
    return Sender([this, session](const std::string& code, const RecordSet& request) {
      return this->Send(session, code, request);
    });
  };
  const std::vector<PagedQuery> queries = {
      {"invoices of one account", "viewer", "NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"SELNBR", "E0755001"}}},
      {"invoices of every account", "viewer", "NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {}},
      {"invoices in dollars", "viewer", "NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"IVCCCY", "USD"}}},
      {"invoices in dollars by number", "viewer", "NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", {{"IVCCCY", "32"}}},
      {"receipts", "viewer", "NTRCVINF", "NTFTSQRYX", "NTRCVINFZ", {}},
      {"business newest first", "operator", "NTFCTQRY", "NTFCTQRYY", "NTFCTQRYZ", {}},
      {"invoices of a limit", "operator", "NTIVCLST", "NTIVCLSTX", "NTIVCLSTZ", {{"CONNUM", "EF2026000001"}}},
      {"financeable invoices of a limit",
       "operator",
       "NTIVCLST",
       "NTIVCLSTX",
       "NTIVCLSTZ",
       {{"CONNUM", "EF2026000001"}, {"ENTTYP", "2"}}},
  };
  // The whole answer in one page is the reference.
  Open(2000);
  // The reference rows of each query, taken from a single page of up to 2000 rows.
  std::vector<Records> expected;
  for (const PagedQuery& query : queries) {
    int pages = 0;
    expected.push_back(PageThrough(as(query.user), query, &pages));
    EXPECT_EQ(pages, 1) << query.name;
    // With at least 3 rows, page sizes 1 and 2 must split every answer.
    EXPECT_GE(expected.back().size(), 3u) << query.name << ": too few rows to page";
    std::set<std::string> distinct;
    for (const Record& row : expected.back()) distinct.insert(RecordSet::LineOf(row));
    // The rows must be distinct, or a row repeated across pages could go unnoticed.
    EXPECT_EQ(distinct.size(), expected.back().size()) << query.name;
  }
  for (int pageSize : {1, 2, 3, 7}) {
    Open(pageSize);
    for (size_t i = 0; i < queries.size(); ++i) {
      SCOPED_TRACE(std::string(queries[i].name) + ", page size " + std::to_string(pageSize));
      int pages = 0;
      Records rows = PageThrough(as(queries[i].user), queries[i], &pages);
      // The same rows in the same order as the single page, so paging neither drops, repeats nor
      // reorders them.
      EXPECT_EQ(rows, expected[i]);
      size_t n = expected[i].size();
      size_t size = static_cast<size_t>(pageSize);
      // The page count is ceil(n / size) with a minimum of one. For example, 19 rows at size 7
      // give (19 + 6) / 7 = 3 pages, and an empty answer still takes one page.
      EXPECT_EQ(static_cast<size_t>(pages), std::max<size_t>(1, (n + size - 1) / size));
    }
  }
}

TEST_F(Engine_, BadInputIsRefusedAndChangesNothing) {
  std::string session = Login("operator");
  // Sends the text as it stands, bypassing RecordSet, so malformed bodies reach the engine.
  auto raw = [&](const std::string& code, const std::string& text) { return bank_->Transact(session, code, text); };
  // Text that is no record set, and a set without the code's input section, both answer NTER001.
  EXPECT_EQ(raw("NTQRYFCT", "not a record set").text.substr(0, 7), "NTER001");
  EXPECT_EQ(raw("NTQRYFCT", "[OTHERX]\r\nA=1 ;\r\n").text.substr(0, 7), "NTER001");
  // An unknown transaction code answers NTER004.
  EXPECT_EQ(raw("NTNOSUCH", "[X]\r\n").text.substr(0, 7), "NTER004");
  // A lone byte \x81 and a 2000-character value both answer NTER003.
  EXPECT_EQ(raw("NTQRYFCT", "[NTQRYFCTX]\r\nBUYNAM=\x81 ;\r\n").text.substr(0, 7), "NTER003");
  EXPECT_EQ(raw("NTQRYFCT", "[NTQRYFCTX]\r\nBUYNAM=" + std::string(2000, 'A') + " ;\r\n").text.substr(0, 7), "NTER003");
  // A date in this form is refused with NTER009, the same code as a foreign CTNKEY.
  EXPECT_EQ(Refused(session, "NTIVCINF", "NTFTSQRYX", {{"STADAT", "2026-01-01"}}).substr(0, 7), "NTER009");
  // The business count before the refused submission; the count after it must match, showing
  // nothing was booked.
  size_t before = Ask(session, "NTFCTQRY", "NTFCTQRYY", {{"FCTTAG", "E"}}).Section("NTFCTQRYZ").size();
  EXPECT_EQ(
      Refused(session, "NTIVCTRS", "NTFNTAPPX", {{"BUSMOD", "EXP01"}, {"YURREF", "R1"}, {"CONNUM", "EF2026000001"}})
          .substr(0, 7),
      "NTER002");
  EXPECT_EQ(Ask(session, "NTFCTQRY", "NTFCTQRYY", {{"FCTTAG", "E"}}).Section("NTFCTQRYZ").size(), before);
}

TEST_F(Engine_, FaultsAnswerAsInjected) {
  std::string session = Login("operator");
  Record input{{"SELNBR", "E0755001"}};
  // Going by their use below, the two numbers act as a delay in milliseconds and a use count. A
  // count of 1 is used up after one exchange, and -1 keeps the fault until ClearFaults.
  bank_->InjectFault({"NTIVCINF", FaultKind::Error, "FSSC500 " + Gbk("主机忙"), 0, 1});
  EXPECT_EQ(Refused(session, "NTIVCINF", "NTFTSQRYX", input), "FSSC500 " + Gbk("主机忙"));
  Ask(session, "NTIVCINF", "NTFTSQRYX", input);  // used up after one exchange

  bank_->InjectFault({"NTIVCINF", FaultKind::Delay, "", 150, 1});
  auto start = std::chrono::steady_clock::now();
  Ask(session, "NTIVCINF", "NTFTSQRYX", input);
  // Only a lower bound, since the exchange itself adds time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));

  RecordSet request;
  request.Add("NTFTSQRYX", input);
  bank_->InjectFault({"NTIVCINF", FaultKind::Drop, "", 0, 1});
  // A dropped exchange is reported through the drop flag rather than through an answer.
  EXPECT_TRUE(Send(session, "NTIVCINF", request).drop);
  bank_->InjectFault({"NTIVCINF", FaultKind::Malformed, "", 0, 1});
  Result malformed = Send(session, "NTIVCINF", request);
  // A malformed answer still reports ok, but its text does not parse.
  EXPECT_TRUE(malformed.ok);
  EXPECT_FALSE(RecordSet().Parse(malformed.text));
  // A clean answer to the same request is the reference for Truncated, which must return exactly
  // its first half: a 100-byte answer becomes its first 50 bytes.
  std::string whole = Send(session, "NTIVCINF", request).text;
  bank_->InjectFault({"NTIVCINF", FaultKind::Truncated, "", 0, 1});
  EXPECT_EQ(Send(session, "NTIVCINF", request).text, whole.substr(0, whole.size() / 2));

  // "*" matches any code. After its one use the session stays expired, so the second request is
  // refused as well.
  bank_->InjectFault({"*", FaultKind::ExpireSession, "", 0, 1});
  EXPECT_NE(Refused(session, "NTIVCINF", "NTFTSQRYX", input).find("FSSC019"), std::string::npos);
  EXPECT_NE(Refused(session, "NTIVCINF", "NTFTSQRYX", input).find("FSSC019"), std::string::npos);

  // A fault on LOGIN replaces the whole login answer with its text.
  bank_->InjectFault({"LOGIN", FaultKind::Error, "FSSC002 locked", 0, -1});
  EXPECT_EQ(bank_->Login("operator", "demo").text, "FSSC002 locked");
  bank_->ClearFaults();
  EXPECT_TRUE(bank_->Login("operator", "demo").ok);
}

TEST_F(Engine_, JournalKeepsEveryExchangeAcrossReopen) {
  std::string session = Login("viewer");
  Ask(session, "NTQRYFCT", "NTQRYFCTX", {{"SELNBR", ""}});
  Refused(session, "NTIVCINF", "NTFTSQRYX", {{"STADAT", "bad"}});
  std::vector<JournalEntry> entries = bank_->Journal(0, 100);
  // Three entries: the login, the answered query and the refused query.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].code, "LOGIN");
  EXPECT_EQ(entries[1].code, "NTQRYFCT");
  EXPECT_EQ(entries[1].user, "viewer");
  EXPECT_TRUE(entries[1].ok);
  EXPECT_NE(entries[1].answer.find("[NTQRYFCTZ]"), std::string::npos);
  EXPECT_FALSE(entries[2].ok);
  // Journal returns the entries after the given id, so after the second entry only the third
  // remains.
  EXPECT_EQ(bank_->Journal(entries[1].id, 100).size(), 1u);
  // Closes the engine, so ReadJournal must work from the path alone.
  bank_.reset();
  EXPECT_EQ(Engine::ReadJournal(db_, 2).back().code, "NTIVCINF");
  std::string missing = (dir_ / "missing.db").string();
  EXPECT_THROW(Engine::ReadJournal(missing, 1), std::runtime_error);
  // Reading a missing store throws and must not create the file.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The comprehensive query filters by what the module's business list sends: type, states, return
// flags, request dates, reference, limit, submitter, side and business code.
TEST_F(Engine_, ComprehensiveQueryFiltersByWhatTheListSends) {
  std::string session = Login("operator");
  // FCTTAG defaults to E when the condition leaves it out.
  auto rows = [&](Record condition) {
    condition["FCTTAG"] = condition.count("FCTTAG") ? condition["FCTTAG"] : "E";
    return Ask(session, "NTFCTQRY", "NTFCTQRYY", condition).Section("NTFCTQRYZ");
  };
  // True only for a non-empty list in which every record has the value, so an empty answer fails
  // the check.
  auto all = [](const Records& records, const char* field, const std::string& value) {
    return !records.empty() &&
           std::all_of(records.begin(), records.end(), [&](const Record& r) { return FieldOf(r, field) == value; });
  };
  // The four three-letter state codes AUT, BNK, NTE and FIN, run together; RTNSTR takes one letter
  // per return flag.
  const std::string plainStates = "AUTBNKNTEFIN";
  size_t everything = rows({{"AUTSTR", plainStates}, {"RTNSTR", "SRFDCQ"}, {"BUSCOD", "N33010"}}).size();
  // Every state and return flag, plus the one business code, must select as much as no filter at
  // all.
  EXPECT_EQ(everything, rows({}).size());
  EXPECT_GE(everything, 12u);
  // The entry type alone (the list sends the code in ENTTYP; empty means every type).
  EXPECT_TRUE(all(rows({{"ENTTYP", "18"}}), "ENTTYP", "18"));
  EXPECT_EQ(rows({{"ENTTYP", ""}}).size(), everything);
  // States: only waiting; only cancelled; no box at all.
  EXPECT_TRUE(all(rows({{"AUTSTR", "AUT"}, {"RTNSTR", ""}}), "REQSTA", "AUT"));
  Records cancelled = rows({{"AUTSTR", "FIN"}, {"RTNSTR", "C"}});
  EXPECT_TRUE(all(cancelled, "RTNFLG", "C"));
  EXPECT_EQ(cancelled.size(), 1u);
  // Empty AUTSTR and RTNSTR select nothing, whereas an empty ENTTYP selects every type.
  EXPECT_TRUE(rows({{"AUTSTR", ""}, {"RTNSTR", ""}}).empty());
  EXPECT_EQ(rows({{"AUTSTR", "FIN"}, {"RTNSTR", "SR"}}).size(), 2u);  // the booked limit and the rejection
  // A state matches only as a whole code in its place: shifted by one letter, the states name
  // nothing ("XAU", "TBN", "KNT", "EFI", "N"), though every code still stands in the text.
  EXPECT_TRUE(rows({{"AUTSTR", "XAUTBN"}, {"RTNSTR", ""}}).empty());
  // XAUTBNKNTEFIN splits into XAU, TBN, KNT, EFI and N, so nothing matches.
  EXPECT_EQ(rows({{"AUTSTR", "XAUTBNKNTEFIN"}, {"RTNSTR", "SRFDCQ"}}).size(), 0u);
  const size_t waiting = rows({{"AUTSTR", "AUT"}, {"RTNSTR", ""}}).size();
  const size_t atBank = rows({{"AUTSTR", "BNK"}, {"RTNSTR", ""}}).size();
  // Both counts must be nonzero so that the sum below shows two codes combining.
  EXPECT_GT(waiting * atBank, 0u);
  // Two states in one AUTSTR give the union of the two single-state answers.
  EXPECT_EQ(rows({{"AUTSTR", "BNKAUT"}, {"RTNSTR", ""}}).size(), waiting + atBank);
  // Request dates, reference, limit, submitter, side, business code.
  std::string today = Today();
  // A range of today alone must hold every seeded business.
  EXPECT_EQ(rows({{"BEGDAT", today}, {"ENDDAT", today}}).size(), everything);
  EXPECT_TRUE(rows({{"ENDDAT", AddDays(today, -1)}}).empty());
  // A full reference picks out exactly one business.
  Records one = rows({{"YURREF", "SEED" + today + "103"}});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(FieldOf(one[0], "ENTTYP"), "1");
  EXPECT_TRUE(all(rows({{"CONNUM", "EF2026000002"}}), "CONNUM", "EF2026000002"));
  EXPECT_TRUE(all(rows({{"OPRLGN", "both"}}), "OPRLGN", "both"));
  EXPECT_TRUE(all(rows({{"FCTTAG", "I"}}), "ENTTYP", "32"));
  EXPECT_TRUE(rows({{"BUSCOD", "N99999"}}).empty());
}

// What an approver decides by travels with each business of the lists: type, amount and
// currency, date, the submitter by name, and whether the asking user submitted it.
TEST_F(Engine_, BusinessListsNameTheSubmitterAndTellTheAskersOwn) {
  // "both" submitted some of the pending business and other users submitted the rest, so both
  // OPRSLF values must occur.
  std::string session = Login("both");
  Records pending = Ask(session, "NTWAUFQY", "NTFCTQRYY", {{"FCTTAG", "E"}}).Section("NTFCTQRYZ");
  ASSERT_FALSE(pending.empty());
  bool own = false;
  bool others = false;
  for (const Record& row : pending) {
    for (const char* field : {"ENTTYP", "TRSAMT", "CCYNBR", "TRSDAT", "OPRLGN", "OPRNAM", "OPRSLF"}) {
      EXPECT_FALSE(FieldOf(row, field).empty()) << field;
    }
    bool mine = FieldOf(row, "OPRLGN") == "both";
    // OPRSLF is Y exactly when the row's submitter is the asking user.
    EXPECT_EQ(FieldOf(row, "OPRSLF"), mine ? "Y" : "N");
    own = own || mine;
    others = others || !mine;
    if (FieldOf(row, "OPRLGN") == "operator") {
      EXPECT_EQ(FieldOf(row, "OPRNAM"), Gbk("王经办 WANG (operator)"));
    }
  }
  EXPECT_TRUE(own);
  EXPECT_TRUE(others);
}

// The demo seed's dates follow the day it was seeded: every detail query, on the first account
// of its own side, shows rows in the default range of the last 30 days; the viewer has the
// records the client's menu needs for its queries, and rights in none of them.
TEST_F(Engine_, SeedShowsRowsInEveryDefaultRangeAndTheViewerSeesQueries) {
  std::string session = Login("viewer");
  Records accounts =
      Ask(session, "NTFCTCTL", "NTBUSMODY", {{"BUSCOD", "N33010"}, {"BUSMOD", "******"}}).Section("NTOPRFCTZ");
  // Returns the FCTVAL of the side's first account, or empty when the side has none.
  auto firstOf = [&](const char* side) {
    for (const Record& account : accounts) {
      if (FieldOf(account, "FCTTAG") == side) return FieldOf(account, "FCTVAL");
    }
    return std::string();
  };
  ASSERT_EQ(firstOf("E"), "E0755001");
  ASSERT_EQ(firstOf("I"), "I0755001");
  std::string today = Today();
  // The default range: the last 30 days, ending today.
  std::string from = AddDays(today, -30);
  struct Query {
    const char* code;
    const char* input;
    const char* output;
    const char* accountField;
    const char* side;
  };
  const Query queries[] = {
      {"NTIVCINF", "NTFTSQRYX", "NTIVCIFSZ", "SELNBR", "E"}, {"NTRCVINF", "NTFTSQRYX", "NTRCVINFZ", "SELNBR", "E"},
      {"NTOUPDST", "NTFTSQRYX", "NTOUPDSTZ", "SELNBR", "E"}, {"NTOUPAGU", "NTFTSQRYX", "NTOUPAGUZ", "SELNBR", "E"},
      {"NTFNCINF", "NTFTSQRYX", "NTFNCINFZ", "SELNBR", "E"}, {"NTIVCIFB", "NTFTBQRYX", "NTIVCIFBZ", "BUYNBR", "I"},
      {"NTPAYINF", "NTFTBQRYX", "NTPAYINFZ", "BUYNBR", "I"}, {"NTIMPDST", "NTFTBQRYX", "NTIMPDSTZ", "BUYNBR", "I"},
      {"NTIMPAGU", "NTFTBQRYX", "NTIMPAGUZ", "BUYNBR", "I"},
  };
  for (const Query& q : queries) {
    Records found =
        Ask(session, q.code, q.input, {{q.accountField, firstOf(q.side)}, {"STADAT", from}, {"ENDDAT", today}})
            .Section(q.output);
    EXPECT_FALSE(found.empty()) << q.code;
  }
  RecordSet login = Parsed(bank_->Login("viewer", "demo").text);
  const Records& rights = login.Section("VPAUTY");
  // Three records, each granting neither submission nor approval.
  ASSERT_EQ(rights.size(), 3u);
  for (const Record& right : rights) {
    EXPECT_EQ(FieldOf(right, "BUSCOD"), "N33010");
    EXPECT_EQ(FieldOf(right, "OPRSTP"), "BUSAUT");
    EXPECT_EQ(FieldOf(right, "BUSOPR"), "N");
    EXPECT_EQ(FieldOf(right, "BUSAUT"), "N");
  }
  // Without an approval right, the viewer's pending list is empty.
  EXPECT_TRUE(Ask(session, "NTWAUFQY", "NTFCTQRYY", {{"FCTTAG", "E"}}).Section("NTFCTQRYZ").empty());
  // A waiting business of another user, which the viewer then tries to approve.
  std::string pending = FieldOf(
      Ask(session, "NTFCTQRY", "NTFCTQRYY", {{"AUTSTR", "AUT"}, {"FCTTAG", "E"}}).Section("NTFCTQRYZ").at(0), "REQNBR");
  // The refusal arrives as ERRTXT inside an answered exchange, because Ask expects ok.
  EXPECT_EQ(
      FieldOf(Ask(session, "NTFCTGRT", "NTGRTREQX", {{"REQNBR", pending}, {"GRTFLG", "Y"}}).Section("NTRTNFCTZ").at(0),
              "ERRTXT")
          .substr(0, 7),
      "NTER005");
}

}  // namespace
}  // namespace bankhost::test
