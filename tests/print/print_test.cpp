// The print library on Qt (offscreen): pages and HTML to PDF with the page-setup header and
// footer, and the dialog and preview roads in test mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "nvplatform/nvprint.h"
#include "tests/controls/qtenv.h"
#include "tests/print/pdftext.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a per-process directory holding its registry file. TearDown deletes it, so every
// test starts with the default page setup.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kx_print_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    setenv("NELVAR_REGISTRY_FILE", (dir_ / "registry.ini").c_str(), 1);
    nvprint_reset();
    // Test mode is switched off before InitPrint, so the PDF calls really render.
    nvprint_set_test_mode(0);
    char err[256];
    ASSERT_EQ(InitPrint(nullptr, err, sizeof err), 0);
  }
  void TearDown() override {
    unsetenv("NELVAR_REGISTRY_FILE");
    fs::remove_all(dir_);
  }

  // The page is written in binary mode, so its GBK bytes reach the file unchanged.
  fs::path Page(const std::string& name, const std::string& html) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << html;
    return path;
  }

  fs::path dir_;
  char err_[256] = {};
};

// A notice page as the page service writes it: GBK, declared gb2312.
const char* const kNotice =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />"
    "<title>\xB3\xF6\xBF\xDA\xB1\xA3\xC0\xED</title></head><body><p>Notice No.: NT2026000101</p>"
    "<table border=\"1\"><tr><td>\xB9\xFA\xBC\xCA</td><td>500,000.00</td></tr></table></body></html>";

TEST_F(PrintTest, APageFileBecomesAPdfWithTheHeaderAndFooter) {
  ASSERT_EQ(SetConfigInfo("header", "&b\xB9\xFA\xBC\xCA\xB1\xA3\xC0\xED", err_, sizeof err_), 0);  // &b国际保理
  ASSERT_EQ(SetConfigInfo("footer", "&p/&P", err_, sizeof err_), 0);
  const fs::path pdf = dir_ / "NT2026000101.pdf";
  ASSERT_EQ(PrintPageToPdf(Page("notice.html", kNotice).c_str(), pdf.c_str(), err_, sizeof err_), 0) << err_;
  // pdftotext gives UTF-8, so the checks below look for UTF-8 text.
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("NT2026000101"), std::string::npos) << text;
  EXPECT_NE(text.find("国际保理"), std::string::npos) << text;  // the header, and the page's own text
  EXPECT_NE(text.find("500,000.00"), std::string::npos) << text;
  // The footer "&p/&P" on a one-page notice prints as "1/1".
  EXPECT_NE(text.find("1/1"), std::string::npos) << text;
}

TEST_F(PrintTest, HtmlBecomesAPdfUnderItsTitle) {
  // The escaped "&lt;b&gt;" comes out as a literal "<b>", which shows that the HTML is rendered,
  // not printed as source.
  ASSERT_EQ(ResetConfigInfo("header", err_, sizeof err_), 0);  // the default: title left, page right
  const fs::path pdf = dir_ / "list.pdf";
  ASSERT_EQ(PrintHtmlToPdf("Receivables", "<table><tr><td>INV-0001-001</td><td>&lt;b&gt;</td></tr></table>",
                           pdf.c_str(), err_, sizeof err_),
            0)
      << err_;
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Receivables"), std::string::npos) << text;
  EXPECT_NE(text.find("INV-0001-001"), std::string::npos) << text;
  EXPECT_NE(text.find("<b>"), std::string::npos) << text;
}

TEST_F(PrintTest, FailuresAreReportedAndWriteNothing) {
  // A missing source page fails before anything is created, so no PDF appears.
  EXPECT_EQ(PrintPageToPdf((dir_ / "missing.html").c_str(), (dir_ / "x.pdf").c_str(), err_, sizeof err_), -1);
  EXPECT_NE(std::string(err_).find("Cannot read the page"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
  const fs::path page = Page("p.html", kNotice);
  // A destination inside a directory that does not exist fails with a write error.
  EXPECT_EQ(PrintPageToPdf(page.c_str(), (dir_ / "no" / "such" / "x.pdf").c_str(), err_, sizeof err_), -1);
  EXPECT_NE(std::string(err_).find("Cannot write the PDF file"), std::string::npos) << err_;
  // An empty output path fails.
  EXPECT_EQ(PrintHtmlToPdf("t", "x", "", err_, sizeof err_), -1);
}

TEST_F(PrintTest, DialogAndPreviewAreRecordedInTestMode) {
  // In test mode, printing and previewing are journaled instead of shown.
  nvprint_set_test_mode(1);
  ASSERT_EQ(SetConfigInfo("header", "left&bmiddle&bright &&", err_, sizeof err_), 0);
  ASSERT_EQ(SetConfigInfo("footer", "&w&b&p of &P", err_, sizeof err_), 0);
  const fs::path page = Page("notice.html", kNotice);
  ASSERT_EQ(PrintPage(page.c_str(), 1, err_, sizeof err_), 0) << err_;
  ASSERT_EQ(PreviewPage(page.c_str(), err_, sizeof err_), 0) << err_;
  ASSERT_EQ(Preview("t", "plain text", err_, sizeof err_), 0) << err_;
  ASSERT_EQ(nvprint_journal_count(), 3);
  EXPECT_STREQ(nvprint_journal_field(0, "kind"), "print");
  EXPECT_STREQ(nvprint_journal_field(0, "dialog"), "1");
  EXPECT_STREQ(nvprint_journal_field(0, "source"), page.c_str());
  // &b splits the sections, which the journal joins with "|", and "&&" becomes a single "&".
  EXPECT_STREQ(nvprint_journal_field(0, "header"), "left|middle|right &");
  // The first section holds what &w expands to. &p and &P are both 1 for the one page.
  EXPECT_STREQ(nvprint_journal_field(0, "footer"), "\xE5\x87\xBA\xE5\x8F\xA3\xE4\xBF\x9D\xE7\x90\x86|1 of 1|");
  EXPECT_STREQ(nvprint_journal_field(1, "kind"), "preview");
  EXPECT_STREQ(nvprint_journal_field(1, "pages"), "1");
  EXPECT_STREQ(nvprint_journal_field(2, "source"), "t");
  // Both PreviewPage and Preview count as previews, giving 2.
  EXPECT_EQ(nvprint_preview_count(), 2);
  nvprint_set_test_mode(0);
}

}  // namespace
