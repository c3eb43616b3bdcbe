// The pages of the windows over the services' test double. The notice window: each notice type
// asks the bank by its number and shows its page; bank values stay text; the buttons print,
// preview and write a PDF through the real print library (test mode: nothing is shown). The
// business lists: the detail and flow pages of the one selected line.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <memory>

#include "factoring/common/services/noticepreparation.h"
#include "factoring/common/windows/tbaseequeryfrm.h"
#include "factoring/common/windows/tbaseiqueryfrm.h"
#include "factoring/query/detail/tviewnoticefrm.h"
#include "fakebank.h"
#include "libraryprinter.h"
#include "nvcomponents/tnvbrowser.h"
#include "nvcomponents/tnvbuttons.h"
#include "nvcomponents/tnvlistview.h"
#include "qtenv.h"
#include "shell/core/nvprintlib.h"

namespace {

namespace fs = std::filesystem;

std::string Shown(TNVBrowser* view) { return view->toPlainText().toStdString(); }

class PageWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so every entry point
    // used is fetched through dlsym on this handle.
    lib_ = dlopen(KX_BINARY_DIR "/lib/libnvprint.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    using SetMode = void (*)(int);
    reinterpret_cast<SetMode>(dlsym(lib_, "nvprint_set_test_mode"))(1);
  }

  void SetUp() override {
    // The process id in the name separates concurrent runs; the directory is removed in TearDown.
    dir_ = fs::temp_directory_path() / ("kx_notice_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    setenv("NELVAR_REGISTRY_FILE", (dir_ / "registry.ini").c_str(), 1);
    bank.printer = std::make_shared<LibraryPrinter>(lib_);
    bank.pageDir = (dir_ / "Pages").string();
  }
  void TearDown() override {
    unsetenv("NELVAR_REGISTRY_FILE");
    fs::remove_all(dir_);
  }

  // Number and type are passed untrimmed. The wait for the init event is capped at 5 s, and the
  // window is returned even after a timeout.
  std::unique_ptr<TViewNoticeFrm> Open(const char* type, const char* trxNbr) {
    auto window = std::make_unique<TViewNoticeFrm>(nullptr, trxNbr, type, &bank);
    bool initialised = false;
    window->SetInitEvent([&](TTemplateFrm*) { initialised = true; });
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return initialised; }, 5000));
    return window;
  }

  static inline void* lib_ = nullptr;
  fs::path dir_;
  TFakeBank bank;
};

NVString Gbk(const char* utf8) { return TFakeBank::Gbk(utf8); }

TEST_F(PageWindows, EveryTypeAsksByItsNumberAndShowsItsPage) {
  for (const auto& type : factoring::NoticeTypes()) {
    SCOPED_TRACE(type.type);
    const std::string code = type.code;
    // List-type notices are answered with an invoice line, and the others with one notice record.
    const std::string line = type.list ? "IVCNBR=INV-7 ;IVCAMT=100 ;LEDAMT=50 ;INVAMT=20 ;OTSAMT=5 ;\r\n"
                                       : "TRXNBR=NT9 ;CONNUM=EF2026000001 ;CLBAMT=500000 ;CLBCCY=USD ;\r\n";
    bank.AnswerText(code, "[" + code + "Z]\r\n" + line);
    auto window = Open(type.type, " NT9 ");
    // The padded " NT9 " reaches the bank trimmed, as the only input field.
    EXPECT_EQ(bank.RequestRecord(code, factoring::kNoticeInput), (NVProperty{{"TRXNBR", "NT9"}}));
    EXPECT_FALSE(window->cwbNotice->FileName().empty());
    const std::string shown = Shown(window->cwbNotice);
    EXPECT_NE(shown.find("NT9"), std::string::npos) << shown;
    EXPECT_NE(shown.find(type.list ? "INV-7" : "EF2026000001"), std::string::npos) << shown;
    EXPECT_EQ(window->NoticeRecord().at("_formatfile"), type.templateFile);
    EXPECT_TRUE(bank.errors.empty());
  }
}

TEST_F(PageWindows, TypeCodesAreTrimmedAndUnknownTypesShowABlankPage) {
  bank.AnswerText("NTAGUNFG", "[NTAGUNFGZ]\r\nIVCNBR=INV-1 ;COMENT= ;\r\n");
  auto trimmed = Open(" E04 ", "NT4");
  EXPECT_EQ(bank.Requests("NTAGUNFG").size(), 1u);
  // An empty COMENT is shown as &nbsp; so the cell is not collapsed.
  EXPECT_EQ(trimmed->NoticeLines().at(0).at("COMENT"), "&nbsp;");

  auto unknown = Open("E10", "NT4");
  EXPECT_TRUE(unknown->cwbNotice->FileName().empty());
  EXPECT_TRUE(Shown(unknown->cwbNotice).empty());
  // The unknown type asks nothing, so the only exchange is the trimmed window's, and no message is
  // shown.
  EXPECT_EQ(bank.exchanged.size(), 1u);
  EXPECT_TRUE(bank.shown.empty());
}

