// The decision windows end to end, as a script drives them: nelvar-client started offscreen on
// the real module against a fresh embedded sandbox bank per test; what reached the bank is read
// from its journal.
#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>

#include "bankhost/engine.h"
#include "formats/tiniplus.h"
#include "scriptedclient.h"

namespace {

using scripted::ClientRun;
using scripted::Gbk;

// Collects each row's REQNBR in row order, so two lists compare as ordered sequences of numbers.
// An empty input gives an empty vector.
std::vector<std::string> Reqnbrs(const NVPropertyVector& rows) {
  std::vector<std::string> found;
  for (const auto& row : rows) found.push_back(FieldOf(row, "REQNBR"));
  return found;
}

// Fixture that adds readers for the journal and for the client's tab-separated --print-list output
// on top of the scripted-client base.
class ScriptedLists : public scripted::ScriptedClientTest {
 protected:
  // The list queries the window sent (the client's pending-approval panel sends the same code
  // at log-in, without dates).
  std::vector<bankhost::JournalEntry> WindowLists(const std::string& code) const {
    // Entries keep journal order. Index 0 is therefore the window's first listing and index 1 the
    // listing it repeats after a decision.
    std::vector<bankhost::JournalEntry> found;
    for (auto& entry : Journal(code))
      if (entry.request.find("BEGDAT=") != std::string::npos) found.push_back(entry);
    return found;
  }

  // The rows a --print-list printed under the caption line that starts with `firstCaption`, in
  // its `nth` such block; a block ends at the caption line of either list.
  static std::vector<QStringList> Listed(const ClientRun& run, const char* firstCaption, int nth = 0) {
    // Both captions are recognised on every line, so a caption of either list ends the current
    // block even when only one kind of block is wanted.
    const QStringList captions{QString::fromUtf8("流程实例号"), QString::fromUtf8("业务模式")};
    std::vector<QStringList> rows;
    // Only captions equal to firstCaption advance `block`, and the first match makes it 0. Example
    // with nth = 1: the first matching caption gives block 0 and leaves `inside` false; the second
    // gives block 1 and turns `inside` true.
    int block = -1;
    bool inside = false;
    for (const QString& line : run.out) {
      QStringList cells = line.split('\t');
      // Lines with fewer than two cells, such as message or "opened ..." lines, are neither
      // captions nor rows, and they leave `inside` unchanged.
      if (cells.size() < 2) continue;
      if (captions.contains(cells[0])) {
        // Because && short-circuits, a caption of the other list sets `inside` false without
        // advancing `block`.
        inside = cells[0] == QString::fromUtf8(firstCaption) && ++block == nth;
        continue;
      }
      if (inside) rows.push_back(cells);
    }
    return rows;
  }

