// The HTML page service without a display: composition, escaping, character sets, page files and
// the print header and footer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "factoring/common/pages/htmltemplate.h"
#include "factoring/common/pages/thtmlpageservice.h"
#include "formats/texception.h"

namespace {

namespace fs = std::filesystem;

// The declaration the service inserts for code page 936; tests compare whole pages against it.
const char* const kGb2312 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />";

// Message lookup given to the service: three codes map to fixed texts, and any other code comes
// back as it stands.
std::string Message(const std::string& code) {
  static const std::map<std::string, std::string> texts = {
      {"NVMF132", "\xB2\xD9\xD7\xF7\xD4\xB1\xA3\xBA"},                  // 操作员：
      {"NVPR000", "\xB9\xFA\xBC\xCA\xB1\xA3\xC0\xED\xD2\xB5\xCE\xF1"},  // 国际保理业务
      {"NVMF133", "Name: "}};
  auto it = texts.find(code);
  return it == texts.end() ? code : it->second;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PageServiceTest : public ::testing::Test {
 protected:
  // Each test gets its own root, named by process id and test name. The root is removed first, so
  // leftovers of an earlier run cannot change results. Only Template is created here; Pages is
  // left to the service.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kx_pages_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "Template");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Templates are read from root/Template and page files are written to root/Pages; the code page
  // defaults to 936.
  TPageServiceContext Context(int codePage = 936) {
    TPageServiceContext context;
    context.templateDir = (root_ / "Template").string();
    context.pageDir = (root_ / "Pages").string();
    context.codePage = codePage;
    context.message = Message;
    return context;
  }

  void WriteTemplate(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "Template" / name, std::ios::binary) << text;
  }

  // A new service per call, so nothing carries over from one composition to the next.
  std::string Compose(const NVProperty& record, const NVPropertyVector& sub = {}, int codePage = 936) {
    THtmlPageService service(Context(codePage));
    return service.ComposePage(record, sub);
  }

  fs::path root_;
};

// PreparePage inserts the charset declaration right after <head> and turns each newline in a value
// into <br>.
TEST_F(PageServiceTest, InlineDocumentGetsItsDeclarationAndLineBreaks) {
  THtmlPageService service(Context());
  NVProperty record{{"_format", "<html><head></head><body>$A$</body></html>"}, {"A", "x\ny"}};
  EXPECT_EQ(service.PreparePage(record), std::string("<html><head>") + kGb2312 + "</head><body>x<br>y</body></html>");
}

// Inside the block, $N$ and $T$ come from the current sub-record only. So the lines without T show
// an empty T, not "top", while $N$ after the block reads the main record's "own". Without
// sub-records the block disappears.
TEST_F(PageServiceTest, RepeatedBlocksFillOncePerSubRecordInListOrder) {
  NVProperty record{{"_format", "<p>$T$</p><%VP%><td>$N$|$T$</td><%VP:END%><i>$N$</i>"}, {"T", "top"}, {"N", "own"}};
  NVPropertyVector lines{{{"N", "1"}}, {{"N", "2"}, {"T", "t2"}}, {{"N", "3"}}};
  EXPECT_EQ(Compose(record, lines), "<p>top</p><td>1|</td><td>2|t2</td><td>3|</td><i>own</i>");
  EXPECT_EQ(Compose(record), "<p>top</p><i>own</i>");
  // Without its end the marker is text; a second opening inside a block is text as well.
  EXPECT_EQ(Compose({{"_format", "a<%VP%>$N$"}, {"N", "n"}}, lines), "a<%VP%>n");
  // The block ends at the first <%VP:END%>, and the inner opening marker is copied as text in
  // every repetition.
  EXPECT_EQ(Compose({{"_format", "<%VP%>[<%VP%>$N$]<%VP:END%>"}}, lines), "[<%VP%>1][<%VP%>2][<%VP%>3]");
}

// Tag names match in any case. Inside title and style elements, in head or body alike,
// placeholders and message codes are left as written. Elsewhere {NVMF132} becomes its message text
// and $A$ its value.
TEST_F(PageServiceTest, MessagesAreReplacedAndHeadTitleAndStyleStayAsTheyStand) {
  NVProperty record{{"_format",
                     "<HTML><Head><TITLE>{NVMF132} $A$</TITLE><style>p { color: red } .$A$ {}</style></Head>"
                     "<body><header>{NVMF132}$A$</header><style type=\"text/css\">b{x:$A$}</STYLE></body>"},
                    {"A", "a"}};
  EXPECT_EQ(Compose(record),
            "<HTML><Head><TITLE>{NVMF132} $A$</TITLE><style>p { color: red } .$A$ {}</style></Head>"
            "<body><header>\xB2\xD9\xD7\xF7\xD4\xB1\xA3\xBA"
            "a</header>"
            "<style type=\"text/css\">b{x:$A$}</STYLE></body>");
  // An element that is never closed keeps the rest of the template as it stands.
  EXPECT_EQ(Compose({{"_format", "<style>$A$ {NVMF132}"}, {"A", "a"}}), "<style>$A$ {NVMF132}");
}

// A lone $ and an unclosed brace are copied as they stand. In $$A$ the first $ is copied and $A$
// is filled. An unknown field becomes empty. Because \x81 takes the next byte into its character,
// the { after it never opens a message code.
TEST_F(PageServiceTest, TextThatOpensNoPlaceholderIsCopied) {
  struct Case {
    const char* format;
    const char* page;
  };
  const Case cases[] = {
      {"US$ 100 and $A$", "US$ 100 and a"},  // the first "$" opens no name
      {"$$A$", "$a"},
      {"$A", "$A"},
      {"{ color: red }", "{ color: red }"},
      {"{}", "{}"},
      {"{NVMF132", "{NVMF132"},
      {"$UNKNOWN$.", "."},
      // A trail byte of GBK equal to "{" belongs to its character: \x81\x7B is one character.
      {"\x81{NVMF132}", "\x81{NVMF132}"},
      {"\x81\x7B$A$",
       "\x81\x7B"
       "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compose({{"_format", c.format}, {"A", "a"}}), c.page) << c.format;
}

// Values are HTML-escaped. Only a value equal to &nbsp; keeps its ampersand; any other value
// containing one is escaped. In \r\n only the \n becomes <br>, so the \r stays in front of it.
TEST_F(PageServiceTest, BankValuesAreDataNeverMarkup) {
  struct Case {
    const char* value;
    const char* shown;
  };
  const Case cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {"A & B \"Ltd\"", "A &amp; B &quot;Ltd&quot;"},
      {"&nbsp;", "&nbsp;"},        // the preparation's blank marker
      {"X", "X"},                  // its tick
      {" &nbsp;", " &amp;nbsp;"},  // anything else with an ampersand is text
      {"&lt;", "&amp;lt;"},
      {"$A$ {NVMF132} <%VP%>", "$A$ {NVMF132} &lt;%VP%&gt;"},  // values are never read as template
      {"line1\r\nline2", "line1\r<br>line2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compose({{"_format", "$V$"}, {"V", c.value}, {"A", "a"}}), c.shown) << c.value;
}

// With an empty _format and no template file, the fields are listed in key order, two per table
// row, without _css and _format. A and B fill the first row, C sits alone in the second, and its
// value is escaped.
TEST_F(PageServiceTest, WithoutTemplateEveryDataFieldIsListedTwoToARow) {
  NVProperty record{{"B", "2"}, {"A", "1"}, {"C", "<3>"}, {"_css", ""}, {"_format", ""}};
  EXPECT_EQ(Compose(record),
            "<html><head></head><body><table>"
            "<tr><td><b>A:</b><u>1</u></td><td><b>B:</b><u>2</u></td></tr>"
            "<tr><td><b>C:</b><u>&lt;3&gt;</u></td></tr>"
            "</table></body></html>");
}

// _cssfile wins over _css, and either one goes into a style element placed just before </head>.
TEST_F(PageServiceTest, TemplateAndStyleFilesComeFromTheTemplateFolder) {
  WriteTemplate("note.html", "<html><head><title>t</title></head><body>$A$</body></html>");
  WriteTemplate("note.css", "body { margin: 0 }");
  EXPECT_EQ(Compose({{"_formatfile", "note.html"}, {"_cssfile", "note.css"}, {"_css", "ignored"}, {"A", "a"}}),
            "<html><head><title>t</title><style type=\"text/css\">\nbody { margin: 0 }\n</style></head>"
            "<body>a</body></html>");
  EXPECT_EQ(Compose({{"_formatfile", "note.html"}, {"_css", "b{}"}, {"A", "a"}}),
            "<html><head><title>t</title><style type=\"text/css\">\nb{}\n</style></head><body>a</body></html>");
  // A file that cannot be read, or that lies outside the folder, is an empty template.
  std::ofstream(root_ / "outside.html") << "<html><head></head>secret</html>";
  const std::string absolute = (root_ / "outside.html").string();
  // A missing file, a path that climbs out with .., and an absolute path each give an empty page,
  // even though _format is also set.
  for (const std::string& name : {std::string("missing.html"), std::string("../outside.html"), absolute})
    EXPECT_EQ(Compose({{"_formatfile", name}, {"_format", "<p>$A$</p>"}, {"A", "a"}}), "") << name;
  // When the template is empty, the style element is the whole page.
  EXPECT_EQ(Compose({{"_formatfile", "missing.html"}, {"_css", "b{}"}}), "<style type=\"text/css\">\nb{}\n</style>");
}

// The declaration is placed after the head opening tag, whatever its case or attributes. An
// existing Content-Type meta tag is replaced instead, even one in capitals or outside any head. A
// page with neither throws NVMF055 and is left unchanged, and <header> does not count as a head.
TEST_F(PageServiceTest, DeclaresTheCharacterSetOfTheCodePage) {
  struct Case {
    int codePage;
    const char* page;
    const char* prepared;
  };
  const Case cases[] = {
      {936, "<html><head></head></html>", "<html><head>%s</head></html>"},
      {950, "<HEAD lang=\"zh\"><title>x</title></HEAD>", "<HEAD lang=\"zh\">%s<title>x</title></HEAD>"},
      {437, "<head><META HTTP-EQUIV=\"Content-Type\" content=\"text/html; charset=gbk\"></head>", "<head>%s</head>"},
      {936, "<meta http-equiv=\"Content-Type\" content=\"text/html\" /><p>", "%s<p>"},
  };
  for (const auto& c : cases) {
    TPageCharset charset(c.codePage);
    std::string page = c.page;
    THtmlPageService::DeclareCharset(page, charset);
    std::string expected = c.prepared;
    // The expected text is built from Declaration(), so the cases do not depend on its exact
    // wording.
    expected.replace(expected.find("%s"), 2, charset.Declaration());
    EXPECT_EQ(page, expected) << c.page;
  }
  EXPECT_EQ(TPageCharset(936).Name(), std::string("gb2312"));
  EXPECT_EQ(TPageCharset(950).Name(), std::string("big5"));
  EXPECT_EQ(TPageCharset(437).Name(), std::string("UTF-8"));
  for (const char* page : {"<body>x</body>", "<header>x</header>", ""}) {
    std::string text = page;
    try {
      THtmlPageService::DeclareCharset(text, TPageCharset(936));
      ADD_FAILURE() << page;
    } catch (const TException& e) {
      EXPECT_EQ(e.Message(), "NVMF055");
      EXPECT_EQ(text, page);
    }
  }
}

// With code page 437 the GBK template bytes and the GBK value are re-encoded as UTF-8, while
// messages are looked up as usual.
TEST_F(PageServiceTest, OtherCodePagesGetUtf8AndBig5GetsItsTemplatesConverted) {
  // 国际 in GBK; the value too is GBK, as the bank sends it.
  NVProperty record{{"_format", "<head></head>\xB9\xFA$A${NVMF133}"}, {"A", "\xBC\xCA"}};
  THtmlPageService english(Context(437));
  EXPECT_EQ(english.PreparePage(record),
            std::string("<head>") + TPageCharset(437).Declaration() + "</head>\xE5\x9B\xBD\xE9\x99\x85Name: ");

  TPageServiceContext big5 = Context(950);
  // The converter brackets its input, so the result shows where it ran. Each piece of template
  // text is converted separately, while the substituted value \xA4\xA4 passes through unbracketed.
  big5.gbToBig5 = [](const std::string& text) { return "[" + text + "]"; };
  WriteTemplate("b.html", "<p>$A$</p>");
  THtmlPageService taiwan(big5);
  // The template file is converted; the module's own texts are already in Big5.
  EXPECT_EQ(taiwan.ComposePage({{"_formatfile", "b.html"}, {"A", "\xA4\xA4"}}), "[<p>]\xA4\xA4[</p>]");
}

// Each call writes a new file, named by 17 digits of local time with an optional -N suffix, so two
// quick calls still get distinct names. Files are not readable by others, and PageFiles lists them
// in creation order. Destroying the service deletes only its own files; other files in Pages
// remain.
TEST_F(PageServiceTest, PageFilesAreNamedByLocalTimeAndDeletedWhenTheServiceEnds) {
  std::vector<std::string> paths;
  {
    THtmlPageService service(Context());
    NVProperty record{{"_format", "<html><head></head><body>$A$</body></html>"}, {"A", "a"}};
    paths.push_back(service.MakePageFile(record));
    paths.push_back(service.MakePageFile(record));
    ASSERT_NE(paths[0], paths[1]);
    const std::regex name(R"(\d{17}(-\d+)?\.html)");
    for (const auto& path : paths) {
      EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), name)) << path;
      EXPECT_EQ(fs::path(path).parent_path(), root_ / "Pages");
      EXPECT_EQ(ReadFile(path), std::string("<html><head>") + kGb2312 + "</head><body>a</body></html>");
      EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::none);
    }
    EXPECT_EQ(service.PageFiles(), paths);
    std::ofstream(root_ / "Pages" / "another-window.html") << "kept";
  }
  for (const auto& path : paths) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(root_ / "Pages" / "another-window.html"));
}

