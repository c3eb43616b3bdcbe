/*
 * Checks TGbBig5Tables, loaded from the build's SysData, against three independent references: the
 * generator's tab-separated mapping files, iconv's decoding of both sides, and ReferenceConvert,
 * which applies the pair rules byte by byte over the raw table files. Every GB2312 and Big5 code
 * is converted one at a time, random mixed texts are compared whole, the offset functions are
 * pinned to the table layout, and loading is shown to fail for both directions when one file is
 * missing or short. The test fixture loads the tables once per test in SetUp.
 */
#include "shell/catalogue/gbbig5.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "cataloguefixture.h"

namespace {

const std::string kBuiltSysData = std::string(KX_BINARY_DIR) + "/share/ZVK/Nelvar/SysData/";
const std::string kMappingDir = std::string(KX_BINARY_DIR) + "/resgen/";

struct Mapping {
  std::string sourceChar;  // UTF-8
  std::string targetChar;  // UTF-8, "-" when replaced
  std::string targetHex;   // "-" when replaced
};

// gb2big5.txt / big5gb.txt: hex code, source character, target character, target hex.
std::map<std::string, Mapping> ReadMapping(const std::string& file) {
  // Rows are keyed by the source code as Hex writes it, so a code repeated later in the file wins;
  // a missing file yields an empty map, which the size assertions in the tests catch.
  std::map<std::string, Mapping> rows;
  std::ifstream in(kMappingDir + file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string hex;
    Mapping m;
    std::getline(cells, hex, '\t');
    std::getline(cells, m.sourceChar, '\t');
    std::getline(cells, m.targetChar, '\t');
    std::getline(cells, m.targetHex, '\t');
    rows[hex] = m;
  }
  return rows;
}

// Two upper-case digits per byte, e.g. the bytes 0xB9 0xFA give "B9FA", the form in which mapping
// keys are looked up.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The bytes decoded from `encoding` to UTF-8 by iconv, independently of the generator.
std::string Decode(const std::string& bytes, const char* encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  // Sixteen bytes hold the UTF-8 of the single two-byte characters this is used on; a failed
  // conversion returns a marker that fails the comparison instead of aborting.
  std::string out(16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return "(undecodable)";
  out.resize(out.size() - outLeft);
  return out;
}

class GbBig5Test : public ::testing::Test {
 protected:
  // An assertion in SetUp stops the test before any conversion runs on tables that did not load.
  void SetUp() override { ASSERT_TRUE(tables_.Load(kBuiltSysData)); }
  TGbBig5Tables tables_;
};

TEST_F(GbBig5Test, EveryGb2312CharacterFollowsTheMapping) {
  const auto mapping = ReadMapping("gb2big5.txt");
  ASSERT_GT(mapping.size(), 20000u);
  int checked = 0, replaced = 0;
  // Walks lead A1..F7 and trail A1..FE, 87 × 94 = 8178 codes; each must give exactly two bytes,
  // and a code with no mapping row must give the same replacement pair as a row marked "-".
  for (int lead = 0xA1; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const std::string gb{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string big5 = tables_.GbToBig5(gb);
      ASSERT_EQ(big5.size(), 2u);
      auto row = mapping.find(Hex(gb));
      if (row == mapping.end()) {  // no GB2312 character at this code
        EXPECT_EQ(big5, "\xA1\x48") << Hex(gb);
        continue;
      }
      ++checked;
      // The source column is compared with iconv's GBK decoding too, so the mapping file itself is
      // checked.
      EXPECT_EQ(Decode(gb, "GBK"), row->second.sourceChar) << Hex(gb);
      if (row->second.targetHex == "-") {
        ++replaced;
        EXPECT_EQ(big5, "\xA1\x48") << Hex(gb);
        continue;
      }
      EXPECT_EQ(Hex(big5), row->second.targetHex) << Hex(gb);
      EXPECT_EQ(Decode(big5, "CP950"), row->second.targetChar) << Hex(gb);
    }
  }
  EXPECT_EQ(checked, 7445 + 33);  // GB2312's hanzi and symbols as GBK decodes them
  // Without the traditional mapping about a third of the hanzi would be lost; what is left are
  // symbols Big5 lacks (kana, Cyrillic, pinyin, box drawing) and rare hanzi.
  EXPECT_LT(replaced, 700);
}

TEST_F(GbBig5Test, EveryBig5CharacterFollowsTheMapping) {
  const auto mapping = ReadMapping("big5gb.txt");
  ASSERT_GT(mapping.size(), 13000u);
  // Big5 trails are 40..7E and A1..FE, 157 per lead, so the loop skips 7F..A0; a code with no row
  // and a code marked "-" both expect the replacement pair.
  for (int lead = 0xA1; lead <= 0xF9; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;
      const std::string big5{static_cast<char>(lead), static_cast<char>(trail)};
      auto row = mapping.find(Hex(big5));
      const std::string gb = tables_.Big5ToGb(big5);
      if (row == mapping.end() || row->second.targetHex == "-") {
        EXPECT_EQ(gb, "\xA3\xBF") << Hex(big5);
        continue;
      }
      EXPECT_EQ(Hex(gb), row->second.targetHex) << Hex(big5);
      EXPECT_EQ(Decode(gb, "GBK"), row->second.targetChar) << Hex(big5);
    }
  }
}

TEST_F(GbBig5Test, ConvertsTexts) {
  const std::pair<std::string, std::string> pairs[] = {
      {"国际保理业务", "國際保理業務"},
      {"发票转让申请，进口保理！", "發票轉讓申請，進口保理！"},
      {"Limit 100 USD 额度", "Limit 100 USD 額度"},
  };
  for (const auto& [simplified, traditional] : pairs) {
    // Each pair is converted both ways, so ASCII and full-width punctuation must pass through
    // unchanged in both directions.
    EXPECT_EQ(tables_.GbToBig5(Gbk(simplified)), Big5(traditional)) << simplified;
    EXPECT_EQ(tables_.Big5ToGb(Big5(traditional)), Gbk(simplified)) << traditional;
  }
}

TEST_F(GbBig5Test, KeepsBytesThatFormNoPair) {
  const std::string guo = Gbk("国");
  const std::string kuo = Big5("國");
  struct Case {
    std::string in, gbToBig5, big5ToGb;
  };
  const Case cases[] = {
      {"", "", ""},
      {"plain ASCII", "plain ASCII", "plain ASCII"},
      {guo + "\xB9", kuo + "\xB9", "?"},        // a trailing lead byte stays
      {"\x81\x20x", "\x81\x20x", "\x81\x20x"},  // lead + non-trail: both copied
      {"\xB9\x7F", "\xB9\x7F", "\xB9\x7F"},     // 0x7F is no trail byte
  };
  // In GB a lead byte at the end has no trail and is copied alone, while 0x81 followed by the
  // non-trail 0x20 is copied as one two-byte unit.
  for (const Case& c : cases) {
    EXPECT_EQ(tables_.GbToBig5(c.in), c.gbToBig5) << Hex(c.in);
  }
  // In Big5 a lead before an invalid trail is copied alone and the next byte examined afresh, so
  // A4 80 'a' comes out byte by byte; FA is no Big5 lead at all.
  EXPECT_EQ(tables_.Big5ToGb(kuo + "\xA4"), Gbk("国") + "\xA4");
  EXPECT_EQ(tables_.Big5ToGb("\xFA\x40"), "\xFA\x40");  // lead outside A1..F9
  EXPECT_EQ(tables_.Big5ToGb("\xA4\x80"
                             "a"),
            "\xA4\x80"
            "a");  // no trail: byte by byte
}

// The conversion rules written out byte by byte over the raw table files: the reference that the
// table-driven conversion (which takes eight bytes at a time where it can) must match.
std::string ReferenceConvert(const std::string& text, const std::string& table, bool gbRules) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // GB leads are 81..FE and Big5 leads A1..F9; a non-lead, or a lead in the last position, is
    // copied as a single byte.
    const bool isLead = gbRules ? lead >= 0x81 && lead <= 0xFE : lead >= 0xA1 && lead <= 0xF9;
    if (!isLead || i + 1 == text.size()) {
      out += text[i++];
      continue;
    }
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    const long at = gbRules ? TGbBig5Tables::GbIndex(lead, trail) : TGbBig5Tables::Big5Index(lead, trail);
    // An invalid Big5 pair copies only its lead, so its second byte may start the next pair; an
    // invalid GB pair falls through and is copied whole as two bytes.
    if (at < 0 && !gbRules) {
      out += text[i++];
      continue;
    }
    // A valid offset reads the two bytes stored there, e.g. GB A1 40 reads offsets 12160 and
    // 12161; an offset beyond the end of the table copies the pair unchanged.
    out += at >= 0 && static_cast<size_t>(at) + 1 < table.size() ? table.substr(static_cast<size_t>(at), 2)
                                                                 : text.substr(i, 2);
    i += 2;
  }
  return out;
}

