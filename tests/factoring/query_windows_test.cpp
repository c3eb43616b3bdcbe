// The detail-query windows end to end: the client hosts the real module against a fresh
// sandbox bank; each window opens from its command, loads its accounts, queries and shows the
// bank's rows in the right columns. Refusals are checked in the bank's journal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "bankhost/engine.h"
#include "clientapp.h"
#include "clienttestenv.h"
#include "commonrecords.h"
#include "formats/tiniplus.h"
#include "nvcomponents/tnvcomboboxex.h"
#include "nvcomponents/tnvdatetimepicker.h"
#include "nvcomponents/tnvlabel.h"
#include "nvcomponents/tnvlistview.h"
#include "workarea.h"

namespace {

using clienttest::LibDir;

// Each test gets a newly started client that has logged in as the operator and hosts
// libkestrine.so against the suite's embedded bank file.
class QueryWindows : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any client starts. The directory path is held in a
  // static pointer that is never freed, so it outlives every test. XDG_DATA_HOME points into that
  // directory, and NVCOMMON_TEST_MODE is switched on, with overwrite set.
  static void SetUpTestSuite() {
    dir_ = new std::string(clienttest::MakeTempDir());
    setenv("XDG_DATA_HOME", dir_->c_str(), 1);
    setenv("NVCOMMON_TEST_MODE", "1", 1);
  }

  // Each step needs the previous one: the module library must exist, the client must start, and
  // only then can it log in. A failed ASSERT ends SetUp early, so the test body does not run and
  // common_ is left unbound.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(LibDir() + "/libkestrine.so"));
    ClientOptions options;
    options.module = LibDir() + "/libkestrine.so";
    options.bank = "embedded:" + BankFile();
    // The bank is named "embedded:" followed by the file path. The installation is resolved from
    // the build tree's bin directory.
    app_ = std::make_unique<ClientApp>(options, ResolveInstallation(std::string(KX_BINARY_DIR) + "/bin"));
    ASSERT_TRUE(app_->Start()) << app_->StartError().toStdString();
    QString error;
    ASSERT_TRUE(app_->Login("operator", "demo", error)) << error.toStdString();
    common_.Bind();
  }

  // Destroys the client, so the next test's SetUp starts a new one.
  void TearDown() override { app_.reset(); }

  // The same file is used by every test in the suite, so its journal keeps entries from earlier
  // tests. For that reason, journal checks compare counts taken before and after a click rather
  // than absolute sizes.
  static std::string BankFile() { return *dir_ + "/bank.db"; }

  // Opens a command and waits until its window has run its deferred initialisation.
  QWidget* Open(int command, const char* className) {
    // The command number goes to the first module as a string, with an empty argument.
    app_->CallModule(app_->FirstModule(), std::to_string(command), "");
    QWidget* window = nullptr;
    // If several widgets share the objectName, the last one found wins. If none match, nullptr is
    // returned without waiting, and callers assert on that.
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == className) window = w;
    if (window != nullptr) {
      // Waits up to 10 s for the window to set nvInitialised. A timeout is a non-fatal failure,
      // and the window is still returned.
      EXPECT_TRUE(QTest::qWaitFor([&] { return window->property("nvInitialised").toBool(); }, 10000));
    }
    return window;
  }

  // Reads up to 100000 entries and keeps those with a matching code, in the order ReadJournal
  // gives them. The first test treats back() as the request just made.
  static std::vector<bankhost::JournalEntry> JournalOf(const std::string& code) {
    std::vector<bankhost::JournalEntry> found;
    for (auto& entry : bankhost::Engine::ReadJournal(BankFile(), 100000))
      if (entry.code == code) found.push_back(entry);
    return found;
  }

  // A missing button fails fatally inside this helper, but ASSERT only returns from the helper, so
  // the calling test carries on. processEvents flushes whatever the click queued.
  static void Click(QWidget* window, const char* name) {
    auto* button = window->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
    QCoreApplication::processEvents();
  }

  static std::string* dir_;
  std::unique_ptr<ClientApp> app_;
  CommonRecords common_;
};

std::string* QueryWindows::dir_ = nullptr;

// code is the transaction the journal records. answerSection is the section whose entries are the
// returned rows. fields is the semicolon-separated list passed to TNVListView::Get.
struct WindowCase {
  int command;
  const char* className;
  const char* code;
  const char* answerSection;
  const char* listName;
  const char* fields;
};

