/*
 * Exercises TProperties, a key=value map, in three ways: table-driven load cases, direct map
 * calls, and file round trips inside a per-test temporary directory. Each load case starts from a
 * map that already holds a stale entry. A successful load must therefore replace the contents, and
 * a failed one must leave the map empty. The expected dumps show that ToString writes keys in byte
 * order and puts CRLF after every pair, whatever line ending the input used.
 */
#include "formats/tproperties.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// One load scenario: the text fed to LoadFromStream, the expected result, and the exact ToString
// output afterwards. The name becomes the gtest parameter suffix, so it must be letters, digits or
// underscores.
struct LoadCase {
  const char* name;
  std::string text;
  bool ok;
  std::string dump;  // ToString after the load
};

class TPropertiesLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TPropertiesLoad, ParsesOrFailsWhole) {
  const LoadCase& c = GetParam();
  TProperties props;
  // This seeded entry is absent from every expected dump, so a load with any outcome must discard
  // what the map held before.
  props.AddProperty("stale", "x");
  EXPECT_EQ(props.LoadFromStream(std::string_view(c.text)), c.ok);
  EXPECT_EQ(props.ToString(), c.dump);
  // A failed load may not leave a partial map either. In LineWithoutEqualsFailsAll a valid line
  // comes before the bad one and is still dropped.
  if (!c.ok) {
    EXPECT_TRUE(props.IsEmpty());
  }
}

// Taken together, the cases fix these parser rules: the first '=' splits key from value, nothing
// is trimmed, '#' starts a comment only in column one, and blank lines are skipped. A duplicate
// key keeps its first value. LF or CRLF ends a line, while any other CR fails the whole load. For
// example, "A=1\r\r\n" loses one CR at the line end, and the CR left over fails it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TPropertiesLoad,
    ::testing::Values(
        LoadCase{"Empty", "", true, ""}, LoadCase{"FirstDuplicateWins", "A=1\r\nA=2\r\n", true, "A=1\r\n"},
        LoadCase{"ValueKeepsEquals", "X=a=b", true, "X=a=b\r\n"}, LoadCase{"EmptyKey", "=v\n", true, "=v\r\n"},
        LoadCase{"NoTrimming", " k = v \r\n", true, " k = v \r\n"},
        LoadCase{"CommentOnlyInFirstColumn", "#c\r\n\r\nB=2\nA=1", true, "A=1\r\nB=2\r\n"},
        LoadCase{"IndentedHashIsALine", " #c=1\n", true, " #c=1\r\n"},
        LoadCase{"LineWithoutEqualsFailsAll", "A=1\r\nnoequals\r\nB=2\r\n", false, ""},
        LoadCase{"StrayCrFails", "A=1\rB=2\n", false, ""}, LoadCase{"OnlyOneTrailingCrDropped", "A=1\r\r\n", false, ""},
        LoadCase{"GbkBytesKept", "\xC3\xFB\xB3\xC6=\xD6\xD0\xB9\xFA\xD2\xF8\xD0\xD0\r\n", true,
                 "\xC3\xFB\xB3\xC6=\xD6\xD0\xB9\xFA\xD2\xF8\xD0\xD0\r\n"},
        LoadCase{"NulByteKept", std::string("A=x\0y\n", 6), true, std::string("A=x\0y\r\n", 7)}),
    [](const auto& info) { return std::string(info.param.name); });

// With length -1 the input ends at the first NUL, so only A and B load. With the explicit array
// length, the NUL and everything after it up to the next newline belong to B, giving the 5-byte
// value "2\0C=3".
TEST(TProperties, LengthMinusOneStopsAtNul) {
  TProperties props;
  const char text[] = "A=1\nB=2\0C=3\n";
  ASSERT_TRUE(props.LoadFromStream(text, -1));
  EXPECT_EQ(props.ToString(), "A=1\r\nB=2\r\n");
  ASSERT_TRUE(props.LoadFromStream(text, sizeof text - 1));
  EXPECT_EQ(props.GetSize(), 2);
  EXPECT_EQ(props.GetProperty("B", "-"), std::string("2\0C=3", 5));
}

