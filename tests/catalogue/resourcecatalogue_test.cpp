/*
 * Drives TResourceCatalogue against fixture databases filled by AddRows, plus the built conversion
 * tables. Its two providers, the common data folder and a registry lookup over INI text, are
 * lambdas that read CatalogueTest members, so a test can change either between calls and watch the
 * catalogue retry or pick another language. The tests cover message composition from code, inline
 * text and parameters, and fallback to simplified text. They also cover lookup kinds, interface
 * and window translation, charset choice, failures, per-thread connections, and finding the
 * default folder from the environment.
 */
#include "shell/catalogue/resourcecatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "cataloguefixture.h"
#include "formats/texception.h"

namespace {

// Fills the fixture with the rows the tests below rely on.
void AddRows(TCatalogueFixture& fx) {
  auto message = [&](const char* file, const char* table, const char* id, int charset, const std::string& text) {
    // The charset goes into the SQL text while id and text are bound, so GBK and Big5 bytes reach
    // the table unchanged.
    fx.Exec(file, std::string("insert into ") + table + " values(?, " + std::to_string(charset) + ", ?)", {id, text});
  };
  // NVAC022 exists in all three charsets and the other codes only in 936, which the fallback test
  // relies on; NVTS004's text is empty.
  message("resource.cli", "msgstrings", "NVAC022", 936, Gbk("起始日期不能晚于终止日期"));
  message("resource.cli", "msgstrings", "NVAC022", 950, Big5("起始日期不能晚於終止日期"));
  message("resource.cli", "msgstrings", "NVAC022", 437, "The start date is after the end date");
  message("resource.cli", "msgstrings", "NVAC025", 936, Gbk("范围不能超过%1天"));
  message("resource.cli", "msgstrings", "NVTS001", 936, Gbk("从%1到%2"));
  message("resource.cli", "msgstrings", "NVTS002", 936, Gbk("从%1"));
  message("resource.cli", "msgstrings", "NVTS003", 936, Gbk("国际保理业务"));
  message("resource.cli", "msgstrings", "NVTS004", 936, "");
  message("resource.cli", "msgstrings", "NVTS005", 936, "%1-%1");
  message("resource.svr", "msgstrings_server", "FSSC019", 936, Gbk("会话超时"));
  message("resource.db", "nvinis", "INIKEY", 936, "[A]\r\nB=1");
  message("resource.db", "nvinipluss", "PLUSKEY", 936, "[S]\r\nA=1 ;");
  message("resource.db", "articles", "ARTKEY", 950, Big5("條款"));
  fx.Exec("resource.cli", "insert into stringmap values(7, 936, ?)", {Gbk("查询(&Q)")});
  fx.Exec("resource.cli", "insert into stringmap values(7, 950, ?)", {Big5("查詢(&Q)")});
  fx.Exec("resource.cli", "insert into stringmap values(7, 437, 'Query(&Q)')");
  fx.Exec("resource.cli", "insert into stringmap values(8, 936, ?)", {Gbk("关闭")});
  // languagenames maps the registry's Language value to a charset; 'Broken' carries -5 for the
  // negative-charset test.
  fx.Exec("resource.db", "insert into languagenames values(?, 950)", {Gbk("繁体")});
  fx.Exec("resource.db", "insert into languagenames values('English', 437)");
  fx.Exec("resource.db", "insert into languagenames values('Broken', -5)");
  // The charset is bound as text, and the integer column's affinity stores "437" as a number; the
  // rows for TOtherFrm and for the other application are ones TranslateForm must leave out.
  const char* vcl = "insert into vclstrings values(?, ?, ?, ?, ?, ?)";
  fx.Exec("resource.vcl", vcl, {"Kestrine", "TQryFrm", "btnQry", "Caption", "437", "Query"});
  fx.Exec("resource.vcl", vcl, {"Kestrine", "TQryFrm", "btnQry", "Hint", "437", "Run the query"});
  fx.Exec("resource.vcl", vcl, {"Kestrine", "TQryFrm", "TQryFrm", "Caption", "437", "Queries"});
  fx.Exec("resource.vcl", vcl, {"Kestrine", "TOtherFrm", "btnQry", "Caption", "437", "Other"});
  fx.Exec("resource.vcl", vcl, {"Other", "TQryFrm", "btnQry", "Caption", "437", "Foreign"});
  fx.Exec("resource.fld",
          "insert into transformparas values('IF01', 'a.txt', 10, 1, 'd', 'f', "
          "'T', '1', '2', '3', '4', '5')");
  // A second IF01 row with another file name separates the lookup by interface alone from the
  // lookup by interface and file.
  fx.Exec("resource.fld",
          "insert into transformparas values('IF01', 'b.txt', 20, 0, '', '', "
          "'', '', '', '', '', '')");
}

class CatalogueTest : public ::testing::Test {
 protected:
  CatalogueTest() {
    AddRows(fx_);
    fx_.CopyBuiltTables();
  }

