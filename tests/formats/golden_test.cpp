// Golden files: each fixture in tests/formats/golden/ is read by the readers that apply to it and
// the dump is compared with the checked-in <fixture>.<reader>.expected file. Set
// KX_UPDATE_GOLDEN=1 to rewrite the expected files after a deliberate change (and review them).
// Every fixture is also round-tripped: read, write, read again, and the two reads must agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "formats/nviniplus.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"
#include "formats/tproperties.h"
#include "recorddump.h"

namespace {

// Built from the source tree, not the working directory, so the test finds its fixtures from any
// build folder.
const std::filesystem::path kGolden = std::filesystem::path(KX_SOURCE_DIR) / "tests/formats/golden";

// Binary mode keeps CR LF bytes as they are, which the readers and the expected files depend on; a
// missing file reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One "[name]" line per section, then its pairs indented, each piece through DumpBytes like the
// record-set dumps.
std::string DumpTIni(const TIni& ini) {
  std::string out;
  for (const auto& [name, pairs] : ini.Sections()) {
    out += "[" + DumpBytes(name) + "]\n";
    for (const auto& [key, value] : pairs) out += "  " + DumpBytes(key) + "=" + DumpBytes(value) + "\n";
  }
  return out;
}

// The first line records whether loading succeeded, so a fixture that fails to load still has a
// checked dump of what was read.
std::string DumpProps(const TProperties& props, bool ok) {
  std::string out = ok ? "loaded\n" : "failed\n";
  for (const auto& [key, value] : props.Map()) out += "  " + DumpBytes(key) + "=" + DumpBytes(value) + "\n";
  return out;
}

// `dump` is compared with the expected file; `roundTrip` gives the text that ReadWriteReadAgrees
// reads again.
struct Reader {
  const char* name;
  std::function<std::string(const std::string&)> dump;       // text -> dump
  std::function<std::string(const std::string&)> roundTrip;  // text -> written text
};

// Each lambda builds a fresh object, so no state passes between calls. The name also forms the
// expected file: recordset-sample.txt read by "host" is compared with
// recordset-sample.host.expected.
const Reader kReaders[] = {
    {"tiniplus",
     [](const std::string& text) {
       TIniPlus s;
       s.LoadStream(text);
       return DumpSets(s.Sections());
     },
     [](const std::string& text) {
       TIniPlus s;
       s.LoadStream(text);
       return s.ToStream();
     }},
    {"tiniplus-escaped",
     [](const std::string& text) {
       TIniPlus s;
       s.LoadStream(text, true);
       return DumpSets(s.Sections());
     },
     [](const std::string& text) {
       TIniPlus s;
       s.LoadStream(text, true);
       return s.ToStream();
     }},
    {"host",
     [](const std::string& text) {
       NVIniPlus s;
       s.FromText(text);
       return DumpSets(s);
     },
     [](const std::string& text) {
       NVIniPlus s;
       s.FromText(text);
       return s.ToText();
     }},
    {"tini-load",
     [](const std::string& text) {
       TIni s;
       s.LoadFromStream(text);
       return DumpTIni(s);
     },
     [](const std::string& text) {
       TIni s;
       s.LoadFromStream(text);
       return s.ToString();
     }},
    {"tini-from",
     [](const std::string& text) {
       TIni s;
       s.FromString(text);
       return DumpTIni(s);
     },
     [](const std::string& text) {
       TIni s;
       s.FromString(text);
       return s.ToString();
     }},
    {"props",
     [](const std::string& text) {
       TProperties p;
       const bool ok = p.LoadFromStream(text);
       return DumpProps(p, ok);
     },
     [](const std::string& text) {
       TProperties p;
       p.LoadFromStream(text);
       return p.ToString();
     }},
};

// Both lists hold names from kReaders; an unknown name makes FindReader throw.
struct Fixture {
  const char* file;
  std::vector<const char*> readers;
  // Readers whose written text must read back the same. Not the escaping reader on foreign text:
  // it may join a header into a field name, which the format cannot carry.
  std::vector<const char*> roundTrips;
};

// props-bad.txt only has its dump checked and is never round-tripped.
const Fixture kFixtures[] = {
    {"recordset-sample.txt", {"tiniplus", "tiniplus-escaped", "host"}, {"tiniplus", "tiniplus-escaped", "host"}},
    {"recordset-edge.txt", {"tiniplus", "tiniplus-escaped", "host"}, {"tiniplus", "host"}},
    {"tini.txt", {"tini-load", "tini-from"}, {"tini-load", "tini-from"}},
    {"props.txt", {"props"}, {"props"}},
    {"props-bad.txt", {"props"}, {}},
};

// Throws for an unknown name, which fails the test and names the reader.
const Reader& FindReader(std::string_view name) {
  for (const Reader& reader : kReaders)
    if (reader.name == name) return reader;
  throw std::runtime_error("no reader " + std::string(name));
}

TEST(Golden, DumpsMatchExpectedFiles) {
  // Only presence is tested, so any value, even "0", switches to rewriting the expected files.
  const bool update = std::getenv("KX_UPDATE_GOLDEN") != nullptr;
  for (const Fixture& fixture : kFixtures) {
    const std::string text = ReadFile(kGolden / fixture.file);
    // Catches a missing or moved fixture, which ReadFile would return as empty.
    ASSERT_FALSE(text.empty()) << fixture.file;
    for (const char* readerName : fixture.readers) {
      const auto expectedPath =
          kGolden / (std::filesystem::path(fixture.file).stem().string() + "." + readerName + ".expected");
      const std::string dump = FindReader(readerName).dump(text);
      // The temporary stream is flushed and closed at the end of this statement, so the comparison
      // below reads the new file and passes.
      if (update) std::ofstream(expectedPath, std::ios::binary) << dump;
      EXPECT_EQ(dump, ReadFile(expectedPath)) << fixture.file << " by " << readerName;
    }
  }
}

TEST(Golden, ReadWriteReadAgrees) {
  for (const Fixture& fixture : kFixtures) {
    const std::string text = ReadFile(kGolden / fixture.file);
    for (const char* readerName : fixture.roundTrips) {
      const Reader& reader = FindReader(readerName);
      // Two rules: the written text reads to the same dump as the original, and writing it once
      // more gives identical bytes.
      const std::string written = reader.roundTrip(text);
      EXPECT_EQ(reader.dump(written), reader.dump(text)) << fixture.file << " by " << readerName;
      EXPECT_EQ(reader.roundTrip(written), written) << fixture.file << " by " << readerName;
    }
  }
}

TEST(Golden, SampleAnswerIsCanonical) {
  const std::string text = ReadFile(std::filesystem::path(KX_SOURCE_DIR) / "resources/samples/ntqryfct-answer.txt");
  TIniPlus set;
  set.LoadStream(text);
  EXPECT_EQ(set.GetSectionSize("NTQRYFCTZ"), 3);
  // The sample answer must come back byte for byte, so its layout is the one ToStream writes.
  EXPECT_EQ(set.ToStream(), text);
  // The expected value holds a CR LF inside it, so a line break within a field must survive
  // reading.
  EXPECT_EQ(set.GetField("NTQRYFCTZ", "REMARK", 2),
            "\xB6\xEE\xB6\xC8\xD2\xD1\xB6\xB3\xBD\xE1\r\n\xB4\xFD\xB8\xB4\xBA\xCB");
}

}  // namespace