  // The business numbers of the `nth` business list a --print-list printed, in its order.
  static std::vector<std::string> ListedReqnbrs(const ClientRun& run, int nth) {
    // The result caption's column differs between list layouts. It is therefore looked up in the
    // nth business-list caption line instead of being fixed.
    QStringList captionLines;
    for (const QString& line : run.out)
      if (line.startsWith(QString::fromUtf8("业务模式\t"))) captionLines << line;
    // value(nth) gives an empty string when fewer caption lines were printed. The lookup below
    // then finds no column.
    const QStringList captions = captionLines.value(nth).split('\t');
    const qsizetype column = captions.indexOf(QString::fromUtf8("流程实例号"));
    std::vector<std::string> found;
    // With no such column, an empty list is returned. A comparison with a non-empty expectation
    // then fails instead of indexing out of range.
    if (column < 0) return found;
    for (const QStringList& row : Listed(run, "业务模式", nth)) found.push_back(row.value(column).toStdString());
    return found;
  }
};

// Approver opens command 8, queries, selects rows 0 to 2 with a description, decides, prints the
// result list, closes it, and prints the business list again.
TEST_F(ScriptedLists, AnApproverApprovesThreeBusinessesInOneRequestAndTheListIsRefreshed) {
  ClientRun run =
      RunClient("approver", {"--open", "8", "--click", "btnQry", "--set", "lvLimit=0,1,2", "--set",
                             QString::fromUtf8("edApproveDesc=同意"), "--click", QString::fromUtf8("通过"),
                             "--print-list", "lvAuthInfo", "--click", "btnExit", "--print-list", "lvLimit"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  auto lists = WindowLists("NTWAUFQY");
  ASSERT_EQ(lists.size(), 2u) << "listed, then listed again after the decision";
  NVPropertyVector pending = Section(lists[0].answer, "NTFCTQRYZ");
  // Four or more pending rows keep the refreshed list checked below non-trivial. For example, 4
  // pending rows leave 1 expected after three are approved.
  ASSERT_GE(pending.size(), 4u);

  auto decisions = Journal("NTFCTGRT");
  ASSERT_EQ(decisions.size(), 1u);
  NVPropertyVector sent = Section(decisions[0].request, "NTGRTREQX");
  // All three selections travel in a single NTFCTGRT request as three NTGRTREQX records, not as
  // three requests.
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Selected rows 0, 1 and 2 are the first three records of the bank's first answer, so record
    // order in the request follows list order.
    EXPECT_EQ(FieldOf(sent[i], "REQNBR"), FieldOf(pending[i], "REQNBR"));
    EXPECT_EQ(FieldOf(sent[i], "GRTFLG"), "Y");
    EXPECT_EQ(FieldOf(sent[i], "GRTDSP"), Gbk("同意"));
  }
  auto results = Listed(run, "流程实例号");
  ASSERT_EQ(results.size(), 3u) << run.out.join('\n').toStdString();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(results[i][0].toStdString(), FieldOf(pending[i], "REQNBR"));
    // Approved business is booked at once: finished, with the booking's outcome.
    EXPECT_TRUE(results[i][1].startsWith(QString::fromUtf8("完成("))) << results[i].join('|').toStdString();
  }
  // The step after the result window closes prints the list the window asked for again.
  NVPropertyVector refreshed = Section(lists[1].answer, "NTFCTQRYZ");
  // The approved business leaves the pending list, so the refreshed answer is exactly three rows
  // shorter.
  EXPECT_EQ(refreshed.size(), pending.size() - 3);
  // Only one business-list block is printed in this run, the one after btnExit. The result print
  // uses the other caption and is not counted.
  EXPECT_EQ(ListedReqnbrs(run, 0), Reqnbrs(refreshed)) << run.out.join('\n').toStdString();
}

// The user "both" may submit and approve, and here selects every pending row before approving.
TEST_F(ScriptedLists, ABusinessTheApproverSubmittedHimselfIsRefusedInTheResult) {
  ClientRun run = RunClient("both", {"--open", "8", "--click", "btnQry", "--set", "lvLimit=all", "--click",
                                     QString::fromUtf8("通过"), "--print-list", "lvAuthInfo"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  NVPropertyVector pending = Section(WindowLists("NTWAUFQY").at(0).answer, "NTFCTQRYZ");
  auto results = Listed(run, "流程实例号");
  // One result row per pending row, in the same order, so index i pairs a result with its
  // business.
  ASSERT_EQ(results.size(), pending.size());
  int refused = 0;
  for (size_t i = 0; i < pending.size(); ++i) {
    // A row is the user's own when its OPRLGN equals the log-in name this run used.
    bool own = FieldOf(pending[i], "OPRLGN") == "both";
    // The third result cell starts with NTER007 for own business and for no other row.
    EXPECT_EQ(results[i][2].startsWith("NTER007"), own) << results[i].join('|').toStdString();
    refused += own ? 1 : 0;
  }
  // The seeded bank holds exactly one business this user submitted.
  EXPECT_EQ(refused, 1);
}

TEST_F(ScriptedLists, AnOperatorCancelsABusiness) {
  ClientRun run = RunClient(
      "operator", {"--open", "9", "--click", "btnQry", "--set", "lvLimit=0", "--click", QString::fromUtf8("撤销"),
                   "--print-list", "lvAuthInfo", "--click", "btnExit", "--print-list", "lvLimit"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // at(0) throws if no dated listing was journalled, and gtest reports that as a failure of this
  // test.
  NVPropertyVector pending = Section(WindowLists("NTWCLFQY").at(0).answer, "NTFCTQRYZ");
  NVPropertyVector sent = Section(Journal("NTFCTGRT").at(0).request, "NTGRTREQX");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0], "REQNBR"), FieldOf(pending[0], "REQNBR"));
  // Cancelling sends GRTFLG C and leaves GRTDSP out entirely, whereas approval sent Y with a
  // description.
  EXPECT_EQ(FieldOf(sent[0], "GRTFLG"), "C");
  EXPECT_FALSE(sent[0].contains("GRTDSP"));
  auto results = Listed(run, "流程实例号");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0][1], QString::fromUtf8("完成(撤消)"));
  auto lists = WindowLists("NTWCLFQY");
  ASSERT_EQ(lists.size(), 2u) << "listed, then listed again after the decision";
  NVPropertyVector refreshed = Section(lists[1].answer, "NTFCTQRYZ");
  // The cancelled business leaves the list, so the refresh is one row shorter.
  EXPECT_EQ(refreshed.size(), pending.size() - 1);
  EXPECT_EQ(ListedReqnbrs(run, 0), Reqnbrs(refreshed)) << run.out.join('\n').toStdString();
}

}  // namespace