  TCatalogueContext Context() {
    TCatalogueContext context;
    // Both lambdas capture this and read the members on each call, not when the context is built.
    context.commonAppData = [this] { return commonDir_; };
    context.registryValue = [this](const std::string& key, const std::string& name) {
      return RegistryIniValue(registry_, key, name);
    };
    return context;
  }

  TCatalogueFixture fx_;
  // fx_ is declared first, so it exists when commonDir_ takes its root; an empty registry_ yields
  // charset 936.
  std::string commonDir_ = fx_.Root();
  std::string registry_;
};

struct ComposeCase {
  const char* request;
  int charset;
  bool showCode;
  std::string expected;
};

TEST_F(CatalogueTest, ComposesRequests) {
  // The cases fix these rules: text after the code up to the first " ;" is inline text, ignored
  // when the code has a text; %1, %2 take parameters in order, each once, and parameters without a
  // placeholder are appended in parentheses; an empty parameter fills its placeholder with nothing
  // and is never appended; parameter text is not scanned again; an unknown code returns the whole
  // request unless it carries inline text, which then stands in for the text.
  const ComposeCase cases[] = {
      {"NVAC02", 936, false, "NVAC02"},
      {"NVAC022", 936, false, Gbk("起始日期不能晚于终止日期")},
      {"NVAC022 X", 936, false, Gbk("起始日期不能晚于终止日期")},
      {"NVAC022", 936, true, "NVAC022: " + Gbk("起始日期不能晚于终止日期")},
      {"NVTS001 ;20240101 ;20240131", 936, false, Gbk("从20240101到20240131")},
      {"NVTS002 ;20240101 ;20240131", 936, false, Gbk("从20240101(20240131)")},
      {"NVTS002 ;a ;", 936, false, Gbk("从a")},
      {"NVTS002 ; ;b", 936, false, Gbk("从(b)")},
      {"NVAC025  ;100", 936, false, Gbk("范围不能超过100天")},
      {"NVTS001 ;1 ;2 ;3 ;4 ;5 ;6 ;7 ;8 ;9 ;10", 936, false, Gbk("从1到2(3)(4)(5)(6)(7)(8)(9)(10)")},
      {"NVTS001 ;a%2 ;b", 936, false, Gbk("从a%2到b")},
      {"NVTS005 ;x ;y", 936, false, "x-%1(y)"},
      {"NVXX999", 936, true, "NVXX999"},
      {"NVXX999 ;a", 936, false, "NVXX999 ;a"},
      {"NVTS004 ;a", 936, false, "(a)"},
      {"NVTS004", 936, false, "NVTS004"},
      {"NVXX999 inline text ;a", 936, false, " inline text(a)"},
      {"NVAC022 inline ;a", 437, false, "The start date is after the end date(a)"},
      {"NVAC022", 437, false, "The start date is after the end date"},
  };
  TResourceCatalogue catalogue(Context());
  for (const ComposeCase& c : cases) {
    EXPECT_EQ(catalogue.GetMessage(c.request, c.charset, c.showCode), c.expected) << c.request;
  }
}

TEST_F(CatalogueTest, FallsBackToSimplifiedText) {
  // For 950 a Big5 row is used when present; NVTS003 has only a 936 row, which is converted to
  // Big5, code prefix included; for 437 the 936 text comes back unconverted, and inline text of an
  // unknown code is converted as well.
  TResourceCatalogue catalogue(Context());
  EXPECT_EQ(catalogue.GetMessage("NVAC022", 950, false), Big5("起始日期不能晚於終止日期"));
  EXPECT_EQ(catalogue.GetMessage("NVTS003", 950, false), Big5("國際保理業務"));
  EXPECT_EQ(catalogue.GetMessage("NVTS003", 950, true), "NVTS003: " + Big5("國際保理業務"));
  EXPECT_EQ(catalogue.GetMessage("NVTS003", 437, false), Gbk("国际保理业务"));
  EXPECT_EQ(catalogue.GetMessage("NVXX999 " + Gbk("国") + " ;1", 950, false), Big5(" 國(1)"));
  // GetResource has no fallback of its own.
  EXPECT_EQ(catalogue.GetResource("NVTS003", 950, TResourceCatalogue::kClientMessage, false), "NVTS003");
}

TEST_F(CatalogueTest, LooksUpEveryKind) {
  TResourceCatalogue catalogue(Context());
  // Kind 5 reads server messages and adds the code when asked; kind 1 misses the server code and
  // kind 5 the client one, both returning the code. Kinds 2, 3 and 4 return nvinis, nvinipluss and
  // articles content verbatim, and "" when absent, as do kinds 0 and 6 and an empty code.
  EXPECT_EQ(catalogue.GetResource("FSSC019", 936, 5, true), "FSSC019: " + Gbk("会话超时"));
  EXPECT_EQ(catalogue.GetResource("FSSC019", 936, 1, false), "FSSC019");
  EXPECT_EQ(catalogue.GetResource("NVAC022", 936, 5, false), "NVAC022");
  EXPECT_EQ(catalogue.GetResource("INIKEY", 936, 2, false), "[A]\r\nB=1");
  EXPECT_EQ(catalogue.GetResource("PLUSKEY", 936, 3, false), "[S]\r\nA=1 ;");
  EXPECT_EQ(catalogue.GetResource("ARTKEY", 950, 4, false), Big5("條款"));
  EXPECT_EQ(catalogue.GetResource("ARTKEY", 936, 4, false), "");
  EXPECT_EQ(catalogue.GetResource("INIKEY", 936, 0, false), "");
  EXPECT_EQ(catalogue.GetResource("INIKEY", 936, 6, false), "");
  EXPECT_EQ(catalogue.GetResource("", 936, 1, false), "");
}

TEST_F(CatalogueTest, TranslatesInterfaceStrings) {
  TResourceCatalogue catalogue(Context());
  // The 936 text is found in stringmap and the same id's text in the target charset returned; with
  // no row for the target, or no match for the text, the input comes back unchanged.
  EXPECT_EQ(catalogue.TranslateText(Gbk("查询(&Q)"), 950), Big5("查詢(&Q)"));
  EXPECT_EQ(catalogue.TranslateText(Gbk("查询(&Q)"), 437), "Query(&Q)");
  EXPECT_EQ(catalogue.TranslateText(Gbk("关闭"), 437), Gbk("关闭"));
  EXPECT_EQ(catalogue.TranslateText(Gbk("未知"), 950), Gbk("未知"));
  EXPECT_EQ(catalogue.TranslateText("", 950), "");
}

TEST_F(CatalogueTest, TranslateTextIn936NeverTouchesTheDatabase) {
  commonDir_.clear();  // initialisation would fail
  // Translation into 936 returns its input without initialising, so no connection opens; the first
  // call that needs a database throws.
  TResourceCatalogue catalogue(Context());
  EXPECT_EQ(catalogue.TranslateText(Gbk("查询(&Q)"), 936), Gbk("查询(&Q)"));
  EXPECT_EQ(catalogue.ConnectionCount(), 0u);
  EXPECT_THROW(catalogue.TranslateText(Gbk("查询(&Q)"), 950), TException);
}

TEST_F(CatalogueTest, LoadsTheControlTextsOfOneWindow) {
  TResourceCatalogue catalogue(Context());
  // The stale entry shows that TranslateForm replaces the map's contents; only the asked window
  // and application count, so the other form's and the other application's rows are absent.
  TFormTexts form{{"stale", {{"Caption", "x"}}}};
  ASSERT_TRUE(catalogue.TranslateForm("TQryFrm", "Kestrine", 437, form));
  ASSERT_EQ(form.size(), 2u);
  ASSERT_EQ(form["btnQry"].size(), 2u);
  EXPECT_EQ(form["btnQry"][0].property, "Caption");
  EXPECT_EQ(form["btnQry"][0].content, "Query");
  EXPECT_EQ(form["btnQry"][1].property, "Hint");
  EXPECT_EQ(form["TQryFrm"][0].content, "Queries");
  // A charset with no rows still succeeds and leaves the map empty.
  ASSERT_TRUE(catalogue.TranslateForm("TQryFrm", "Kestrine", 950, form));
  EXPECT_TRUE(form.empty());

  registry_ = "[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage=English\n";
  catalogue.SetContext(Context());
  // The overload without charset and application takes the registry language, English after
  // SetContext, and yields the same two controls.
  ASSERT_TRUE(catalogue.TranslateForm("TQryFrm", form));
  EXPECT_EQ(form.size(), 2u);
}

TEST_F(CatalogueTest, ReadsTransformParameters) {
  TResourceCatalogue catalogue(Context());
  // Without a file name every row of the interface is returned, with one only its row; an unknown
  // interface gives an empty list.
  auto rows = catalogue.GetTransformParas("IF01");
  ASSERT_EQ(rows.size(), 2u);
  rows = catalogue.GetTransformParas("IF01", "a.txt");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].maxlen, 10);
  EXPECT_EQ(rows[0].trstyp, "T");
  EXPECT_EQ(rows[0].para5, "5");
  EXPECT_TRUE(catalogue.GetTransformParas("IF02").empty());
}