// Integer lookups are positions in key order and return empty when out of range (size, -1, 7).
// IndexOf reports a miss as GetSize(). GetKey with a string_view searches by value, not by key.
TEST(TProperties, MapOperations) {
  TProperties props;
  EXPECT_TRUE(props.AddProperty("B", "2"));
  EXPECT_TRUE(props.AddProperty("A", "1"));
  EXPECT_FALSE(props.AddProperty("A", "9"));
  EXPECT_EQ(props.ToString(), "A=1\r\nB=2\r\n");
  EXPECT_EQ(props["A"], "1");
  EXPECT_EQ(props["Z"], "");
  EXPECT_FALSE(props.ContainsKey("Z")) << "the index operator must not insert";
  EXPECT_EQ(props.GetProperty("Z", "dflt"), "dflt");
  EXPECT_FALSE(props.ModifyProperty("Z", "1"));
  EXPECT_FALSE(props.ContainsKey("Z"));
  EXPECT_TRUE(props.ModifyProperty("B", "3"));
  EXPECT_EQ(props.GetProperty(1), "3");
  EXPECT_EQ(props.GetKey(0), "A");
  EXPECT_EQ(props.GetKey(props.GetSize()), "");
  EXPECT_EQ(props.GetKey(-1), "");
  EXPECT_EQ(props.GetProperty(7), "");
  EXPECT_EQ(props.IndexOf("B"), 1);
  EXPECT_EQ(props.IndexOf("Q"), props.GetSize());
  EXPECT_EQ(props.GetKey(std::string_view("3")), "B");
  EXPECT_EQ(props.GetKey(std::string_view("nope")), "");
  EXPECT_TRUE(props.RemoveProperty("A"));
  EXPECT_FALSE(props.RemoveProperty("A"));
  EXPECT_EQ(props.GetSize(), 1);
  props.Clear();
  EXPECT_TRUE(props.IsEmpty());
}

// Keys compare as unsigned bytes: uppercase before lowercase, a prefix before its longer
// extensions, and bytes of 0x80 and above after all ASCII.
TEST(TProperties, ByteWiseOrderPutsGbkAfterAsciiAndShorterFirst) {
  TProperties props;
  for (const char* key : {"\xD6\xD0", "b", "B", "AB", "A", "a"}) props.AddProperty(key, "");
  EXPECT_EQ(props.ToString(), "A=\r\nAB=\r\nB=\r\na=\r\nb=\r\n\xD6\xD0=\r\n");
}

// ParseLine rejects a line with an embedded newline and, like a failed load, empties the map,
// dropping the A it had just added.
TEST(TProperties, ParseLineFailureClearsMap) {
  TProperties props;
  ASSERT_TRUE(props.ParseLine("A=1"));
  EXPECT_FALSE(props.ParseLine("A=1\nB=2"));
  EXPECT_TRUE(props.IsEmpty());
}

// Gives each test its own directory, named from the process id and the test name, so separate runs
// don't share files. TearDown removes the directory with everything in it.
class TPropertiesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kx_tprops_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Reads in binary so that CRLF pairs in saved files compare byte for byte.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path dir_;
};

TEST_F(TPropertiesFile, SaveWritesCommentAndReplacesFile) {
  const auto path = dir_ / "p.properties";
  // A longer pre-existing file shows that Save leaves no tail of the old content behind.
  std::ofstream(path) << "old content that is longer than the new one\n";
  TProperties props;
  props.AddProperty("B", "2");
  props.AddProperty("A", "1");
  // The comment argument becomes a leading "#c" line. The following Save without a comment writes
  // no '#' line, and Load of that file gives back the same dump.
  ASSERT_TRUE(props.Save(path.string(), "c"));
  EXPECT_EQ(Read(path), "#c\r\nA=1\r\nB=2\r\n");
  ASSERT_TRUE(props.Save(path.string()));
  EXPECT_EQ(Read(path), "A=1\r\nB=2\r\n");

  TProperties loaded;
  ASSERT_TRUE(loaded.Load(path.string()));
  EXPECT_EQ(loaded.ToString(), props.ToString());
}

TEST_F(TPropertiesFile, LoadMissingFile) {
  const auto path = dir_ / "missing.properties";
  TProperties props;
  props.AddProperty("keep", "1");
  // With false, a missing file fails and the map keeps its entry. With true, Load creates an empty
  // file, succeeds and clears the map.
  EXPECT_FALSE(props.Load(path.string(), false));
  EXPECT_EQ(props.GetSize(), 1) << "a failed open leaves the map unchanged";
  EXPECT_TRUE(props.Load(path.string(), true));
  EXPECT_TRUE(props.IsEmpty());
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Save creates no parent directories, so a path under directories that don't exist fails.
TEST_F(TPropertiesFile, SaveToUnwritablePathFails) {
  TProperties props;
  props.AddProperty("A", "1");
  EXPECT_FALSE(props.Save((dir_ / "no" / "such" / "dir.txt").string()));
}

}  // namespace
