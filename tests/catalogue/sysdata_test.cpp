// The system data the build made from resources/catalogue: every message code the module uses is
// there in all three code pages with the same placeholders, and the generator refuses bad sources.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "cataloguefixture.h"
#include "shell/catalogue/resourcecatalogue.h"

namespace {

// KX_BINARY_DIR is a compile-time definition naming the build tree; the generated databases lie
// under its share folder.
const std::string kShare = std::string(KX_BINARY_DIR) + "/share";
const std::string kSysData = kShare + "/ZVK/Nelvar/SysData/";

// Points common application data at the built share folder and answers every registry lookup,
// whatever key and value name, with language.
TCatalogueContext BuiltContext(const std::string& language) {
  TCatalogueContext context;
  context.commonAppData = [] { return kShare; };
  context.registryValue = [language](const std::string&, const std::string&) { return language; };
  return context;
}

// "%1".."%9" that occur in a text.
std::set<char> Placeholders(const std::string& text) {
  std::set<char> found;
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    // Only a digit 1-9 right after a percent sign counts, and each digit is kept once: "%1 of %1,
    // 50%" gives {'1'}.
    if (at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') found.insert(text[at + 1]);
  }
  return found;
}

TEST(BuiltSysData, HoldsEveryMessageCodeInEveryLanguage) {
  const char* codes[] = {
      "BCL0004", "CPC0030", "NVAC022", "NVAC025", "NVAP003", "NVFR003", "NVFR036", "NVFR037", "NVFR039", "NVFR040",
      "NVIF000", "NVIF001", "NVIF002", "NVIF003", "NVIF004", "NVIF005", "NVIF006", "NVIF007", "NVIF008", "NVIF009",
      "NVIF010", "NVIF011", "NVIF012", "NVIF013", "NVIF014", "NVIF015", "NVIF016", "NVIF017", "NVIF018", "NVIF019",
      "NVIF020", "NVIF021", "NVIF022", "NVIF023", "NVIF024", "NVIF025", "NVIF026", "NVIF027", "NVIF028", "NVIF029",
      "NVIF030", "NVIF031", "NVIF032", "NVIF033", "NVIF034", "NVIF035", "NVIF036", "NVMF055", "NVMF132", "NVMF133",
      "NVMF134", "NVMF135", "NVMF136", "NVMF137", "NVMF138", "NVMF701", "NVPR000", "SDK0002"};
  // The empty language does not matter here because every lookup below passes its charset
  // explicitly.
  TResourceCatalogue catalogue(BuiltContext(""));
  for (const char* code : codes) {
    for (int charset : {936, 950, 437}) {
      // A result equal to the code itself counts as a missing entry, so any other text means the
      // code exists in that charset.
      EXPECT_NE(catalogue.GetResource(code, charset, TResourceCatalogue::kClientMessage, false), code)
          << code << " in " << charset;
    }
  }
  for (int charset : {936, 950, 437}) {
    for (const char* code : {"FSSC019", "FSSC020"}) {
      EXPECT_NE(catalogue.GetResource(code, charset, TResourceCatalogue::kServerMessage, false), code)
          << code << " in " << charset;
    }
  }
  // The input is the code, padding, ';' and an argument; the argument takes the placeholder's
  // place, here 100 into the date-range text.
  EXPECT_EQ(catalogue.GetMessage("NVAC025  ;100", 936, false), Gbk("查询的日期范围不能超过100天！"));
  EXPECT_EQ(catalogue.GetMessage("NVIF003  ;7", 950, false), Big5("共7筆"));
  EXPECT_EQ(catalogue.GetMessage("NVIF002  ;INV-1", 437, false), "Invoice number INV-1 is already in the list.");
}

TEST(BuiltSysData, TranslationsKeepThePlaceholders) {
  sqlite3* db = nullptr;
  // Reads the built resource.cli read-only through the linked SQLite, without the catalogue.
  ASSERT_EQ(sqlite3_open_v2((kSysData + "resource.cli").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select msgid, charset, content from msgstrings", -1, &stmt, nullptr), SQLITE_OK);
  std::map<std::string, std::map<int, std::set<char>>> found;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    // found maps msgid, then charset, to that translation's placeholder digits; a repeated msgid
    // and charset pair keeps the last row read.
    found[id][sqlite3_column_int(stmt, 1)] = Placeholders(text);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  // Requiring more than 50 ids keeps an empty or truncated database from passing the loop with
  // nothing to check.
  ASSERT_GT(found.size(), 50u);
  for (const auto& [id, byCharset] : found) {
    EXPECT_EQ(byCharset.size(), 3u) << id;
    for (const auto& [charset, placeholders] : byCharset) {
      // Each charset is compared with the first in the map, the lowest number, so all three must
      // share the same digits.
      EXPECT_EQ(placeholders, byCharset.begin()->second) << id << " in " << charset;
    }
  }
}

TEST(BuiltSysData, LanguagesStringsAndWindowTexts) {
  const std::pair<std::string, int> languages[] = {
      {"English", 437}, {Gbk("繁體中文"), 950}, {Gbk("简体中文"), 936}, {"zh_TW", 950}};
  for (const auto& [name, charset] : languages) {
    TResourceCatalogue catalogue(BuiltContext(name));
    EXPECT_EQ(catalogue.GetCharset(), charset) << name;
  }
  TResourceCatalogue catalogue(BuiltContext("English"));
  EXPECT_EQ(catalogue.TranslateText(Gbk("查询(&Q)")), "Query(&Q)");
  // The second argument picks the target charset over the English setting, so the text comes back
  // in Big5.
  EXPECT_EQ(catalogue.TranslateText(Gbk("额度申请经办(&A)"), 950), Big5("額度申請經辦(&A)"));
  TFormTexts form;
  ASSERT_TRUE(catalogue.TranslateForm("TLimitApplyFrm", form));
  ASSERT_EQ(form["TLimitApplyFrm"].size(), 1u);
  EXPECT_EQ(form["TLimitApplyFrm"][0].content, "Limit application");
  EXPECT_TRUE(catalogue.GetTransformParas("ANY").empty());
}

TEST(Generator, RefusesTextsACodePageCannotHold) {
  TCatalogueFixture fx;
  const std::string sources = fx.Root() + "/sources";
  // Works on a copy of the sources, so appending a bad row leaves the source tree untouched.
  std::filesystem::copy(std::string(KX_SOURCE_DIR) + "/resources/catalogue", sources);
  {
    std::ofstream messages(sources + "/messages.tsv", std::ios::app);
    // A tab-separated row with the code and three translations; the enclosing block closes the
    // stream so the row is on disk before the generator runs.
    messages << "NVZZ001\t"
             << "好\t"
             << "好\t"
             << "好\n";  // no 好 in code page 437
  }
  const std::string out = fx.Root() + "/out";
  std::filesystem::create_directories(out);
  const std::string log = fx.Root() + "/log.txt";
  const std::string command =
      std::string(KX_BINARY_DIR) + "/bin/kx_resgen databases '" + sources + "' '" + out + "' 2>'" + log + "'";
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream in(log);
  std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("messages.tsv:"), std::string::npos) << message;
  EXPECT_NE(message.find("code page 437"), std::string::npos) << message;
}

}  // namespace