TEST_F(CatalogueTest, TakesTheCharsetFromTheRegistryLanguage) {
  // The section path matches regardless of case and slash direction, spaces around key and value
  // and CR line ends are dropped, and a GBK language name is matched; an unknown language, another
  // section or a blank value keep the default 936.
  const std::pair<std::string, int> cases[] = {
      {"", 936},
      {"[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage = English \n", 437},
      {"[software/zvk/nelvar/application]\r\nlanguage=" + Gbk("繁体") + "\r\n", 950},
      {"[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage=Klingon\n", 936},
      {"[SOFTWARE\\ZVK\\Other\\Application]\nLanguage=English\n", 936},
      {"[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage=  \n", 936},
  };
  for (const auto& [registry, charset] : cases) {
    registry_ = registry;
    TResourceCatalogue catalogue(Context());
    EXPECT_EQ(catalogue.GetCharset(), charset) << registry;
  }
}

TEST_F(CatalogueTest, MessageInCurrentCharset) {
  registry_ = "[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage=English\n";
  TResourceCatalogue catalogue(Context());
  EXPECT_EQ(catalogue.GetMessage("NVAC022", false), "The start date is after the end date");
  EXPECT_EQ(catalogue.TranslateText(Gbk("查询(&Q)")), "Query(&Q)");
}