// Ten windows. Commands 15 to 23 use lvResult, while command 10 uses lvLimit.
const WindowCase kWindows[] = {
    {15, "TReceivableAccountQueryFrm", "NTIVCINF", "NTIVCIFSZ", "lvResult",
     "CONNUM; TRXNBR; BUYNAM; IVCNBR; IVCCCY; C_IVCAMT; IVCDAT; TRADAT; DUEDAT; C_LEDAMT"},
    {16, "TReceiveDetailQueryFrm", "NTRCVINF", "NTRCVINFZ", "lvResult",
     "CONNUM; TRXNBR; BUYNAM; IVCNBR; IVCCCY; C_PAYAMT; IVCDAT; RCVDAT; DUEDAT; C_LEDAMT; EXTCOL"},
    {17, "TDiscountQueryFrm", "NTOUPDST", "NTOUPDSTZ", "lvResult",
     "CONNUM; TRXNBR; BUYNAM; IVCNBR; IVCCCY; C_OUPAMT; IVCDAT; OUPDAT; DUEDAT; C_LEDAMT"},
    {18, "TDisputeQueryFrm", "NTOUPAGU", "NTOUPAGUZ", "lvResult",
     "CONNUM; TRXNBR; BUYNAM; IVCNBR; IVCCCY; C_REASON; IVCDAT; AGUDAT; DUEDAT; C_LEDAMT"},
    {19, "TFinancingInfoQueryFrm", "NTFNCINF", "NTFNCINFZ", "lvResult",
     "CONNUM; TRXNBR; BUYNAM; LOATXF; LOADAT; C_LOAAMT; DUEDAT; IVCCCY; C_LOLAMT; C_WFLAMT; C_YFLAMT"},
    {20, "TQryReceivableDetailFrm", "NTIVCIFB", "NTIVCIFBZ", "lvResult",
     "CONNUM; TRXNBR; SELNAM; IVCNBR; IVCCCY; C_IVCAMT; C_LEDAMT; IVCDAT; TRADAT; DUEDAT"},
    {21, "TQryPaidUpDetailFrm", "NTPAYINF", "NTPAYINFZ", "lvResult",
     "CONNUM; TRXNBR; SELNAM; IVCNBR; IVCCCY; IVCDAT; DUEDAT; TRADAT; C_PAYAMT; C_LEDAMT; EXTCOL"},
    {22, "TQryImportDiscountFrm", "NTIMPDST", "NTIMPDSTZ", "lvResult",
     "CONNUM; TRXNBR; SELNAM; IVCNBR; IVCCCY; C_LEDAMT; IVCDAT; DUEDAT; C_OUPAMT; OUPDAT"},
    {23, "TQryImportDisputeFrm", "NTIMPAGU", "NTIMPAGUZ", "lvResult",
     "CONNUM; TRXNBR; SELNAM; IVCNBR; IVCCCY; C_LEDAMT; IVCDAT; DUEDAT; C_REASON; AGUDAT"},
    {10, "TQueryAssociatedLimitFrm", "NTQRYFCT", "NTQRYFCTZ", "lvLimit",
     "CONNUM; BUSDSC; SELNAM; BUYNAM; IMPNAM; CLBCCY; STADAT; ENDDAT; C_CLBAMT; C_OTCAMT; C_EXTCOL"},
};

// Widens the date range to the longest the windows accept, so the seeded business is found.
void WidenDates(QWidget* window) {
  // A window that lacks either picker is left unchanged. For example, end becomes today+30 and
  // begin becomes today-69, a 99-day span, which the refusal test shows is the longest accepted.
  auto* begin = window->findChild<TNVDateTimePicker*>("dtSTADAT");
  auto* end = window->findChild<TNVDateTimePicker*>("dtENDDAT");
  if (begin == nullptr || end == nullptr) return;
  end->setDate(QDate::currentDate().addDays(30));
  begin->setDate(end->date().addDays(-99));
}

