// The record-set readers against the plain reference readers (referencereaders.h) on random
// texts full of the format's corner cases and on every golden fixture: the compact records they
// build must hold exactly what a straightforward map-based reader reads, and the writers must
// write them exactly as the reference writes what it read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "formats/nviniplus.h"
#include "formats/tiniplus.h"
#include "recorddump.h"
#include "referencereaders.h"

namespace {

// A random text: headers (plain, indented, empty, unclosed), records with fields out of order,
// duplicates, blanks around names and values, tokens, GBK, pieces without '=', comments, blank
// lines, CR LF, lone LF and a last line without a break. `records` sets the size.
std::string RandomText(std::mt19937& rng, int records) {
  static const char* const kNames[] = {"A", "B", "AB", "C_A", " A", "B ", "\xD6\xD0", "", "#X", ";Y", "=", "Z=Z"};
  static const char* const kValues[] = {
      "1",   "",        "  padded  ", "a=b", "x;y", "<+Rx7Ytsc/>", "a<+Nx7Ytsc/>b", "\xB9\xFA\xBC\xCA",
      "[v]", "s c / >", "<+Rx7Y",     "\t"};
  static const char* const kHeaders[] = {"[A]", "[B]", " [A] ", "\t[C]\r", "[]", "[A", "[[D]]", "[A] x"};
  static const char* const kOtherLines[] = {"", "  ", "# comment", "; comment", " ;", "no fields here"};
  std::string text;
  auto pick = [&rng](const auto& list) { return std::string(list[rng() % std::size(list)]); };
  for (int r = 0; r < records; ++r) {
    const unsigned kind = rng() % 10;
    if (kind == 0) {
      text += pick(kHeaders);
    } else if (kind == 1) {
      text += pick(kOtherLines);
    } else {
      const int fields = static_cast<int>(rng() % 7);
      for (int f = 0; f < fields; ++f) {
        text += pick(kNames);
        if (rng() % 8 != 0) text += "=" + pick(kValues);
        text += rng() % 10 == 0 ? " ; " : " ;";
      }
    }
    text += rng() % 3 == 0 ? "\n" : "\r\n";
  }
  if (rng() % 2 == 0) text += "A=last ;";
  return text;
}

void ExpectReadersAgree(const std::string& text) {
  for (const bool escape : {false, true}) {
    TIniPlus set;
    set.LoadStream(text, escape);
    const ReferenceReaders::Sets expected = ReferenceReaders::LoadStream(text, escape);
    ASSERT_EQ(ReferenceReaders::AsSets(set.Sections()), expected)
        << "LoadStream escape=" << escape << " of " << DumpBytes(text);
    ASSERT_EQ(set.ToStream(), ReferenceReaders::Write(expected)) << DumpBytes(text);
  }
  NVIniPlus host;
  host.FromText(text);
  const ReferenceReaders::Sets expected = ReferenceReaders::HostRead(text);
  ASSERT_EQ(ReferenceReaders::AsSets(host), expected) << "FromText of " << DumpBytes(text);
  ASSERT_EQ(host.ToText(), ReferenceReaders::Write(expected)) << DumpBytes(text);
}

TEST(RecordSetReaders, AgreeWithTheReferenceOnRandomTexts) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 400; ++round) ExpectReadersAgree(RandomText(rng, 1 + static_cast<int>(rng() % 12)));
}

// Large enough for many stores per text, with the same fields in most records (names reused).
TEST(RecordSetReaders, AgreeWithTheReferenceOnLargeAnswers) {
  std::mt19937 rng(99);
  for (int round = 0; round < 3; ++round) {
    std::string text = "[NTQRYFCTZ]\r\n";
    for (int r = 0; r < 6000; ++r) {
      text += "BUSCOD=N33010 ;CCYNBR=" + std::to_string(rng() % 40) + " ;NAME=\xD6\xD0\xB9\xFA" + std::to_string(r) +
              " ;TRXNBR=T" + std::to_string(r) + " ;";
      if (rng() % 50 == 0) text += "AAA=out of order ;";
      if (rng() % 50 == 0) text += "CCYNBR=again ;";
      text += "\r\n";
    }
    text += RandomText(rng, 200);
    ExpectReadersAgree(text);
  }
}

TEST(RecordSetReaders, AgreeWithTheReferenceOnTheGoldenFixtures) {
  const std::filesystem::path golden = std::filesystem::path(KX_SOURCE_DIR) / "tests/formats/golden";
  int fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(golden)) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    ExpectReadersAgree({std::istreambuf_iterator<char>(in), {}});
    ++fixtures;
  }
  EXPECT_GT(fixtures, 0);
}

}  // namespace