TEST_F(PageWindows, AMissingNumberOrTypeIsToldAndClosesTheWindow) {
  auto noNumber = Open("E01", "  ");
  // A blank number is reported with NVIF016, and a blank type with NVIF017. Either one closes the
  // window before any exchange.
  EXPECT_EQ(bank.shown, (std::vector<NVString>{"NVIF016"}));
  EXPECT_FALSE(noNumber->isVisible());
  auto noType = Open(" ", "NT1");
  EXPECT_EQ(bank.shown.back(), "NVIF017");
  EXPECT_FALSE(noType->isVisible());
  EXPECT_TRUE(bank.exchanged.empty());
}

TEST_F(PageWindows, ADisputeWithoutLinesIsToldAndShownAlone) {
  bank.AnswerText("NTAGUNFG", "[NTAGUNFGZ]\r\n");
  auto window = Open("E04", "NT4");
  // A dispute without lines is reported with NVIF018, yet the page is still built and shows the
  // number.
  EXPECT_EQ(bank.errors, (std::vector<NVString>{"NVIF018"}));
  EXPECT_NE(Shown(window->cwbNotice).find("NT4"), std::string::npos);
}

TEST_F(PageWindows, ARefusalIsShownAndThePageStaysBlank) {
  bank.Fail("NTOFTNFG", "NTER006 notice not found");
  auto window = Open("E01", "NT1");
  EXPECT_EQ(bank.errors, (std::vector<NVString>{"NTER006 notice not found"}));
  EXPECT_TRUE(window->cwbNotice->FileName().empty());
}

TEST_F(PageWindows, BankMarkupShowsAsText) {
  bank.AnswerText("NTOFTNFG", "[NTOFTNFGZ]\r\nTRXNBR=NT1 ;BUYNAM=<script>alert(1)</script> ;BUSDCT=<b>LAMPS</b> ;\r\n");
  auto window = Open("E01", "NT1");
  const std::string shown = Shown(window->cwbNotice);
  // Markup in bank values appears literally in the plain text, so it was not interpreted as HTML.
  EXPECT_NE(shown.find("<script>alert(1)</script>"), std::string::npos) << shown;
  EXPECT_NE(shown.find("<b>LAMPS</b>"), std::string::npos) << shown;
}

TEST_F(PageWindows, PrintPreviewAndPdfCarryTheHeaderAndTheNoticeNumber) {
  bank.AnswerText("NTPDTNFG", "[NTPDTNFGZ]\r\nIVCNBR=INV-1 ;IVCAMT=4250 ;LEDAMT=2000 ;PAYFAG=O ;\r\n");
  auto window = Open("I08", "NT2026000113");
  using Count = int (*)();
  using Field = const char* (*)(int, const char*);
  auto count = reinterpret_cast<Count>(dlsym(lib_, "nvprint_journal_count"));
  auto field = reinterpret_cast<Field>(dlsym(lib_, "nvprint_journal_field"));
  // Counting from `before` ignores entries left by earlier tests in the shared library. Print and
  // preview add two entries in that order.
  const int before = count();
  QTest::mouseClick(window->btnPrint, Qt::LeftButton);
  QTest::mouseClick(window->btnPreview, Qt::LeftButton);
  ASSERT_EQ(count(), before + 2);
  EXPECT_STREQ(field(before, "kind"), "print");
  EXPECT_STREQ(field(before, "dialog"), "1");
  EXPECT_STREQ(field(before + 1, "kind"), "preview");
  // "&b" and the catalogue text of NVPR000 (国际保理业务), "&p/&P".
  EXPECT_STREQ(field(before, "header"), "|\xE5\x9B\xBD\xE9\x99\x85\xE4\xBF\x9D\xE7\x90\x86\xE4\xB8\x9A\xE5\x8A\xA1|");
  EXPECT_STREQ(field(before, "footer"), "1/1||");

  EXPECT_EQ(window->PdfFileName(), "NT2026000113.pdf");
  const fs::path pdf = dir_ / window->PdfFileName();
  ASSERT_TRUE(window->SavePdf(pdf.string()));
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("NT2026000113"), std::string::npos) << text;
  EXPECT_NE(text.find("INV-1"), std::string::npos) << text;
}

TEST_F(PageWindows, TheUsersHeaderAndFooterComeBackWhenTheWindowCloses) {
  TNVPrint print(lib_, nullptr);
  print.SetConfigInfo("header", "mine");
  print.ResetConfigInfo("footer");
  bank.AnswerText("NTOFTNFG", "[NTOFTNFGZ]\r\nTRXNBR=NT1 ;\r\n");
  {
    auto window = Open("E01", "NT1");
    window->btnPreviewClick();
    // The window's footer is in force while it is open; after it is destroyed, the user's header
    // returns and the footer is unset again.
    EXPECT_EQ(print.GetConfigInfo("footer"), "&p/&P");
  }
  EXPECT_EQ(print.GetConfigInfo("header"), "mine");
  EXPECT_EQ(print.GetConfigInfo("footer"), std::nullopt);
}