TEST_F(QueryWindows, EachWindowListsTheBanksRowsInItsColumns) {
  for (const WindowCase& c : kWindows) {
    SCOPED_TRACE(c.className);
    QWidget* window = Open(c.command, c.className);
    ASSERT_NE(window, nullptr);
    auto* accounts = window->findChild<TNVComboBoxEx*>("cbxFCTVAL");
    ASSERT_NE(accounts, nullptr);
    EXPECT_GT(accounts->count(), 0) << "no factoring accounts loaded";
    WidenDates(window);
    auto* list = window->findChild<TNVListView*>(c.listName);
    ASSERT_NE(list, nullptr);
    // The demo customer's accounts are export and import accounts; the first one with business
    // of this kind shows it.
    int bankCount = 0;
    NVProperty bankFirst;
    for (int account = 0; account < accounts->count() && bankCount == 0; ++account) {
      accounts->setCurrentIndex(account);
      size_t before = JournalOf(c.code).size();
      Click(window, "btnQry");
      auto journal = JournalOf(c.code);
      // Exactly one new NTxxx entry must appear per click, and that entry is taken as this query's
      // answer.
      ASSERT_EQ(journal.size(), before + 1) << "one request per query";
      TIniPlus answer;
      answer.LoadStream(journal.back().answer);
      // The section size is the number of rows the bank returned. The list must show exactly that
      // many, including zero.
      bankCount = answer.GetSectionSize(c.answerSection);
      // bankFirst is filled only when the bank returned at least one row.
      if (bankCount > 0) answer.GetProperty(bankFirst, c.answerSection, 0);
      ASSERT_EQ(list->Count(), bankCount);
    }
    ASSERT_GT(list->Count(), 0) << "the demo bank has rows for " << c.code;
    NVProperty first;
    ASSERT_TRUE(list->Get(first, c.fields, 0));
    // The list's first row must be the bank's first, so the list keeps the bank's order.
    EXPECT_EQ(FieldOf(first, "CONNUM"), FieldOf(bankFirst, "CONNUM"));
    auto cell = list->model()->index(0, 0).data().toString();
    EXPECT_FALSE(cell.isEmpty());
    // The window is closed and scheduled for deletion before the next case opens its own window.
    window->close();
    window->deleteLater();
    QCoreApplication::processEvents();
  }
}