TEST_F(GbBig5Test, LongMixedTextsMatchTheByteByByteRules) {
  std::ifstream gbFile(kBuiltSysData + TGbBig5Tables::kGbToBig5File, std::ios::binary);
  std::ifstream big5File(kBuiltSysData + TGbBig5Tables::kBig5ToGbFile, std::ios::binary);
  const std::string gbTable{std::istreambuf_iterator<char>(gbFile), {}};
  const std::string big5Table{std::istreambuf_iterator<char>(big5File), {}};
  // A fixed seed makes every run generate the same 2000 texts.
  std::mt19937 rng(5);
  // Runs of ASCII, of lead bytes (whole pairs or not), lone 0x80 and 0xFF, invalid trails, and
  // texts that end in a lead byte, at every alignment.
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int pieces = static_cast<int>(rng() % 12);
    for (int p = 0; p < pieces; ++p) {
      const int length = static_cast<int>(rng() % 20);
      // Up to 11 pieces of up to 19 bytes each: printable ASCII 20..7E, Big5 lead-range bytes
      // A1..F9, high bytes 80..FF, or any byte at all.
      switch (rng() % 4) {
        case 0:
          for (int i = 0; i < length; ++i) text += static_cast<char>(0x20 + rng() % 0x5F);
          break;
        case 1:
          for (int i = 0; i < length; ++i) text += static_cast<char>(0xA1 + rng() % 0x59);
          break;
        case 2:
          for (int i = 0; i < length; ++i) text += static_cast<char>(0x80 + rng() % 0x80);
          break;
        default:
          for (int i = 0; i < length; ++i) text += static_cast<char>(rng() % 0x100);
      }
    }
    // Comparing hex strings makes a failing text readable in the message.
    ASSERT_EQ(Hex(tables_.GbToBig5(text)), Hex(ReferenceConvert(text, gbTable, true))) << Hex(text);
    ASSERT_EQ(Hex(tables_.Big5ToGb(text)), Hex(ReferenceConvert(text, big5Table, false))) << Hex(text);
  }
}