TEST_F(CatalogueTest, NegativeCharsetIsAnError) {
  // 'Broken' maps to -5 in languagenames, and GetCharset throws on it with a fixed English
  // message.
  registry_ = "[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage=Broken\n";
  TResourceCatalogue catalogue(Context());
  try {
    catalogue.GetCharset();
    FAIL() << "no error";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "Get current charset failed.");
  }
}

TEST_F(CatalogueTest, MissingDataFolderFailsAndIsRetried) {
  // With no folder the first lookup throws the GBK message and SysDataDir stays empty; the failure
  // is not kept, so once the provider returns the root again the next call initialises and
  // succeeds.
  commonDir_.clear();
  TResourceCatalogue catalogue(Context());
  try {
    catalogue.GetMessage("NVAC022", 936, false);
    FAIL() << "no error";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), Gbk("找不到数据库"));
  }
  EXPECT_EQ(catalogue.SysDataDir(), "");
  commonDir_ = fx_.Root();
  EXPECT_EQ(catalogue.GetMessage("NVAC022", 936, false), Gbk("起始日期不能晚于终止日期"));
  EXPECT_EQ(catalogue.SysDataDir(), fx_.SysData());
}

TEST(CatalogueInit, MissingDatabaseIsAWrongPathAndIsNotCreated) {
  // The fixture leaves out resource.svr: initialisation reports a wrong path, does not create the
  // file and leaves SysDataDir empty.
  TCatalogueFixture fx("resource.svr");
  TCatalogueContext context;
  context.commonAppData = [&] { return fx.Root(); };
  TResourceCatalogue catalogue(context);
  try {
    catalogue.GetCharset();
    FAIL() << "no error";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), Gbk("路径有错"));
  }
  EXPECT_FALSE(std::filesystem::exists(fx.SysData() + "resource.svr"));
  EXPECT_EQ(catalogue.SysDataDir(), "");
}

