/*
 * Checks TIniPlus, the record-set reader and writer, and NVIniPlus, the host reader. LoadStream
 * cases load text into a TIniPlus and compare the DumpSets rendering. ToStream cases build sets
 * with PutField, PutProperty and SetVecProperty and compare the exact text. Round-trip tests write
 * with ToStream and read back with LoadStream (with and without escapeBreaks) and with FromText,
 * using random sets. Further tests cover record indexing, Add, the record-line writers,
 * ParseString, ReplaceRetChar, and a table of FromText cases.
 */
#include "formats/tiniplus.h"

#include <gtest/gtest.h>

#include <random>

#include "formats/nvini.h"
#include "formats/nviniplus.h"
#include "recorddump.h"

namespace {

struct LoadCase {
  const char* name;
  std::string text;
  std::string dump;
};

class TIniPlusLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TIniPlusLoad, LoadStream) {
  const LoadCase& c = GetParam();
  TIniPlus set;
  // The stale field never appears in any expected dump, so LoadStream must discard earlier
  // contents.
  set.PutField("stale", "F", "v");
  set.LoadStream(c.text);
  EXPECT_EQ(DumpSets(set.Sections()), c.dump);
}

// In LineTrimmedNamesNot, the line is trimmed to "A = 1  ;", so the field is named "A " with the
// value " 1 ". In UnclosedHeaderIsARecord, no header ever appears, so both lines are records
// without a section and nothing is kept. In SeparatorInsideValueSplits, "b" becomes a piece
// without '=' and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, TIniPlusLoad,
    ::testing::Values(
        LoadCase{"Empty", "", ""},
        LoadCase{"EmptySectionBeforeHeader", "[A]\r\n[B]\r\nX=1 ;\r\n", "[A]\n[B]\n  {X=1}\n"},
        LoadCase{"TrailingHeaderDropped", "[A]\r\nX=1 ;\r\n[B]\r\n", "[A]\n  {X=1}\n"},
        LoadCase{"LaterDuplicateWins", "[A]\nK=1 ;K=2 ;\n", "[A]\n  {K=2}\n"},
        LoadCase{"PieceWithoutEqualsIgnored", "[A]\nX ;Y=1 ;\n", "[A]\n  {Y=1}\n"},
        LoadCase{"EmptyRecordLineLost", "[A]\n ;\nX=1 ;\n", "[A]\n  {X=1}\n"},
        LoadCase{"RecordWithoutKnownFieldsKept", "[A]\nnothing here\n", "[A]\n  {}\n"},
        LoadCase{"RecordsBeforeFirstHeaderJoinIt", "X=1 ;\r\n[A]\r\nY=2 ;\r\n", "[A]\n  {X=1}\n  {Y=2}\n"},
        LoadCase{"RepeatedHeaderReplaces", "[A]\nX=1 ;\n[B]\nZ=0 ;\n[A]\nY=2 ;\n", "[A]\n  {Y=2}\n[B]\n  {Z=0}\n"},
        LoadCase{"EmptyHeaderNameSuspendsSection", "[A]\nX=1 ;\n[]\nY=2 ;\n[B]\nZ=3 ;\n",
                 "[A]\n  {X=1}\n[B]\n  {Y=2}\n  {Z=3}\n"},
        LoadCase{"TokensRestored", "[A]\r\nM=ab<+Rx7Ytsc/>cd<+Nx7Ytsc/>e ;\r\n", "[A]\n  {M=ab\\r\\ncd\\ne}\n"},
        LoadCase{"SeparatorInsideValueSplits", "[A]\nM=a ;b ;\n", "[A]\n  {M=a}\n"},
        LoadCase{"LineTrimmedNamesNot", "  [A]  \r\n  A = 1  ;  \r\n", "[A]\n  {A = 1 }\n"},
        LoadCase{"NoFinalLineBreak", "[A]\nX=1 ;", "[A]\n  {X=1}\n"},
        LoadCase{"CommentsAndBlankLines", "[A]\n\n;X=1 ;\n#Y=2 ;\nZ=3 ;#W=4 ;;V=5 ;\n", "[A]\n  {Z=3}\n"},
        LoadCase{"UnclosedHeaderIsARecord", "[A\nX=1 ;", ""},
        LoadCase{"ValueMayHoldEqualsAndSemicolon", "[A]\nX=a=b;c ;\n", "[A]\n  {X=a=b;c}\n"},
        LoadCase{"GbkNamesAndValues", "[\xB2\xE9\xD1\xAF]\r\n\xC3\xFB=\xD6\xD0\xB9\xFA ;\r\n",
                 "[\xB2\xE9\xD1\xAF]\n  {\xC3\xFB=\xD6\xD0\xB9\xFA}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields are written sorted by name, each followed by " ;", and the record line ends with CR LF.
TEST(TIniPlus, ToStreamWritesTheTransactionExample) {
  TIniPlus set;
  set.PutField("NTQRYFCTX", "STADAT", "20201201");
  set.PutField("NTQRYFCTX", "ENDDAT", "20201231");
  EXPECT_EQ(set.ToStream(), "[NTQRYFCTX]\r\nENDDAT=20201231 ;STADAT=20201201 ;\r\n");
}

// An empty set writes "", an empty record writes " ;", and an empty section writes only its
// header. Both PutField calls on C fill the same record. The value "\r\r\n\n|\rx\ny" becomes the
// CR LF token, CR LF token, LF token, "|", CR LF token, "x", LF token, "y": the lone CR and the CR
// LF pair each become one CR LF token.
TEST(TIniPlus, ToStreamShapes) {
  TIniPlus set;
  EXPECT_EQ(set.ToStream(), "");
  set.SetVecProperty("B", {NVProperty{}, NVProperty{{"M", "ab\r\ncd"}}});
  set.SetVecProperty("A", {});
  set.PutField("C", "V", "\r\r\n\n|\rx\ny");
  set.PutField("C", "E", "");
  EXPECT_EQ(set.ToStream(),
            "[A]\r\n"
            "[B]\r\n"
            " ;\r\n"
            "M=ab<+Rx7Ytsc/>cd ;\r\n"
            "[C]\r\n"
            "E= ;V=<+Rx7Ytsc/><+Rx7Ytsc/><+Nx7Ytsc/>|<+Rx7Ytsc/>x<+Nx7Ytsc/>y ;\r\n");
}

// NUL, tab and high bytes survive the round trip unchanged, and index 1 puts X into a second
// record.
TEST(TIniPlus, WriteReadRoundTripKeepsBreaksAndBytes) {
  TIniPlus set;
  const std::string bytes = std::string("\x01\xFF\x80\x00\t", 5) + "\xD6\xD0";
  set.PutField("S", "BYTES", bytes);
  set.PutField("S", "CRLF", "a\r\nb");
  set.PutField("S", "LF", "a\nb");
  set.PutField("S", "SPACES", " padded ");
  set.PutField("S", "X", "2", 1);
  set.PutField("T", "EMPTY", "");
  TIniPlus back;
  back.LoadStream(set.ToStream());
  EXPECT_EQ(DumpSets(back.Sections()), DumpSets(set.Sections()));
  EXPECT_EQ(back.ToStream(), set.ToStream());

  // The host reader trims spaces from values, so the expected text is taken after removing the
  // padding from the source set.
  NVIniPlus host;
  host.FromText(set.ToStream());
  set.PutField("S", "SPACES", "padded");
  EXPECT_EQ(host.ToText(), set.ToStream()) << "the host reader trims the padding, nothing else";
}

// Random sets whose values use every byte the format can carry (GBK bytes, '=', ';', '[', ']',
// CR LF, lone LF, spaces) read back equal through LoadStream, LoadStream with escapeBreaks and the
// host reader. Excluded, as the format cannot carry them: " ;" inside a value, a lone CR, a
// literal token, records without fields; the host reader also trims values.
TEST(TIniPlus, RandomSetsRoundTripThroughEveryReader) {
  // The fixed seed makes every run build the same sets, so a failure can be reproduced.
  std::mt19937 rng(20201201);
  // The NUL is appended on its own because a string literal would end at it.
  const std::string alphabet = std::string("AZaz09=;[]<>/#+- \xB0\xA1\xD6\xD0\x5D\x5B\x7E\xFE\t") + '\0';
  auto value = [&] {
    std::string v;
    const int length = static_cast<int>(rng() % 24);
    for (int i = 0; i < length; ++i) {
      // Each character has a 1-in-40 chance of being CR LF and another 1-in-40 chance of being a
      // lone LF.
      const unsigned pick = rng() % 40;
      if (pick == 0)
        v += "\r\n";
      else if (pick == 1)
        v += "\n";
      else
        v += alphabet[rng() % alphabet.size()];
    }
    while (v.find(" ;") != std::string::npos) v.replace(v.find(" ;"), 2, "_;");
    return v;
  };
  auto trimmed = [](const NVPropertyVector& records) {
    NVPropertyVector out = records;
    for (NVProperty& record : out)
      for (auto& [name, v] : record) v = std::string(RecordSetText::TrimSpaces(v));
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    TIniPlus set;
    const int sections = 1 + static_cast<int>(rng() % 3);
    for (int s = 0; s < sections; ++s) {
      // Only five names are possible, so sections often repeat and later records are added to the
      // existing section.
      const std::string section = "S" + std::to_string(rng() % 5) + "\xB2\xE9";
      const int records = static_cast<int>(rng() % 4);
      // A section drawn with zero records is created explicitly so that empty sections are tested
      // too.
      if (records == 0) set.SetVecProperty(section, {});
      for (int r = 0; r < records; ++r) {
        NVProperty record;
        const int fields = 1 + static_cast<int>(rng() % 6);
        // Every record gets at least one field, and a repeated letter overwrites the earlier value
        // in the same record.
        for (int f = 0; f < fields; ++f) record["F" + std::string(1, static_cast<char>('A' + rng() % 26))] = value();
        // Index 1000 is past the end, so each record is appended.
        set.PutProperty(section, record, 1000);
      }
    }
    const std::string text = set.ToStream();
    for (const bool escape : {false, true}) {
      TIniPlus back;
      back.LoadStream(text, escape);
      NVIniPlus expected = set.Sections();
      // LoadStream drops a section with no records only when it is the last one written, so only
      // that entry is removed from the expected sets.
      for (auto it = expected.begin(); it != expected.end();) {
        const bool trailingEmpty = it->second.empty() && std::next(it) == expected.end();
        it = trailingEmpty ? expected.erase(it) : std::next(it);
      }
      ASSERT_EQ(DumpSets(back.Sections()), DumpSets(expected)) << DumpBytes(text) << " escape=" << escape;
    }
    NVIniPlus host;
    host.FromText(text);
    // Each section of the source set is compared one at a time against what the host reader
    // produced, using values trimmed the same way the host reader trims them.
    for (const auto& [name, records] : set.Sections())
      ASSERT_EQ(DumpSets(NVMap<NVPropertyVector>{{name, host[name]}}),
                DumpSets(NVMap<NVPropertyVector>{{name, trimmed(records)}}))
          << DumpBytes(text);
  }
}

// ToText writes sections sorted by name, and the empty section is written as a header alone.
TEST(NVIniPlus, BuildsFromAnInitializerListAndWritesTheRecordSetText) {
  const NVIniPlus set{{"NTQRYFCTX", {NVProperty{{"STADAT", "20201201"}, {"ENDDAT", "20201231"}}}}, {"EMPTY", {}}};
  EXPECT_EQ(set.ToText(), "[EMPTY]\r\n[NTQRYFCTX]\r\nENDDAT=20201231 ;STADAT=20201201 ;\r\n");
  const NVIni ini{{"S", NVProperty{{"K", "V"}}}};
  EXPECT_EQ(ini.at("S").at("K"), "V");
}

TEST(TIniPlus, LoneCrReadsBackAsCrLf) {
  TIniPlus set;
  set.PutField("S", "V", "a\rb");
  TIniPlus back;
  back.LoadStream(set.ToStream());
  EXPECT_EQ(back.GetField("S", "V"), "a\r\nb");
}

// Index 0 overwrites A in the existing record. Index 1 appends at the end, and so do index 5 and
// -1, giving four records.
TEST(TIniPlus, FieldAndRecordAccess) {
  TIniPlus set;
  set.PutField("S", "A", "1");
  set.PutField("S", "A", "2", 0);
  set.PutField("S", "B", "3", 1);
  set.PutField("S", "C", "4", 5);
  set.PutField("S", "D", "5", -1);
  EXPECT_EQ(set.GetSectionSize("S"), 4);
  EXPECT_EQ(DumpSets(set.Sections()), "[S]\n  {A=2}\n  {B=3}\n  {C=4}\n  {D=5}\n");

  // PutProperty at index 1 replaces the whole record, so B is gone; index 10 appends it as record
  // 4. GetField returns "" for an index out of range or negative.
  set.PutProperty("S", NVProperty{{"Z", "9"}}, 1);
  set.PutProperty("S", NVProperty{{"Y", "8"}}, 10);
  EXPECT_EQ(set.GetField("S", "Z", 1), "9");
  EXPECT_EQ(set.GetField("S", "B", 1), "");
  EXPECT_EQ(set.GetField("S", "Y", 4), "8");
  EXPECT_EQ(set.GetField("S", "A", 9), "");
  EXPECT_EQ(set.GetField("S", "A", -1), "");

  // GetProperty overwrites matching fields and keeps the others; with an index out of range it
  // leaves the record unchanged.
  NVProperty record{{"A", "old"}, {"keep", "k"}};
  set.GetProperty(record, "S", 0);
  EXPECT_EQ(record, (NVProperty{{"A", "2"}, {"keep", "k"}}));
  set.GetProperty(record, "S", 99);
  EXPECT_EQ(record.size(), 2u);

  // GetField, GetProperty and GetSectionSize create a missing section; IsSectionExist does not, so
  // M4 stays absent. The created sections are then written as bare headers.
  EXPECT_FALSE(set.IsSectionExist("M1"));
  EXPECT_EQ(set.GetField("M1", "F"), "");
  NVProperty ignored;
  set.GetProperty(ignored, "M2", 0);
  EXPECT_EQ(set.GetSectionSize("M3"), 0);
  EXPECT_FALSE(set.IsSectionExist("M4"));
  EXPECT_EQ(set.ListSectionName(), (NVStringVector{"M1", "M2", "M3", "S"}));
  EXPECT_EQ(set.ToStream().substr(0, 21), "[M1]\r\n[M2]\r\n[M3]\r\n[S]");
}

// Add appends the other set's records section by section and creates missing sections; adding a
// set to itself doubles S from 2 records to 4, and record 3 is a copy of X=2.
TEST(TIniPlus, AddAppendsPerSection) {
  TIniPlus a, b;
  a.PutField("S", "X", "1");
  b.PutField("S", "X", "2");
  b.PutField("T", "Y", "3");
  a.Add(b);
  EXPECT_EQ(DumpSets(a.Sections()), "[S]\n  {X=1}\n  {X=2}\n[T]\n  {Y=3}\n");
  a.Add(a);
  EXPECT_EQ(a.GetSectionSize("S"), 4);
  EXPECT_EQ(a.GetField("S", "X", 3), "2");
}

// The third argument controls the trailing separator: an empty record with it gives " ;", and
// without it gives "". The vector form puts the separator after every field and the line end after
// every record; line breaks in values become tokens.
TEST(TIniPlus, RecordLines) {
  TIniPlus set;
  const NVProperty record{{"B", "2"}, {"A", "x\ny"}};
  EXPECT_EQ(set.ToString(record), "A=x<+Nx7Ytsc/>y ;B=2 ;");
  EXPECT_EQ(set.ToString(record, "|", false), "A=x<+Nx7Ytsc/>y|B=2");
  EXPECT_EQ(set.ToString(NVProperty{}, " ;", true), " ;");
  EXPECT_EQ(set.ToString(NVProperty{}, " ;", false), "");
  EXPECT_EQ(set.ToString(NVPropertyVector{record, NVProperty{{"C", "3"}}}, ",", "\n"), "A=x<+Nx7Ytsc/>y,B=2,\nC=3,\n");
}

// The pieces replace any earlier contents. "a--b---c" splits from left to right, so the last piece
// is "-c". An empty separator returns the whole text as one piece.
TEST(TIniPlus, ParseStringPieces) {
  struct Case {
    std::string text, separator;
    NVStringVector pieces;
  };
  for (const Case& c :
       {Case{"A=1 ;B=2 ;", " ;", {"A=1", "B=2", ""}}, Case{"", " ;", {""}}, Case{" ; ;", " ;", {"", "", ""}},
        Case{"abc", "", {"abc"}}, Case{"a--b---c", "--", {"a", "b", "-c"}}}) {
    NVStringVector pieces{"stale"};
    TIniPlus::ParseString(c.text, c.separator, pieces);
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
  // The record form clears the record, skips pieces that are empty or start with '#' or ';' and
  // pieces without '=', splits at the first '=' and keeps the last value of a repeated name.
  NVProperty record{{"stale", "1"}};
  TIniPlus::ParseString("A=1|#B=2|;C=3||D|E=x=y|A=3", record, "|");
  EXPECT_EQ(record, (NVProperty{{"A", "3"}, {"E", "x=y"}}));
}

TEST(TIniPlus, ReplaceRetChar) {
  struct Case {
    std::string in, out;
  };
  const std::string R = "<+Rx7Ytsc/>", N = "<+Nx7Ytsc/>";
  for (const Case& c : {
           Case{"", ""},
           Case{"[A]\r\nM=ab\r\ncd ;\r\n", "[A]\r\nM=ab" + R + "cd ;\r\n"},
           Case{"[A]\nM=a\nb ;\n[B]\n", "[A]\nM=a" + N + "b ;\n[B]\n"},
           Case{"[A]\r\n\r\nX=1 ;\r\n", "[A]\r\n\r\nX=1 ;\r\n"},
           Case{"M=a\r\n[x] ;\r\n", "M=a\r\n[x] ;\r\n"},
           Case{"M=a\rb ;\r\n", "M=a" + R + "b ;\r\n"},
           Case{"M=a ;\r\nN=b\r\n", "M=a ;\r\nN=b" + R},
           Case{"\n\r\n", N + R},
       }) {
    EXPECT_EQ(TIniPlus::ReplaceRetChar(c.in, R, N), c.out) << DumpBytes(c.in);
  }
}

// With escapeBreaks, raw breaks inside values survive as CR LF and LF, and the trailing empty [B]
// is dropped.
TEST(TIniPlus, LoadStreamWithEscapeBreaksKeepsRawBreaksInValues) {
  TIniPlus set;
  set.LoadStream("[A]\r\nM=ab\r\ncd ;N=1 ;\r\nX=e\nf ;\r\n[B]\r\n", true);
  EXPECT_EQ(DumpSets(set.Sections()), "[A]\n  {M=ab\\r\\ncd, N=1}\n  {X=e\\nf}\n");
}

struct HostCase {
  const char* name;
  std::string text;
  std::string dump;
};

class NVIniPlusRead : public ::testing::TestWithParam<HostCase> {};

TEST_P(NVIniPlusRead, FromText) {
  const HostCase& c = GetParam();
  NVIniPlus set;
  // The stale record does not appear in any expected dump, so FromText must clear the set first.
  set["stale"].emplace_back();
  set.FromText(c.text);
  EXPECT_EQ(DumpSets(set), c.dump);
}

// Unlike LoadStream, the host reader keeps a trailing empty header and ignores records before the
// first header. In TextAfterBracketIsARecord, the field name "[B] x" is trimmed only of spaces and
// stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, NVIniPlusRead,
    ::testing::Values(HostCase{"Empty", "", ""}, HostCase{"Plain", "[A]\r\nX=1 ;Y=2 ;\r\n", "[A]\n  {X=1, Y=2}\n"},
                      HostCase{"TextBeforeHeaderIgnored", "X=1 ;\n[A]\n", "[A]\n"},
                      HostCase{"TrailingHeaderKept", "[A]\nX=1 ;\n[B]\n", "[A]\n  {X=1}\n[B]\n"},
                      HostCase{"EmptyRecordSkipped", "[A]\n ;\n\t\n  \nX=1 ;\n", "[A]\n  {X=1}\n"},
                      HostCase{"FieldsTrimmedAndLastWithoutSeparator", "[A]\n  X = 1  ;Y=2\n", "[A]\n  {X=1, Y=2}\n"},
                      HostCase{"IndentedHeader", " \t[A] \t\r\nX=1 ;\n", "[A]\n  {X=1}\n"},
                      HostCase{"NameRunsToLastBracket", "[A]]\nX=1 ;\n", "[A]]\n  {X=1}\n"},
                      HostCase{"TextAfterBracketIsARecord", "[A]\n[B] x=1\n", "[A]\n  {[B] x=1}\n"},
                      HostCase{"CommentsSkipped", "[A]\n\t# X=1 ;\n ;Y=2 ;\nZ=3 ;\n", "[A]\n  {Z=3}\n"},
                      HostCase{"TokensRestored", "[A]\nM=a<+Rx7Ytsc/>b<+Nx7Ytsc/>c ;\n", "[A]\n  {M=a\\r\\nb\\nc}\n"},
                      HostCase{"RepeatedHeaderReplaces", "[A]\nX=1 ;\n[A]\nY=2 ;\n", "[A]\n  {Y=2}\n"},
                      HostCase{"LineWithoutFieldsIsEmptyRecord", "[A]\nnothing\n", "[A]\n  {}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