class TTestExportList : public TBaseEQueryFrm {
 public:
  // Minimal concrete windows that give the export and import base lists a definition naming
  // NTFCTQRY.
  TTestExportList(QWidget* owner, TFactoringFormServices* services) : TBaseEQueryFrm(kDef, owner, services) {}
  static constexpr TBusinessListDef kDef{"出口保理综合查询", "NTFCTQRY"};
};

class TTestImportList : public TBaseIQueryFrm {
 public:
  TTestImportList(QWidget* owner, TFactoringFormServices* services) : TBaseIQueryFrm(kDef, owner, services) {}
  static constexpr TBusinessListDef kDef{"进口保理综合查询", "NTFCTQRY"};
};

template <class Window>
std::unique_ptr<Window> OpenList(TFakeBank& bank) {
  // Waits for initialisation before clicking btnQry, so the query runs in an initialised window.
  auto window = std::make_unique<Window>(nullptr, &bank);
  bool initialised = false;
  window->SetInitEvent([&](TTemplateFrm*) { initialised = true; });
  window->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return initialised; }, 5000));
  QTest::mouseClick(window->btnQry, Qt::LeftButton);
  return window;
}

void Select(TNVListView* list, std::initializer_list<int> rows) {
  // Each select changes the selection, and the window reacts to every change. Two rows are
  // therefore briefly one, then two.
  list->clearSelection();
  for (int row : rows)
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

const char* const kDetail =
    "[NTFCTIF3Z]\r\nREQNBR=R000000101 ;CONNUM=EF2026000001 ;OPPNAM=<b>ACME</b> ;TRSAMT=3000 ;CCYNBR=USD ;\r\n"
    "[NTFCTIVCZ]\r\nIVCNBR=NEW-A-1 ;IVCAMT=1000 ;IVCCCY=USD ;\r\n";

TEST_F(PageWindows, BusinessListShowsTheDetailAndFlowOfTheOneSelectedLine) {
  bank.Answer("NTFCTQRY", "ntfctqry.txt");
  bank.AnswerText("NTFCTINF", kDetail);
  bank.AnswerText("NTQBSHST",
                  "[NTQBSHSTZ]\r\nLGNNAM=op1 ;USRNAM=Li ;USRREL=S ;OPRDAT=20261201 ;OPRTIM=093000 ;OPRCHN=NET ;"
                  "OPRALS=submit ;GRTDSP=<i>ok</i> ;\r\nLGNNAM=AUTO ;USRNAM=AUTO ;USRREL=B ;OPRDAT=20261202 ;\r\n");
  bank.corp = {{"USRREL_S", Gbk("本公司用户")}};
  auto list = OpenList<TTestExportList>(bank);
  // The answer file holds two lines: an invoice transfer and a limit application.
  ASSERT_EQ(list->lvLimit->Count(), 2);

  Select(list->lvLimit, {0});
  EXPECT_EQ(bank.RequestRecord("NTFCTINF", "NTFCTINFX"), (NVProperty{{"REQNBR", "R000000101"}}));
  EXPECT_EQ(bank.RequestRecord("NTQBSHST", "NTQBSHSTX"), (NVProperty{{"REQNBR", "R000000101"}}));
  const std::string detail = Shown(list->wbDetail);
  EXPECT_NE(detail.find("EF2026000001"), std::string::npos) << detail;
  EXPECT_NE(detail.find("NEW-A-1"), std::string::npos) << detail;
  EXPECT_NE(detail.find("<b>ACME</b>"), std::string::npos) << detail;
  const std::string flow = Shown(list->wbFlow);
  for (const char* text : {"op1", "本公司用户", "2026-12-01 09:30:00", "<i>ok</i>", "银行自动用户"})
    EXPECT_NE(flow.find(text), std::string::npos) << text << "\n" << flow;

  Select(list->lvLimit, {0, 1});
  // With two lines selected, neither detail nor flow page is built.
  EXPECT_TRUE(list->wbDetail->FileName().empty());
  EXPECT_TRUE(list->wbFlow->FileName().empty());
  EXPECT_TRUE(Shown(list->wbDetail).empty());

  // The second line is a limit application (313): the bank's answer has no record of that type.
  Select(list->lvLimit, {1});
  EXPECT_TRUE(list->wbDetail->FileName().empty());
  EXPECT_FALSE(list->wbFlow->FileName().empty());
}

TEST_F(PageWindows, TheImportListShowsOnlyItsOwnBusinessTypeInDetail) {
  bank.Answer("NTFCTQRY", "ntfctqry.txt");
  bank.AnswerText("NTFCTINF", kDetail);
  bank.AnswerText("NTQBSHST", "[NTQBSHSTZ]\r\nLGNNAM=op1 ;\r\n");
  auto list = OpenList<TTestImportList>(bank);
  Select(list->lvLimit, {0});  // an invoice transfer: an export business
  // The export business is never requested by the import list, and its detail page stays empty
  // while the flow page still shows.
  EXPECT_TRUE(bank.Requests("NTFCTINF").empty());
  EXPECT_TRUE(list->wbDetail->FileName().empty());
  EXPECT_NE(Shown(list->wbFlow).find("op1"), std::string::npos);
}

}  // namespace