TEST_F(CatalogueTest, OneConnectionPerThreadAndFile) {
  TResourceCatalogue catalogue(Context());
  EXPECT_EQ(catalogue.GetCharset(), 936);
  EXPECT_EQ(catalogue.ConnectionCount(), 5u);  // the initialising thread opens all five
  catalogue.GetMessage("NVAC022", 936, false);
  EXPECT_EQ(catalogue.ConnectionCount(), 5u);

  // Connections are counted over all threads; a new thread opens only the files its calls read,
  // resource.cli for messages and then resource.vcl for window texts, and reuses them.
  std::thread([&] {
    EXPECT_EQ(catalogue.GetMessage("NVAC022", 936, false), Gbk("起始日期不能晚于终止日期"));
    EXPECT_EQ(catalogue.ConnectionCount(), 6u);  // its own resource.cli
    catalogue.GetMessage("NVTS003", 936, false);
    EXPECT_EQ(catalogue.ConnectionCount(), 6u);
    TFormTexts form;
    catalogue.TranslateForm("TQryFrm", "Kestrine", 437, form);
    EXPECT_EQ(catalogue.ConnectionCount(), 7u);
  }).join();
}

TEST_F(CatalogueTest, ThreadsComposeConcurrently) {
  TResourceCatalogue catalogue(Context());
  ASSERT_EQ(catalogue.GetCharset(), 936);
  const std::string expected = Gbk("从1到2");
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  // Six threads each make 300 message and 300 translation calls on one catalogue; failures go into
  // an atomic checked after the joins, and translations also read resource.cli, so each thread
  // adds one connection.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        if (catalogue.GetMessage("NVTS001 ;1 ;2", 936, false) != expected) ++wrong;
        if (catalogue.TranslateText(Gbk("查询(&Q)"), 437) != "Query(&Q)") ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(catalogue.ConnectionCount(), 5u + 6u);  // each further thread its own resource.cli
}

TEST_F(CatalogueTest, ConversionTablesAreOptionalAndReleasable) {
  TResourceCatalogue catalogue(Context());
  const std::string gb = Gbk("国际保理业务");
  EXPECT_EQ(catalogue.GbToBig5(gb), Big5("國際保理業務"));
  EXPECT_EQ(catalogue.Big5ToGb(Big5("國際保理業務")), gb);
  EXPECT_EQ(catalogue.GbToBig5(""), "");

  // 27945 bytes is one short of the 27946 that the last Big5 pair at offset 27944 needs; tables
  // already read stay in use until Release, after which the next conversion reloads and the short
  // file turns off both directions.
  std::filesystem::resize_file(fx_.SysData() + "Big5ToGB.dat", 27945);
  EXPECT_EQ(catalogue.GbToBig5(gb), Big5("國際保理業務"));  // still the tables read before
  catalogue.Release();
  EXPECT_EQ(catalogue.GbToBig5(gb), gb);  // one short file disables both directions
  EXPECT_EQ(catalogue.Big5ToGb(Big5("國際")), Big5("國際"));
}

