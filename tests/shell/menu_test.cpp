// The menu filter and the permission set, and the command text conversion.
#include <gtest/gtest.h>

#include <iconv.h>

#include <fstream>
#include <map>
#include <sstream>

#include "shell/core/menuconfig.h"
#include "shell/core/menutext.h"
#include "testhost.h"

namespace {

// Reads in binary so CR LF and GBK bytes are compared exactly. An unreadable file yields empty
// text.
std::string Golden(const char* name) {
  std::ifstream in(std::string(KX_SOURCE_DIR "/tests/shell/golden/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on CR LF and requires the text to end with one. "A\r\nB" gives one line, leaves start at
// 3 against size 4, and fails. Empty text gives no lines and passes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text must end with CR LF";
  return lines;
}

TPermissionSet Set(std::initializer_list<const char*> keys) {
  TPermissionSet set;
  for (const char* key : keys) set[key] = "1";
  return set;
}

bool Holds(const std::string& menu, const std::string& needle) { return menu.find(needle) != std::string::npos; }

// Holding both the A and O keys of N33010 yields the full golden menu of 35 lines. Keys of another
// business code give an empty menu.
TEST(MenuFilter, RolesChooseTheLines) {
  const std::string all = Golden("menu_both.gbk");
  ASSERT_EQ(Lines(all).size(), 35u);
  EXPECT_EQ(FilterMenu(MenuText(), Set({"N33010A", "N33010O"}), ""), all);
  EXPECT_EQ(FilterMenu(MenuText(), Set({"N00000A", "N00000O", "M", "G"}), ""), "");

  std::string operatorMenu = FilterMenu(MenuText(), Set({"N33010O"}), "");
  EXPECT_EQ(Lines(operatorMenu).size(), 32u);
  // The trailing space keeps ";COMMAND=1 " from matching ";COMMAND=11" or ";COMMAND=13".
  EXPECT_FALSE(Holds(operatorMenu, ";COMMAND=8 "));
  EXPECT_FALSE(Holds(operatorMenu, ";COMMAND=13 "));
  EXPECT_FALSE(Holds(operatorMenu, "KEY=N33010Auth"));
  EXPECT_TRUE(Holds(operatorMenu, "KEY=N33010ViewNote ;COMMAND=24"));

  std::string approverMenu = FilterMenu(MenuText(), Set({"N33010A"}), "");
  // The approver loses commands 1 to 6 and 11 and keeps 28 of the 35 lines.
  EXPECT_EQ(Lines(approverMenu).size(), 28u);
  for (const char* gone :
       {";COMMAND=1 ", ";COMMAND=2 ", ";COMMAND=3 ", ";COMMAND=4 ", ";COMMAND=5 ", ";COMMAND=6 ", ";COMMAND=11 "})
    EXPECT_FALSE(Holds(approverMenu, gone)) << gone;
  EXPECT_TRUE(Holds(approverMenu, "KEY=N33010Auth ;COMMAND=8\r\n"));
}

TEST(MenuFilter, ConditionTagsVersionExclusionAndShortFields) {
  // Each line is a caption followed by |-separated fields. For {N33010O, M, G} under V3: A is kept
  // (O grants, ^M needs M), B is kept (~V2 excludes only V2), C and D are dropped, and E is kept
  // since the short field N3301 does not block it. The empty line is dropped.
  const std::string text =
      "A|N33010AO^M\r\n"
      "B|~V2|N33010O\r\n"
      "C|N33010\r\n"
      "D\r\n"
      "E|N3301|N33010O^MG\r\n"
      "\r\n";
  EXPECT_EQ(FilterMenu(text, Set({"N33010O", "M", "G"}), "V3"), "A\r\nB\r\nE\r\n");
  // Under V2, B is excluded and E lacks G, so only A remains.
  EXPECT_EQ(FilterMenu(text, Set({"N33010O", "M"}), "V2"), "A\r\n");
  // Without M, A and E fail their ^ conditions, and with an empty version B is dropped too.
  EXPECT_EQ(FilterMenu(text, Set({"N33010O"}), ""), "");
  EXPECT_EQ(FilterMenu(text, Set({"N33010A", "M"}), "V3"), "A\r\n");
}

TEST(MenuFilter, FieldCheck) {
  // Letters after the six-character code are alternatives, any one of which grants. After ^ every
  // letter must be held: C is held, but P is not, so ^CP fails. A field without a role letter, or
  // starting with ~, never grants.
  auto set = Set({"N33010O", "C"});
  EXPECT_TRUE(FieldGrants("N33010AO", set));
  EXPECT_TRUE(FieldGrants("N33010O^C", set));
  EXPECT_FALSE(FieldGrants("N33010O^CP", set));
  EXPECT_FALSE(FieldGrants("N33010A", set));
  EXPECT_FALSE(FieldGrants("N33010", set));
  EXPECT_FALSE(FieldGrants("~N33010O", set));
}

TEST(MenuFilter, CommandPermittedFollowsTheFilteredMenu) {
  std::string operatorMenu = FilterMenu(MenuText(), Set({"N33010O"}), "");
  // Permission is judged from the filtered text only, so the operator holds 1 and 24 but not 8 or
  // 13, and the approver lacks 1.
  EXPECT_TRUE(CommandPermitted(operatorMenu, 1));
  EXPECT_TRUE(CommandPermitted(operatorMenu, 24));
  EXPECT_FALSE(CommandPermitted(operatorMenu, 8));
  EXPECT_FALSE(CommandPermitted(operatorMenu, 13));
  EXPECT_FALSE(CommandPermitted(FilterMenu(MenuText(), Set({"N33010A"}), ""), 1));
}

// Builds charset-specific bytes at run time from UTF-8 literals. The output is sized at twice the
// input plus 4 and then trimmed to the bytes iconv wrote.
std::string Encode(const std::string& utf8, const char* charset) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The captions change language; the depth, the command and the status stay; the text stays GBK.
TEST(MenuLanguage, CaptionsAreTranslatedAndTheMenuStaysGbk) {
  // Three captions, of which the third has no translation. Under 437 the first two become English,
  // the untranslated one keeps its GBK bytes, and the depth marks, COMMAND and STATUS fields are
  // unchanged.
  const std::string menu = "[ONLINE-MENU]\r\nMENU=" + Encode("国际业务查询(&Y)", "GBK") +
                           " ;STATUS=ENABLED\r\nMENU=//" + Encode("收汇明细查询(&C)", "GBK") +
                           " ;COMMAND=16 ;STATUS=ENABLED\r\nMENU=//" + Encode("新功能", "GBK") + " ;COMMAND=99\r\n";
  std::map<std::string, std::string> english{{Encode("国际业务查询(&Y)", "GBK"), "International queries(&Y)"},
                                             {Encode("收汇明细查询(&C)", "GBK"), "Collection detail query(&C)"}};
  auto toEnglish = [&](const std::string& caption) { return english.contains(caption) ? english[caption] : caption; };
  EXPECT_EQ(TranslateMenu(menu, 437, toEnglish),
            "[ONLINE-MENU]\r\nMENU=International queries(&Y) ;STATUS=ENABLED\r\n"
            "MENU=//Collection detail query(&C) ;COMMAND=16 ;STATUS=ENABLED\r\nMENU=//" +
                Encode("新功能", "GBK") + " ;COMMAND=99\r\n");
  // Translation leaves the command numbers where CommandPermitted finds them.
  EXPECT_TRUE(CommandPermitted(TranslateMenu(menu, 437, toEnglish), 16));

  // Under 950 the catalogue answers in Big5; the host gets the traditional characters in GBK.
  auto toBig5 = [&](const std::string& caption) {
    return caption == Encode("收汇明细查询(&C)", "GBK") ? Encode("收匯明細查詢(&C)", "BIG5") : caption;
  };
  // The callback's Big5 caption is written into the result as GBK bytes. A caption the callback
  // returns unchanged stays in GBK.
  const std::string traditional = TranslateMenu(menu, 950, toBig5);
  EXPECT_TRUE(Holds(traditional, "MENU=//" + Encode("收匯明細查詢(&C)", "GBK") + " ;COMMAND=16"));
  EXPECT_TRUE(Holds(traditional, "MENU=" + Encode("国际业务查询(&Y)", "GBK") + " ;STATUS"));

  // Under 936 the menu comes back unchanged even though the callback would translate.
  EXPECT_EQ(TranslateMenu(menu, 936, toEnglish), menu);
}

// The cases follow strtol with base 0. Leading spaces and a sign are accepted, 0x or 0X means hex
// (0x18 is 24), parsing stops at the first non-digit, and no digits at all gives 0.
TEST(CommandText, CLibraryRules) {
  struct Case {
    const char* text;
    long number;
  } cases[] = {{"0x18", 24}, {"0X18", 24}, {"24abc", 24}, {"abc", 0},  {"", 0},   {"  -3", -3},
               {"0x", 0},    {"8", 8},     {"+7", 7},     {"0xzz", 0}, {"1 2", 1}};
  for (const auto& c : cases) EXPECT_EQ(ParseCommandText(c.text), c.number) << c.text;
}

class PermissionSet : public ::testing::Test {
 protected:
  static TestHost& Host() {
    static TestHost host;
    return host;
  }
  // Rights give N33010 BUSOPR and BUSQRY and N20000 BUSAUT. The rows below overwrite the user
  // values per case.
  void SetUp() override {
    Host().Reset();
    auto& ctx = THostContext::Instance();
    Host().SetRights({{"N33010", "BUSOPR"}, {"N20000", "BUSAUT"}, {"N33010", "BUSQRY"}});
    ctx.SetText("SYS:CORP:CORPTYPE", "C");
    ctx.SetText("SYS:CORP:RELNBR", "R1");
    ctx.SetText("SYS:CORP:GRPRELNBR", "R1");
    ctx.SetText("SYS:USER:ADMTYPE", "S");
    ctx.SetInt("SYS:USER:CERTLOGIN", 0);
  }
};

// Keys come back in sorted order, each with the value "1". In the first row, BUSOPR on N33010
// gives N33010O and BUSAUT on N20000 gives N20000A, while BUSQRY adds no key. Status 7 matches
// status 0 except that N00000O is missing.
TEST_F(PermissionSet, FromTheHostContext) {
  auto& ctx = THostContext::Instance();
  struct Case {
    int status;
    const char* corpType;
    const char* admType;
    int certLogin;
    int charset;
    std::vector<std::string> keys;
  } cases[] = {
      {0, "C", "S", 0, 936, {"G", "N", "N00000A", "N00000G", "N00000O", "N20000A", "N33010O"}},
      {2, "G", "S", 0, 950, {"B", "M", "N00000A", "N00000B", "N00000F", "N20000A", "N33010O"}},
      {1,
       "Gx",
       "P",
       1,
       437,
       {"C", "E", "M", "N00000A", "N00000C", "N00000E", "N00000L", "N00000P", "N20000A", "N33010O", "P"}},
      {1, "C", "S", 0, 1252, {"N", "N00000A", "N00000L", "N00000S", "N20000A", "N33010O"}},
      {7, "C", "S", 0, 936, {"G", "N", "N00000A", "N00000G", "N20000A", "N33010O"}},
  };
  for (const auto& c : cases) {
    ctx.SetLong("SYS:USER:STATUS", c.status);
    ctx.SetText("SYS:CORP:CORPTYPE", c.corpType);
    ctx.SetText("SYS:USER:ADMTYPE", c.admType);
    ctx.SetInt("SYS:USER:CERTLOGIN", c.certLogin);
    std::vector<std::string> keys;
    for (const auto& [key, value] : ReadPermissionSet(c.charset)) {
      keys.push_back(key);
      EXPECT_EQ(value, "1");
    }
    EXPECT_EQ(keys, c.keys) << "status " << c.status;
  }
  // With GRPRELNBR differing from RELNBR, corp type G yields N, which the matching-numbers row for
  // G did not.
  ctx.SetText("SYS:CORP:GRPRELNBR", "R2");
  ctx.SetText("SYS:CORP:CORPTYPE", "G");
  EXPECT_TRUE(ReadPermissionSet(936).contains("N"));
}

TEST_F(PermissionSet, BuildUserMenuHonoursTheVersionKeyAndRaisesOnAMissingValue) {
  THostContext::Instance().SetLong("SYS:USER:STATUS", 1);
  // With these values BUILDUserMenu equals filtering the menu text by the 936 permission set with
  // an empty version.
  EXPECT_EQ(BuildUserMenu(), FilterMenu(MenuText(), ReadPermissionSet(936), ""));
  THostContext::Instance().RemoveText("SYS:CORP:CORPTYPE");
  // Unlike GetConfig in module_test, which returns an empty menu, BuildUserMenu raises when
  // CORPTYPE is missing.
  EXPECT_THROW(BuildUserMenu(), TException);
}

}  // namespace