TEST(GbBig5Index, FollowsTheTableLayout) {
  struct Case {
    int lead, trail;
    long gb, big5;
  };
  // Offsets are twice a pair number. GB: (lead−0x81)×190 plus the trail's place, where 40..7E
  // count from 0 and 80..FE from 63, so A1 A1 is (32×190+96)×2. Big5: (lead−0xA1)×157 plus 40..7E
  // from 0 and A1..FE from 63, so F9 FE is (88×157+156)×2 = 27944. Trail 7F, trail FF and lead 80
  // give -1 in both.
  const Case cases[] = {
      {0x81, 0x40, 0, -1},
      {0x81, 0x7E, 62 * 2, -1},
      {0x81, 0x80, 63 * 2, -1},
      {0x81, 0x7F, -1, -1},
      {0x80, 0x40, -1, -1},
      {0xA1, 0x40, (0x20 * 190) * 2, 0},
      {0xA1, 0x7E, (0x20 * 190 + 62) * 2, 62 * 2},
      {0xA1, 0xA1, (0x20 * 190 + 96) * 2, 63 * 2},
      {0xA1, 0xA0, (0x20 * 190 + 95) * 2, -1},
      {0xF9, 0xFE, (0x78 * 190 + 189) * 2, 27944},
      {0xFE, 0xFE, 47878, -1},
      {0xFE, 0xFF, -1, -1},
  };
  for (const Case& c : cases) {
    auto lead = static_cast<unsigned char>(c.lead);
    auto trail = static_cast<unsigned char>(c.trail);
    EXPECT_EQ(TGbBig5Tables::GbIndex(lead, trail), c.gb) << std::hex << c.lead << c.trail;
    EXPECT_EQ(TGbBig5Tables::Big5Index(lead, trail), c.big5) << std::hex << c.lead << c.trail;
  }
}

TEST(GbBig5Load, ShortOrMissingTableDisablesBoth) {
  TCatalogueFixture fx;
  TGbBig5Tables tables;
  // The fresh fixture holds no .dat files, so the first Load fails.
  EXPECT_FALSE(tables.Load(fx.SysData()));
  fx.CopyBuiltTables();
  std::filesystem::resize_file(fx.SysData() + "GBToBig5.dat", TGbBig5Tables::kGbToBig5Size - 1);
  EXPECT_FALSE(tables.Load(fx.SysData()));
  // After a failed Load the Big5 direction copies its input too, although only the GB file is
  // short.
  EXPECT_EQ(tables.Big5ToGb(Big5("國")), Big5("國"));
  std::filesystem::resize_file(fx.SysData() + "GBToBig5.dat", TGbBig5Tables::kGbToBig5Size + 5);
  // A longer file is accepted, and the same object loads successfully after having failed.
  EXPECT_TRUE(tables.Load(fx.SysData()));
}

}  // namespace