TEST_F(QueryWindows, DateRangeRefusalsComeBeforeAnyRequest) {
  QWidget* window = Open(15, "TReceivableAccountQueryFrm");
  ASSERT_NE(window, nullptr);
  auto* begin = window->findChild<TNVDateTimePicker*>("dtSTADAT");
  auto* end = window->findChild<TNVDateTimePicker*>("dtENDDAT");
  struct Case {
    int days;
    bool refused;
    const char* code;
  };
  // days is end minus begin. 100 is refused with NVAC025, -1 (end before begin) is refused with
  // NVAC022, and 99 and 0 are accepted. Because begin is 120 days ago, every end date stays in the
  // past.
  const Case cases[] = {{100, true, "NVAC025"}, {-1, true, "NVAC022"}, {99, false, ""}, {0, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    begin->setDate(QDate::currentDate().addDays(-120));
    end->setDate(begin->date().addDays(c.days));
    // Clears the recorded messages, so a count of 1 means exactly this click's message.
    common_.reset();
    size_t before = JournalOf("NTIVCINF").size();
    Click(window, "btnQry");
    // A refused click sends no NTIVCINF request, while an accepted one sends exactly one.
    EXPECT_EQ(JournalOf("NTIVCINF").size(), before + (c.refused ? 0 : 1));
    if (c.refused) {
      ASSERT_EQ(common_.count(), 1);
      EXPECT_NE(common_.LastText().find(c.code), std::string::npos) << common_.LastText();
    }
  }
}

TEST_F(QueryWindows, ReceivablesCountAndTotal) {
  auto* window = qobject_cast<QWidget*>(Open(15, "TReceivableAccountQueryFrm"));
  ASSERT_NE(window, nullptr);
  WidenDates(window);
  Click(window, "btnQry");
  auto* list = window->findChild<TNVListView*>("lvResult");
  auto* num = window->findChild<TNVLabel*>("Num");
  auto* sum = window->findChild<TNVLabel*>("Sum");
  ASSERT_TRUE(list && num && sum);
  ASSERT_GT(list->Count(), 0);
  EXPECT_TRUE(num->text().contains(QString::number(list->Count()))) << num->text().toStdString();
  // Column 5 of this window is C_IVCAMT.
  EXPECT_TRUE(list->model()->index(0, 5).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight)
      << "amounts are right-aligned";
  // One total per currency of the list ("all" currencies chosen), each added as cents.
  std::map<std::string, long long> cents;
  NVPropertyVector rows;
  list->Get(rows, "IVCCCY; C_IVCAMT", false);
  for (const auto& row : rows) {
    // Example: "12,345.67" becomes 1234567 cents. A JPY "5,000" becomes "5000.00" and then 500000
    // cents. Any amount without exactly two decimals fails the next check.
    QString amount = QString::fromLatin1(FieldOf(row, "C_IVCAMT").c_str()).remove(',');
    if (!amount.contains('.')) amount += ".00";  // yen amounts show no decimals
    ASSERT_EQ(amount.indexOf('.'), amount.size() - 3) << amount.toStdString();
    cents[FieldOf(row, "IVCCCY")] += amount.remove('.').toLongLong();
  }
  ASSERT_GT(cents.size(), 1u) << "the seed lists receivables in several currencies";
  for (const auto& [currency, total] : cents) {
    // Example: USD 1234567 cents must appear as "USD 12,345.67", while JPY 500000 must appear as
    // "JPY 5,000" with no decimals. rightJustified turns 5 cents into "05".
    QString expected = QString::fromStdString(currency) + " " + QLocale(QLocale::English).toString(total / 100);
    if (currency != "JPY") expected += "." + QString::number(total % 100).rightJustified(2, '0');
    EXPECT_TRUE(sum->text().contains(expected)) << sum->text().toStdString() << " lacks " << expected.toStdString();
  }

  // A query that finds nothing shows a count and a total of 0.
  auto* begin = window->findChild<TNVDateTimePicker*>("dtSTADAT");
  auto* end = window->findChild<TNVDateTimePicker*>("dtENDDAT");
  // A two-day range in 2001 is expected to hold no business.
  begin->setDate(QDate(2001, 1, 1));
  end->setDate(QDate(2001, 1, 2));
  Click(window, "btnQry");
  EXPECT_EQ(list->Count(), 0);
  EXPECT_TRUE(num->text().contains("0"));
  EXPECT_TRUE(sum->text().endsWith(" 0.00")) << sum->text().toStdString();
}

// Same fields as the command 10 entry in kWindows.
const char* const kLimitFields =
    "CONNUM; BUSDSC; SELNAM; BUYNAM; IMPNAM; CLBCCY; STADAT; ENDDAT; C_CLBAMT; C_OTCAMT; C_EXTCOL";

TEST_F(QueryWindows, AssociatedLimitWithoutApprovedAmountShowsBlankCells) {
  QWidget* window = Open(10, "TQueryAssociatedLimitFrm");
  ASSERT_NE(window, nullptr);
  auto* accounts = window->findChild<TNVComboBoxEx*>("cbxFCTVAL");
  auto* list = window->findChild<TNVListView*>("lvLimit");
  bool sawUnset = false;
  // Tries accounts until one returns a row whose CLBAMT is -1.
  for (int i = 0; i < accounts->count() && !sawUnset; ++i) {
    accounts->setCurrentIndex(i);
    Click(window, "btnQry");
    NVPropertyVector rows;
    list->Get(rows, kLimitFields, false);
    for (const auto& row : rows) {
      // Rows whose CLBAMT is anything other than "-1" or "-1.00" are skipped. For rows marked -1,
      // both displayed amount columns must be empty.
      if (FieldOf(row, "CLBAMT") != "-1" && FieldOf(row, "CLBAMT") != "-1.00") continue;
      sawUnset = true;
      EXPECT_EQ(FieldOf(row, "C_CLBAMT"), "");
      EXPECT_EQ(FieldOf(row, "C_OTCAMT"), "");
    }
  }
  EXPECT_TRUE(sawUnset) << "the demo bank has a limit with CLBAMT -1";
}

TEST_F(QueryWindows, FailedTransactionLeavesTheListEmptyAndShowsTheHostsText) {
  QWidget* window = Open(16, "TReceiveDetailQueryFrm");
  ASSERT_NE(window, nullptr);
  WidenDates(window);
  Click(window, "btnQry");
  auto* list = window->findChild<TNVListView*>("lvResult");
  ASSERT_GT(list->Count(), 0);
  // The session ends behind the module's back: the next exchange fails at the bank link.
  void* link = dlopen((LibDir() + "/libnvbanklink.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(link, nullptr);
  // The test expects a return of 1, and err is zeroed so the failure message prints an empty
  // string when nothing was written.
  auto logout = reinterpret_cast<int (*)(char*, int)>(dlsym(link, "nvbank_logout"));
  char err[256] = {};
  ASSERT_EQ(logout(err, sizeof err), 1) << err;
  common_.reset();
  Click(window, "btnQry");
  // The failed query empties the list and shows exactly one non-empty message.
  EXPECT_EQ(list->Count(), 0);
  ASSERT_EQ(common_.count(), 1);
  EXPECT_FALSE(common_.LastText().empty());
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any widget is created, and it lives until RUN_ALL_TESTS returns.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