namespace {

TEST_F(ScriptedLists, TheAdvancedQueryListsOnlyBusinessOfTheChosenStates) {
  // Command 7 with the advanced-query dialog; the loop below clears six state boxes before OK.
  QStringList steps{"--open", "7", "--click", QString::fromUtf8("高级查询")};
  for (const char* box : {"chkToAut", "chkBankAccept", "chkAutFinish", "chkSuccess", "chkReject", "chkExceed"})
    steps << "--set" << QString("%1=0").arg(box);
  steps << "--click"
        << "btnOK"
        << "--print-list"
        << "lvLimit";
  ClientRun run = RunClient("operator", steps);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  auto queries = Journal("NTFCTQRY");
  ASSERT_EQ(queries.size(), 1u);
  NVPropertyVector sent = Section(queries[0].request, "NTFCTQRYY");
  ASSERT_EQ(sent.size(), 1u);
  // With those six boxes cleared, the query sends AUTSTR FIN, RTNSTR FC and the export tag E (the
  // import window sends I).
  EXPECT_EQ(FieldOf(sent[0], "AUTSTR"), "FIN");
  EXPECT_EQ(FieldOf(sent[0], "RTNSTR"), "FC");
  EXPECT_EQ(FieldOf(sent[0], "FCTTAG"), "E");
  NVPropertyVector rows = Section(queries[0].answer, "NTFCTQRYZ");
  // An empty answer would let the row checks pass vacuously, so it is asserted first.
  ASSERT_FALSE(rows.empty()) << "the demo bank has failed and cancelled business";
  for (const NVProperty& row : rows) {
    EXPECT_EQ(FieldOf(row, "REQSTA"), "FIN");
    // Each row's single-letter RTNFLG must be one of the letters RTNSTR carried, and REQSTA must
    // match AUTSTR.
    EXPECT_TRUE(FieldOf(row, "RTNFLG") == "F" || FieldOf(row, "RTNFLG") == "C") << FieldOf(row, "RTNFLG");
  }
  // The step after the dialog closes prints what the bank answered to the advanced query.
  EXPECT_EQ(ListedReqnbrs(run, 0), Reqnbrs(rows)) << run.out.join('\n').toStdString();
}

}  // namespace