// A plain file where the Pages folder belongs makes WritePage throw. The message starts with
// NVMF056, then " ;" and a path under Pages, and PageFiles records nothing.
TEST_F(PageServiceTest, APageThatCannotBeWrittenIsRefused) {
  std::ofstream(root_ / "Pages") << "a file where the folder should be";
  THtmlPageService service(Context());
  try {
    service.WritePage("<html></html>");
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message().rfind("NVMF056 ;" + (root_ / "Pages").string() + "/", 0), 0u) << e.Message();
  }
  EXPECT_TRUE(service.PageFiles().empty());
  // Skipped for root, because permission bits do not stop root from writing into a read-only
  // folder.
  if (::geteuid() != 0) {
    fs::remove(root_ / "Pages");
    fs::create_directories(root_ / "Pages");
    fs::permissions(root_ / "Pages", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(service.WritePage("<html></html>"), TException);
  }
}

// Print settings kept in a map. Get returns nullopt for a name never set or already reset, and the
// printing calls do nothing.
class FakePrintSettings : public TPagePrinter {
 public:
  std::optional<std::string> Get(const std::string& name) override {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void Set(const std::string& name, const std::string& value) override { values[name] = value; }
  void Reset(const std::string& name) override { values.erase(name); }
  bool PrintPage(const std::string&, bool) override { return true; }
  void PreviewPage(const std::string&) override {}
  void PrintPageToPdf(const std::string&, const std::string&) override {}
  std::map<std::string, std::string> values;
};

// SetPrintPageTexts saves the user's header and writes the service's header (&b followed by the
// NVPR000 text) and the &p/&P footer. When the service ends, the saved header is restored, and the
// footer, which the user never had, is reset.
TEST_F(PageServiceTest, PrintHeaderAndFooterAreSetAndTheUsersOnesGivenBack) {
  auto shared = std::make_shared<FakePrintSettings>();
  FakePrintSettings& settings = *shared;
  settings.values["header"] = "&w&bPage &p";
  TPageServiceContext context = Context();
  context.printer = shared;
  {
    THtmlPageService service(context);
    service.SetPrintPageTexts();
    const std::string header = "&b\xB9\xFA\xBC\xCA\xB1\xA3\xC0\xED\xD2\xB5\xCE\xF1";
    EXPECT_EQ(settings.values, (std::map<std::string, std::string>{{"header", header}, {"footer", "&p/&P"}}));
    service.SetPrintPageTexts();  // the user's values are kept once, not the service's own
  }
  EXPECT_EQ(settings.values, (std::map<std::string, std::string>{{"header", "&w&bPage &p"}}));
}

}  // namespace