TEST(CatalogueInit, CommonFolderWithAChineseName) {
  // The common folder gets a UTF-8 Chinese name; SysDataDir reports it in GBK bytes and NativePath
  // turns it back into the fixture's path. The environment variable is put back at the end.
  TCatalogueFixture fx("", "共享数据");
  AddRows(fx);
  fx.CopyBuiltTables();
  const char* before = std::getenv("NELVAR_COMMON_APPDATA");
  const std::string saved = before != nullptr ? before : "";
  ASSERT_EQ(setenv("NELVAR_COMMON_APPDATA", fx.Root().c_str(), 1), 0);
  TResourceCatalogue catalogue;  // the default providers read the folder from the environment
  EXPECT_EQ(catalogue.GetMessage("NVTS003", 950, false), Big5("國際保理業務"));
  EXPECT_EQ(catalogue.SysDataDir(), Gbk(fx.SysData()));
  EXPECT_EQ(NativePath(catalogue.SysDataDir()), fx.SysData());
  if (saved.empty()) {
    unsetenv("NELVAR_COMMON_APPDATA");
  } else {
    setenv("NELVAR_COMMON_APPDATA", saved.c_str(), 1);
  }
}

// Sets an environment variable for one scope (unset with nullptr) and puts it back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* before = std::getenv(name);
    // saved_ stays empty when the variable was unset, so the destructor unsets it instead of
    // setting an empty value; name_ is only a pointer, so the name must outlive the object.
    if (before != nullptr) saved_ = before;
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// A client started straight from its build folder sets neither variable (or a desktop's
// XDG_DATA_DIRS that knows nothing of the client): the databases beside the program are found,
// so messages are composed instead of showing their codes.
TEST(CatalogueInit, WithoutASettingTheDatabasesBesideTheProgramAreFound) {
  TCatalogueFixture fx;
  AddRows(fx);
  // The expected share beside the program is the canonical build folder plus /share.
  const std::string buildShare = std::filesystem::canonical(KX_BINARY_DIR).string() + "/share";
  ASSERT_TRUE(std::filesystem::is_directory(buildShare + "/ZVK/Nelvar/SysData"));
  const std::string empty = fx.Root() + "/empty";
  std::filesystem::create_directories(empty);
  // A data folder lacking the client's SysData and an empty value both lead to the share beside
  // the build; a list whose later entry holds the databases yields that entry.
  const std::pair<std::string, std::string> cases[] = {
      {empty, buildShare},                       // a data folder without the client's
      {"", buildShare},                          // none at all
      {"/nonexistent:" + fx.Root(), fx.Root()},  // a later entry that holds them
  };
  ScopedEnv noSetting("NELVAR_COMMON_APPDATA", nullptr);
  for (const auto& [dataDirs, expected] : cases) {
    // Declared inside the loop, each setting is undone before the next case; the outer ScopedEnv
    // restores NELVAR_COMMON_APPDATA at the end.
    ScopedEnv dirs("XDG_DATA_DIRS", dataDirs.c_str());
    EXPECT_EQ(DefaultCommonAppData(), expected) << dataDirs;
  }
  ScopedEnv dirs("XDG_DATA_DIRS", empty.c_str());
  TResourceCatalogue catalogue;
  // NVSM004 comes from the built databases, not the fixture, so a composed text rather than the
  // bare code shows they were found.
  const std::string composed = catalogue.GetMessage("NVSM004", 936, false);
  EXPECT_NE(composed, "NVSM004");
  EXPECT_EQ(composed.substr(0, 6), Gbk("已恢复"));
}

TEST(RegistryIni, ReadsValuesBySectionPath) {
  const std::string ini =
      "; comment\n[Other]\nLanguage=no\n[SOFTWARE\\ZVK\\App\\Application]\r\n"
      "Other=1\r\n  Language =  English  \r\n[Next]\nLanguage=later\n";
  // The value comes from the named section only: the same key in [Other] before it and [Next]
  // after it is ignored; section and key are compared without case and with slash and backslash
  // alike, and the value is trimmed; a missing key or section, or empty text, gives "".
  EXPECT_EQ(RegistryIniValue(ini, "SOFTWARE\\ZVK\\App\\Application", "Language"), "English");
  EXPECT_EQ(RegistryIniValue(ini, "software/zvk/app/application", "LANGUAGE"), "English");
  EXPECT_EQ(RegistryIniValue(ini, "SOFTWARE\\ZVK\\App\\Application", "Missing"), "");
  EXPECT_EQ(RegistryIniValue(ini, "SOFTWARE\\ZVK\\None", "Language"), "");
  EXPECT_EQ(RegistryIniValue("", "A", "B"), "");
}

}  // namespace