namespace {

// The client's pending-approval panel opens a row through the key N33010Auth: command 8 with
// RSV30Z and REQNBR. Import business goes to the import approval, which lists and selects it.
TEST_F(ScriptedLists, AKeyedCallForImportBusinessOpensTheImportApprovalWithThatBusinessSelected) {
  // A first run lists command 13 only to obtain a real business number for the keyed call.
  ClientRun listed = RunClient("approver", {"--open", "13", "--click", "btnQry", "--print-list", "lvLimit"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  auto rows = Listed(listed, "业务模式");
  ASSERT_FALSE(rows.empty()) << "the demo bank has import business awaiting approval";
  // Cell 11 of the last printed row is taken as the business number. This index is fixed here, not
  // looked up by caption.
  QString reqnbr = rows.back().value(11);
  ClientRun run =
      RunClient("approver", {"--open", "8", "--param", "[data]\\r\\nRSV30Z=IMP ;REQNBR=" + reqnbr + " ;\\r\\n",
                             "--print-opened", "--click", QString::fromUtf8("通过"), "--print-list", "lvAuthInfo"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The first output line from --print-opened names the window class that the keyed call opened.
  EXPECT_TRUE(run.out.value(0).startsWith("opened TImportAuthFrm")) << run.out.join('\n').toStdString();
  NVPropertyVector sent = Section(Journal("NTFCTGRT").at(0).request, "NTGRTREQX");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(FieldOf(sent[0], "REQNBR"), reqnbr.toStdString());
  // Only the keyed business is decided, so the result list has one row.
  EXPECT_EQ(Listed(run, "流程实例号").size(), 1u);
}

}  // namespace

namespace {

// One list query: the request record of its first page, plus the records of every page it
// returned.
struct ListQuery {
  NVProperty sent;
  NVPropertyVector answered;  // every page's records
};

// The list queries of `code` in the journal, each with the records of all its pages (a
// continued page carries CTNKEY).
std::vector<ListQuery> Queries(const std::vector<bankhost::JournalEntry>& entries) {
  // An entry without CTNKEY starts a new query. An entry with CTNKEY appends to queries.back(), so
  // the first entry is expected to start a query.
  std::vector<ListQuery> queries;
  for (const auto& entry : entries) {
    TIniPlus request;
    request.LoadStream(entry.request);
    NVProperty sent;
    // Only record 0 of NTFCTQRYY is read as the query's conditions.
    request.GetProperty(sent, "NTFCTQRYY", 0);
    if (FieldOf(sent, "CTNKEY").empty()) queries.push_back({sent, {}});
    TIniPlus answer;
    answer.LoadStream(entry.answer);
    // Answer records are appended in journal order, so a continued page's rows follow the earlier
    // page's rows.
    for (int i = 0; i < answer.GetSectionSize("NTFCTQRYZ"); ++i) {
      NVProperty row;
      answer.GetProperty(row, "NTFCTQRYZ", i);
      queries.back().answered.push_back(row);
    }
  }
  return queries;
}

// A value of `field` that some but not all of the rows hold, so that filtering by it shows.
std::string Narrowing(const NVPropertyVector& rows, const char* field) {
  for (const auto& row : rows) {
    const std::string& value = FieldOf(row, field);
    if (value.empty()) continue;
    bool others =
        std::any_of(rows.begin(), rows.end(), [&](const NVProperty& r) { return FieldOf(r, field) != value; });
    if (others) return value;
  }
  return "";
}

// Each condition the comprehensive query window sends reaches the bank under the name it filters
// by, and the bank answers exactly the business of the unfiltered list that meets it.
TEST_F(ScriptedLists, EachConditionOfTheComprehensiveQueryNarrowsTheListAtTheBank) {
  // The unfiltered run only queries, which journals the list every condition is later compared
  // against.
  ClientRun unfiltered = RunClient("operator", {"--open", "7", "--click", "btnQry"});
  ASSERT_EQ(unfiltered.exitCode, 0) << unfiltered.err.toStdString();
  std::vector<ListQuery> first = Queries(Journal("NTFCTQRY"));
  ASSERT_EQ(first.size(), 1u);
  const NVPropertyVector& everything = first[0].answered;
  // The default query asks for every state and the N33010 business code.
  EXPECT_EQ(FieldOf(first[0].sent, "AUTSTR"), "AUTBNKNTEFIN");
  EXPECT_EQ(FieldOf(first[0].sent, "RTNSTR"), "SRFDCQ");
  EXPECT_EQ(FieldOf(first[0].sent, "BUSCOD"), "N33010");

  // yyyyMMdd strings order the same as their dates, so a string minimum gives the earliest date.
  // at(0) requires a non-empty list.
  QString earliest = QString::fromStdString(FieldOf(everything.at(0), "TRSDAT"));
  for (const auto& row : everything) earliest = std::min(earliest, QString::fromStdString(FieldOf(row, "TRSDAT")));
  // The day before the earliest transaction date, written in the date edit's format. A one-day
  // range on that day can match none of the listed business.
  QString before = QDate::fromString(earliest, "yyyyMMdd").addDays(-1).toString("yyyy-MM-dd");
  struct Condition {
    const char* control;
    const char* field;
    std::string value;
  };
  const Condition conditions[] = {{"edYURREF", "YURREF", Narrowing(everything, "YURREF")},
                                  {"edCONNUM", "CONNUM", Narrowing(everything, "CONNUM")},
                                  {"edUser", "OPRLGN", Narrowing(everything, "OPRLGN")},
                                  {"cbxENTTYP", "ENTTYP", Narrowing(everything, "ENTTYP")}};
  QStringList steps{"--open", "7"};
  for (const Condition& c : conditions) {
    // An empty value means every row agrees on the field, so filtering by it could not show.
    ASSERT_FALSE(c.value.empty()) << c.field << ": the demo bank's business differs in it";
    steps << "--set" << QString("%1=%2").arg(c.control, QString::fromStdString(c.value)) << "--click"
          << "btnQry"
          << "--print-list"
          << "lvLimit";
    // The type stays chosen for the date range below, which then lists nothing either way.
    if (std::string(c.field) != "ENTTYP") steps << "--set" << QString("%1=").arg(c.control);
  }
  steps << "--set"
        << "dtBegDate=" + before << "--set"
        << "dtEndDate=" + before << "--click"
        << "btnQry"
        << "--print-list"
        << "lvLimit";
  // This bank already journalled the unfiltered query, so only entries after this count belong to
  // the scripted run.
  size_t journalBefore = Journal("NTFCTQRY").size();
  ClientRun run = RunClient("operator", steps);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  auto entries = Journal("NTFCTQRY");
  std::vector<ListQuery> queries = Queries({entries.begin() + journalBefore, entries.end()});
  // One query per condition plus the final date-range query.
  ASSERT_EQ(queries.size(), std::size(conditions) + 1);
  for (size_t i = 0; i < std::size(conditions); ++i) {
    const Condition& c = conditions[i];
    EXPECT_EQ(FieldOf(queries[i].sent, c.field), c.value) << c.field;
    EXPECT_EQ(FieldOf(queries[i].sent, "FCTTAG"), "E");
    NVPropertyVector expected;
    for (const auto& row : everything)
      if (FieldOf(row, c.field) == c.value) expected.push_back(row);
    EXPECT_EQ(Reqnbrs(queries[i].answered), Reqnbrs(expected)) << c.field << "=" << c.value;
    // The nth printed business-list block belongs to the nth condition, since each query is
    // followed by one print.
    EXPECT_EQ(Listed(run, "业务模式", static_cast<int>(i)).size(), expected.size()) << c.field;
  }
  const ListQuery& dated = queries.back();
  // The sent BEGDAT is the date edit's value reformatted to yyyyMMdd.
  EXPECT_EQ(FieldOf(dated.sent, "BEGDAT"), QDate::fromString(before, "yyyy-MM-dd").toString("yyyyMMdd").toStdString());
  EXPECT_EQ(FieldOf(dated.sent, "ENDDAT"), FieldOf(dated.sent, "BEGDAT"));
  EXPECT_TRUE(dated.answered.empty());
  EXPECT_TRUE(Listed(run, "业务模式", static_cast<int>(std::size(conditions))).empty());
}

// The import side sends its own side, and an advanced query with no state chosen sends both state
// strings empty, which lists nothing rather than everything.
TEST_F(ScriptedLists, TheImportQueryListsImportBusinessAndNoChosenStateListsNothing) {
  // Command 12 queries and prints once, then opens the advanced query and clears all eight state
  // boxes.
  QStringList steps{"--open",       "12",      "--click", "btnQry",
                    "--print-list", "lvLimit", "--click", QString::fromUtf8("高级查询")};
  for (const char* box :
       {"chkToAut", "chkBankAccept", "chkAutFinish", "chkSuccess", "chkReject", "chkFail", "chkExceed", "chkCancel"})
    steps << "--set" << QString("%1=0").arg(box);
  steps << "--click"
        << "btnOK";
  ClientRun run = RunClient("approver", steps);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  std::vector<ListQuery> queries = Queries(Journal("NTFCTQRY"));
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(FieldOf(queries[0].sent, "FCTTAG"), "I");
  ASSERT_FALSE(queries[0].answered.empty()) << "the demo bank has import business";
  for (const auto& row : queries[0].answered) EXPECT_EQ(FieldOf(row, "FCTTAG"), "I") << FieldOf(row, "REQNBR");
  EXPECT_EQ(Listed(run, "业务模式", 0).size(), queries[0].answered.size());

  const NVProperty& none = queries[1].sent;
  // Presence is asserted separately, because the value checks below would not tell an empty field
  // from a missing one.
  ASSERT_TRUE(none.contains("AUTSTR") && none.contains("RTNSTR"));
  EXPECT_EQ(FieldOf(none, "AUTSTR"), "");
  EXPECT_EQ(FieldOf(none, "RTNSTR"), "");
  EXPECT_TRUE(queries[1].answered.empty());
}

}  // namespace

namespace {

// The rows a --print-list printed under the caption line whose first cell is `firstCaption`.
std::vector<QStringList> RowsUnder(const ClientRun& run, const char* firstCaption) {
  // Unlike Listed, a short line ends the block and each matching caption clears the rows gathered
  // so far, so only the last block printed under the caption is returned.
  std::vector<QStringList> rows;
  bool inside = false;
  for (const QString& line : run.out) {
    QStringList cells = line.split('\t');
    if (cells.size() < 2) {
      inside = false;
      continue;
    }
    if (cells[0] == QString::fromUtf8(firstCaption)) {
      inside = true;
      rows.clear();
      continue;
    }
    if (inside) rows.push_back(cells);
  }
  return rows;
}

// The number the bank gave the business of the one accepted submission of `code`.
std::string Booked(const std::vector<bankhost::JournalEntry>& submissions) {
  // Returns "" unless exactly one submission was journalled, it succeeded, and its answer holds an
  // NTRTNFCTZ record.
  if (submissions.size() != 1 || !submissions[0].ok) return "";
  TIniPlus answer;
  answer.LoadStream(submissions[0].answer);
  NVProperty result;
  if (answer.GetSectionSize("NTRTNFCTZ") == 0) return "";
  answer.GetProperty(result, "NTRTNFCTZ", 0);
  return FieldOf(result, "REQNBR");
}

TEST_F(ScriptedLists, AnApprovedLimitChangeShowsItsNewAmountInTheAssociatedLimitQuery) {
  // Operator opens command 2, picks a business for EXP01, enters a new amount and term, confirms,
  // and prints the messages shown.
  ClientRun change =
      RunClient("operator", {"--open", "2", "--set", "cbxBUSMOD=EXP01", "--click", "btnQry", "--set",
                             "lvBusiness=EF2026000001", "--click", "btnSelect", "--set", "edAPPCCL=650,000.00", "--set",
                             "edTENNOR=120", "--click", "OkBtn", "--print-messages"});
  ASSERT_EQ(change.exitCode, 0) << change.err.toStdString();
  EXPECT_TRUE(change.out.join('\n').contains(QString::fromUtf8("交易提交成功"))) << change.out.join('\n').toStdString();
  auto sent = Journal("NTCHGFCT");
  const std::string reqnbr = Booked(sent);
  ASSERT_FALSE(reqnbr.empty()) << (sent.empty() ? std::string("nothing sent") : sent[0].answer);
  NVProperty before = Section(sent[0].request, "NTBFRFCTX").at(0);
  // The before record carries the old values, and the entered "650,000.00" is sent without
  // separators as "650000.00".
  EXPECT_EQ(FieldOf(before, "APPCCB"), "500000.00");
  EXPECT_EQ(FieldOf(before, "PAYFAB"), "1");
  EXPECT_EQ(FieldOf(Section(sent[0].request, "NTCHGFCTX").at(0), "APPCCL"), "650000.00");

  ClientRun approve = RunClient(
      "approver", {"--open", "8", "--param", QString::fromStdString("[data]\\r\\nREQNBR=" + reqnbr + " ;\\r\\n"),
                   "--click", QString::fromUtf8("通过"), "--print-list", "lvAuthInfo"});
  ASSERT_EQ(approve.exitCode, 0) << approve.err.toStdString();
  auto results = Listed(approve, "流程实例号");
  ASSERT_EQ(results.size(), 1u) << approve.out.join('\n').toStdString();
  EXPECT_EQ(results[0][0].toStdString(), reqnbr);

  ClientRun limits = RunClient("operator", {"--open", "10", "--click", "btnQry", "--print-list", "lvLimit"});
  ASSERT_EQ(limits.exitCode, 0) << limits.err.toStdString();
  bool found = false;
  // In the limit query's rows, cell 0 is the business number and cell 8 the amount, shown with
  // thousands separators.
  for (const QStringList& row : RowsUnder(limits, "保理业务编号")) {
    if (row.value(0) != "EF2026000001") continue;
    found = true;
    EXPECT_EQ(row.value(8), "650,000.00") << row.join('|').toStdString();
  }
  EXPECT_TRUE(found) << limits.out.join('\n').toStdString();
}

}  // namespace
