/*
 * Checks TIni's two parsers, LoadFromStream and FromString, against the same texts, then its
 * readers, writers, serialisation and trimming. Dump flattens a TIni into one line per section, in
 * the order that Sections() gives. The table cases pin down where the two parsers differ: blank
 * handling, empty and repeated sections, headers and tokens.
 */
#include "formats/tini.h"

#include <gtest/gtest.h>

namespace {

// Sections and pairs as one line each: "[A] k=v|k2=v2", for compact expectations.
std::string Dump(const TIni& ini) {
  std::string out;
  for (const auto& [name, pairs] : ini.Sections()) {
    out += "[" + name + "]";
    // The first pair is preceded by a space and the rest by '|'; a section with no pairs prints
    // only its header.
    for (std::size_t i = 0; i < pairs.size(); ++i) out += (i ? "|" : " ") + pairs[i].first + "=" + pairs[i].second;
    out += "\n";
  }
  return out;
}

struct ParseCase {
  const char* name;
  std::string text;
  std::string loaded;  // Dump after LoadFromStream
  std::string from;    // Dump after FromString
};

class TIniParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TIniParse, BothParsers) {
  const ParseCase& c = GetParam();
  TIni ini;
  // The stale section never appears in any expectation, so both parsers must discard what the
  // object already held.
  ini.WriteProperty("stale", "k", "v");
  ini.LoadFromStream(c.text);
  EXPECT_EQ(Dump(ini), c.loaded) << "LoadFromStream";
  // Runs on the same object right after LoadFromStream, so FromString must also replace its
  // contents rather than merge.
  ini.FromString(c.text);
  EXPECT_EQ(Dump(ini), c.from) << "FromString";
}

// SpacesAroundEquals shows the line parser keeping "x = 1" as it is and dropping the empty [B],
// while FromString trims the spaces and keeps [B]. In IndentedHeaderWithTrailingBlanks, trimming
// spaces leaves the tab, so the line parser sees no header and drops k=1 as a pair before any
// header.
INSTANTIATE_TEST_SUITE_P(
    Cases, TIniParse,
    ::testing::Values(ParseCase{"Empty", "", "", ""},
                      ParseCase{"SpacesAroundEquals", "[A]\r\nx = 1\r\n[B]\r\n", "[A] x = 1\n", "[A] x=1\n[B]\n"},
                      ParseCase{"PairsBeforeFirstHeaderDropped", "a=1\n[S]\nb=2\n", "[S] b=2\n", "[S] b=2\n"},
                      ParseCase{"SortedByName", "[b]\nk=1\n[a]\nk=2\n", "[a] k=2\n[b] k=1\n", "[a] k=2\n[b] k=1\n"},
                      ParseCase{"RepeatedHeader", "[S]\nk=1\n[T]\nx=0\n[S]\nk=2\n", "[S] k=1|k=2\n[T] x=0\n",
                                "[S] k=2\n[T] x=0\n"},
                      ParseCase{"Comments", "[S]\n;c=1\n#c=2\n  #c=3\nk=1\n", "[S] k=1\n", "[S] k=1\n"},
                      ParseCase{"LineWithoutEquals", "[S]\nword\n", "[S] word=\n", "[S] =\n"},
                      ParseCase{"HeaderNameTrimmedOnlyByLineParser", "[ S ]\nk=1\n", "[S] k=1\n", "[ S ] k=1\n"},
                      ParseCase{"IndentedHeaderWithTrailingBlanks", "  [S] \t\r\nk=1", "", "[S] k=1\n"},
                      ParseCase{"TextAfterBracketIsNoHeader", "[S]\n[T] x\nk=1\n", "[S] [T] x=|k=1\n", "[S] =|k=1\n"},
                      ParseCase{"TabsKept", "[S]\n\tk\t=\tv\t\n", "[S] \tk\t=\tv\t\n", "[S] \tk\t=\tv\t\n"},
                      ParseCase{"TokensRestoredByPairParser", "[S]\nk=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c\n",
                                "[S] k=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c\n", "[S] k=a\r\nb\nc\n"},
                      ParseCase{"GbkBytes", "[\xB2\xCE\xCA\xFD]\n\xC3\xFB=\xD6\xD0\n",
                                "[\xB2\xCE\xCA\xFD] \xC3\xFB=\xD6\xD0\n", "[\xB2\xCE\xCA\xFD] \xC3\xFB=\xD6\xD0\n"},
                      ParseCase{"EmptySectionOnlyFromString", "[A]\n[B]\nk=1\n", "[B] k=1\n", "[A]\n[B] k=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Splits at the first '=', trims spaces from both sides and restores tokens; a line with no '='
// gives an empty key and an empty value, matching FromString's "[S] =" for a bare word.
TEST(TIni, ParsePairStr) {
  struct Case {
    std::string line, key, value;
  };
  for (const Case& c : {Case{"", "", ""}, Case{"novalue", "", ""}, Case{" k = v ", "k", "v"}, Case{"=v", "", "v"},
                        Case{"k=a=b", "k", "a=b"}, Case{"k=x<+Nx7Ytsc/>y", "k", "x\ny"}}) {
    const NVPair pair = TIni::ParsePairStr(c.line);
    EXPECT_EQ(pair.first, c.key) << c.line;
    EXPECT_EQ(pair.second, c.value) << c.line;
  }
}

// GetProperty returns the first of duplicate keys, while GetSectionAsProperty ends up with the
// last one. GetKey searches by value.
TEST(TIni, ReadersAndWriters) {
  TIni ini;
  ini.LoadFromStream("[S]\nk=1\nk=2\nj=3\n");
  EXPECT_EQ(ini.GetProperty("S", "k"), "1") << "first of duplicate keys";
  EXPECT_EQ(ini.GetSectionAsProperty("S").at("k"), "2") << "last of duplicate keys";
  EXPECT_TRUE(ini.ContainsKey("S", "j"));
  EXPECT_FALSE(ini.ContainsKey("S", "z"));
  EXPECT_EQ(ini.GetKey("S", "3"), "j");
  EXPECT_EQ(ini.GetKey("S", "9"), "");
  EXPECT_EQ(ini.ListKey("S"), (NVStringVector{"k", "k", "j"}));

  // GetProperty, ContainsKey and HasSection leave a missing section absent, while GetSection,
  // GetSectionAsProperty and ListKey create it empty, which is why ListSection lists G1, G2 and
  // G3.
  EXPECT_EQ(ini.GetProperty("missing", "k"), "");
  EXPECT_FALSE(ini.ContainsKey("missing", "k"));
  EXPECT_FALSE(ini.HasSection("missing")) << "plain readers must not create sections";
  EXPECT_TRUE(ini.GetSection("G1").empty());
  EXPECT_TRUE(ini.GetSectionAsProperty("G2").empty());
  EXPECT_TRUE(ini.ListKey("G3").empty());
  EXPECT_EQ(ini.ListSection(), (NVStringVector{"G1", "G2", "G3", "S"}));

  // Replaces the first matching key in place, appends an unknown key at the end and creates a
  // missing section.
  ini.WriteProperty("S", "k", "9");
  ini.WriteProperty("S", "new", "n");
  ini.WriteProperty("W", "a", "b");
  EXPECT_EQ(Dump(ini), "[G1]\n[G2]\n[G3]\n[S] k=9|k=2|j=3|new=n\n[W] a=b\n");

  // The NVProperty form replaces the whole section with its pairs in sorted order, and AddProperty
  // appends to it; AddSection parses lines so that a bare word becomes a key with an empty value.
  ini.WriteProperty("S", NVProperty{{"z", "1"}, {"a", "2"}});
  ini.AddProperty("S", NVProperty{{"m", "3"}});
  EXPECT_EQ(ini.GetSection("S"), (NVPairVector{{"a", "2"}, {"z", "1"}, {"m", "3"}}));
  ini.AddSection("S", {"q =r", "bare"});
  EXPECT_EQ(ini.GetSection("S").back(), (NVPair{"bare", ""}));

  // With G1, G2, G3, S and W there are five sections; GetSectionName counts from 0, so index 3 is
  // "S", and 5 or -1 gives "".
  EXPECT_EQ(ini.GetSize(), 5);
  EXPECT_EQ(ini.GetSectionName(3), "S");
  EXPECT_EQ(ini.GetSectionName(5), "");
  EXPECT_EQ(ini.GetSectionName(-1), "");
}

// ToString sorts the sections but keeps pairs in stored order (b before a) and ends every line
// with CR LF; reading that text with either parser reproduces it exactly.
TEST(TIni, ToStringRoundTripsThroughBothParsers) {
  TIni ini;
  ini.LoadFromStream("[Z]\nb=2\na=1\n[A]\nk=\xD6\xD0\xCE\xC4\n");
  const std::string text = ini.ToString();
  EXPECT_EQ(text, "[A]\r\nk=\xD6\xD0\xCE\xC4\r\n[Z]\r\nb=2\r\na=1\r\n");
  TIni again;
  again.LoadFromStream(text);
  EXPECT_EQ(again.ToString(), text);
  again.FromString(text);
  EXPECT_EQ(again.ToString(), text);
}

// Only spaces are trimmed: tabs, CR and LF stay.
TEST(TIni, TrimOnlySpaces) {
  EXPECT_EQ(TIni::Trim("  \ta b\t  "), "\ta b\t");
  EXPECT_EQ(TIni::TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TIni::TrimRight("  a  "), "  a");
  EXPECT_EQ(TIni::Trim("    "), "");
  EXPECT_EQ(TIni::Trim("\r\n"), "\r\n");
}

}  // namespace
