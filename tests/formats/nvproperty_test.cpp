// NVProperty behaves as the standard ordered map it replaces, whether a record is compact (made by
// a reader, sharing its text's store) or has its own map; and the builder that the readers use
// orders, de-duplicates and splits records into stores correctly.
#include "formats/nvproperty.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "formats/nviniplus.h"
#include "formats/nvrecordbuilder.h"
#include "recorddump.h"

namespace {

using StdRecord = std::map<std::string, std::string, std::less<>>;

// Fields are already in byte order; the second record has an empty NAME, and lines end in CR LF.
const char* const kAnswer =
    "[A]\r\n"
    "CCYNBR=10 ;C_CCYNBR=USD ;NAME=\xD6\xD0\xB9\xFA ;\r\n"
    "CCYNBR=32 ;C_CCYNBR=HKD ;NAME= ;\r\n";

// The records of section A of `text`, read by the host reader; the set itself is gone.
NVPropertyVector ReadRecords(std::string_view text) {
  NVIniPlus set;
  set.FromText(text);
  return std::move(set["A"]);
}

// Writes "name=value;" per field in key order, so both record forms are compared without relying
// on operator==.
std::string Dump(const NVProperty& record) {
  std::string out;
  record.ForEachField([&out](std::string_view name, std::string_view value) {
    out.append(name).append("=").append(value).append(";");
  });
  return out;
}

// Size, contains with every key type, count, FieldView, ForEachField, copying and equality all
// keep the record compact; only the find-based call at the end turns it into a map.
TEST(NVProperty, CompactRecordIsReadWithoutBecomingAMap) {
  NVPropertyVector rows = ReadRecords(kAnswer);
  ASSERT_EQ(rows.size(), 2u);
  const NVProperty& record = rows[0];
  ASSERT_TRUE(record.IsCompact());
  EXPECT_EQ(record.size(), 3u);
  EXPECT_FALSE(record.empty());
  EXPECT_TRUE(record.contains("CCYNBR"));
  EXPECT_TRUE(record.contains(std::string_view("NAME")));
  EXPECT_TRUE(record.contains(std::string("C_CCYNBR")));
  EXPECT_FALSE(record.contains("CCY"));
  EXPECT_FALSE(record.contains("NAME "));
  EXPECT_EQ(record.count("NAME"), 1u);
  // An absent name gives an empty view, the same as an empty value.
  EXPECT_EQ(FieldView(record, "NAME"), "\xD6\xD0\xB9\xFA");
  EXPECT_EQ(FieldView(record, "ABSENT"), "");
  // "CCYNBR" sorts before "C_CCYNBR" because 'C' (0x43) is below '_' (0x5F), and "NAME" after both
  // because 'N' is above 'C'.
  EXPECT_EQ(Dump(record), "CCYNBR=10;C_CCYNBR=USD;NAME=\xD6\xD0\xB9\xFA;") << "byte-wise key order";
  EXPECT_EQ(Dump(rows[1]), "CCYNBR=32;C_CCYNBR=HKD;NAME=;");

  const NVProperty copy = record;
  EXPECT_TRUE(copy.IsCompact());
  EXPECT_EQ(copy, record);
  EXPECT_NE(rows[1], record);
  // Equality compares contents across forms; the initializer's order does not matter.
  EXPECT_EQ(record, (NVProperty{{"NAME", "\xD6\xD0\xB9\xFA"}, {"CCYNBR", "10"}, {"C_CCYNBR", "USD"}}));
  EXPECT_TRUE(record.IsCompact()) << "none of the above needs the map";

  // After the conversion, the earlier copy stays compact and equal, so a copy does not share the
  // record's change of form.
  EXPECT_EQ(FieldOf(record, "C_CCYNBR"), "USD");
  EXPECT_FALSE(record.IsCompact()) << "find hands out an iterator, so the record got its map";
  EXPECT_TRUE(copy.IsCompact());
  EXPECT_EQ(copy, record);
  EXPECT_EQ(Dump(record), Dump(copy));
}

TEST(NVProperty, ReferencesAndIteratorsSurviveInsertionsAsInAMap) {
  NVPropertyVector rows = ReadRecords(kAnswer);
  NVProperty& record = rows[0];
  // Both sides call operator[], which may convert the record; the value copied must still be
  // "USD".
  record["CCYNBR"] = record["C_CCYNBR"];
  EXPECT_EQ(FieldView(record, "CCYNBR"), "USD");

  NVString& kept = record["C_CCYNBR"];
  auto name = record.find("NAME");
  // Three hundred 40-byte fields force plenty of growth, yet `kept` and `name`, taken before, must
  // stay valid as in a std::map.
  for (int i = 0; i < 300; ++i) record["F" + std::to_string(i)] = std::string(40, 'x');
  record.erase("CCYNBR");
  EXPECT_EQ(&kept, &record["C_CCYNBR"]);
  EXPECT_EQ(kept, "USD");
  EXPECT_EQ(name->second, "\xD6\xD0\xB9\xFA");
  // Three fields, minus the erased one, plus 300 new ones gives 302.
  EXPECT_EQ(record.size(), 302u);

  // Adding display fields while walking the record, as a map allows.
  NVProperty& other = rows[1];
  // Inserting while walking is allowed, as in a map. At NAME it adds C_NAME="()", which sorts
  // before NAME and so is never visited; the C_ fields and CCYNBR, whose C_CCYNBR exists, are
  // skipped.
  for (auto it = other.begin(); it != other.end(); ++it)
    if (it->first.rfind("C_", 0) != 0 && !other.contains("C_" + it->first))
      other["C_" + it->first] = "(" + it->second + ")";
  EXPECT_EQ(Dump(other), "CCYNBR=32;C_CCYNBR=HKD;C_NAME=();NAME=;");
}

// 5000 records spread over many stores; a compact copy must stay readable after its set is
// destroyed.
TEST(NVProperty, CopiesAreIndependentAndOutliveTheirSet) {
  std::string text = "[A]\r\n";
  for (int i = 0; i < 5000; ++i)
    text += "N=" + std::to_string(i) + " ;PAD=" + std::string(static_cast<std::size_t>(i % 50), 'p') + " ;\r\n";
  NVProperty kept;
  NVProperty changed;
  {
    NVIniPlus set;
    set.FromText(text);
    kept = set["A"][4321];
    changed = set["A"][7];
    changed["N"] = "changed";
    // Changing the copy leaves the set's own record 7 untouched.
    EXPECT_EQ(FieldView(set["A"][7], "N"), "7");
  }
  EXPECT_TRUE(kept.IsCompact());
  EXPECT_EQ(FieldView(kept, "N"), "4321");
  // 4321 % 50 is 21, so PAD holds 21 'p's.
  EXPECT_EQ(FieldView(kept, "PAD"), std::string(4321 % 50, 'p'));
  EXPECT_EQ(Dump(changed), "N=changed;PAD=" + std::string(7, 'p') + ";");

  NVProperty moved = std::move(kept);
  // The moved-from record is relied on to be empty.
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(FieldView(moved, "N"), "4321");
  const NVProperty& alias = moved;
  // Self-assignment through an alias must leave the record intact.
  moved = alias;
  EXPECT_EQ(FieldView(moved, "N"), "4321");
  kept = NVProperty{{"X", "1"}};
  kept.swap(moved);
  EXPECT_EQ(FieldView(kept, "N"), "4321");
  EXPECT_EQ(moved, (NVProperty{{"X", "1"}}));
}

// Each operation runs on a fresh compact record and on a standard map holding the same fields;
// both must end equal and give the same result.
template <class Operation>
void ExpectSameAsStdMap(const char* what, Operation operation) {
  // B, D and F leave gaps, so operations can land before, between and after existing keys.
  NVPropertyVector rows = ReadRecords("[A]\nB=2 ;D=4 ;F=6 ;\n");
  NVProperty& record = rows[0];
  ASSERT_TRUE(record.IsCompact());
  StdRecord expected{{"B", "2"}, {"D", "4"}, {"F", "6"}};
  const std::string ours = operation(record);
  const std::string theirs = operation(expected);
  EXPECT_EQ(ours, theirs) << what;
  // Final contents are compared through an NVProperty built from the map, and sizes separately.
  EXPECT_EQ(Dump(record), Dump(NVProperty(expected.begin(), expected.end()))) << what;
  EXPECT_EQ(record.size(), expected.size()) << what;
}

TEST(NVProperty, MapOperationsMatchTheStandardMap) {
  // Formats the pair an iterator points to; it works for both record types.
  auto text = [](const auto& it) { return it->first + "=" + it->second; };
  ExpectSameAsStdMap("insert", [](auto& m) {
    // A new key gives "1"; the existing B gives "0" and keeps "2", so both return "10".
    return std::to_string(m.insert({"C", "3"}).second) + std::to_string(m.insert({"B", "x"}).second);
  });
  ExpectSameAsStdMap("insert range", [](auto& m) {
    const StdRecord more{{"A", "1"}, {"D", "x"}};
    m.insert(more.begin(), more.end());
    m.insert({{"G", "7"}, {"B", "y"}});
    return std::string();
  });
  ExpectSameAsStdMap("insert with hint", [&](auto& m) { return text(m.insert(m.end(), {"Z", "26"})); });
  ExpectSameAsStdMap("emplace", [](auto& m) {
    return std::to_string(m.emplace("E", "5").second) + std::to_string(m.emplace("D", "x").second);
  });
  ExpectSameAsStdMap("emplace_hint", [&](auto& m) { return text(m.emplace_hint(m.begin(), "A", "1")); });
  ExpectSameAsStdMap("try_emplace", [](auto& m) {
    // try_emplace on the existing F changes nothing; for H the arguments (3, 'h') build "hhh".
    return std::to_string(m.try_emplace("F", "x").second) + std::to_string(m.try_emplace("H", 3, 'h').second);
  });
  ExpectSameAsStdMap("insert_or_assign", [](auto& m) {
    return std::to_string(m.insert_or_assign("D", "x").second) +
           std::to_string(m.insert_or_assign(std::string("E"), "5").second);
  });
  // Reading the missing "new" inserts an empty value, so both sizes grow by one.
  ExpectSameAsStdMap("operator[]", [](auto& m) {
    m["D"] += "!";
    return m["new"];
  });
  ExpectSameAsStdMap("at", [](auto& m) {
    std::string out = m.at("F");
    try {
      m.at("missing");
    } catch (const std::out_of_range&) {
      out += " thrown";
    }
    return out;
  });
  ExpectSameAsStdMap(
      "find", [&](auto& m) { return text(m.find("D")) + std::to_string(m.find(std::string_view("X")) == m.end()); });
  // C is absent: equal_range is empty, lower_bound("C") finds D=4 and upper_bound("D") finds F=6.
  ExpectSameAsStdMap("bounds", [&](auto& m) {
    auto [low, high] = m.equal_range("C");
    return text(m.lower_bound("C")) + text(m.upper_bound("D")) + std::to_string(low == high) +
           text(m.lower_bound(std::string("B")));
  });
  ExpectSameAsStdMap("erase key", [](auto& m) { return std::to_string(m.erase("D")) + std::to_string(m.erase("Q")); });
  ExpectSameAsStdMap("erase iterators", [&](auto& m) {
    const std::string next = text(m.erase(m.begin()));
    // Erasing B returns D; erasing from D to the end empties the record and returns end().
    return next + std::to_string(m.erase(m.find("D"), m.end()) == m.end());
  });
  ExpectSameAsStdMap("erase_if", [](auto& m) {
    // Found by argument lookup; values compare as strings, so "4" and "6" go and 2 is returned.
    return std::to_string(erase_if(m, [](const auto& field) { return field.second > "3"; }));
  });
  ExpectSameAsStdMap("extract and reinsert", [](auto& m) {
    // The node keeps its value while its key is renamed to Y before reinsertion.
    auto node = m.extract("B");
    node.key() = "Y";
    return std::to_string(m.insert(std::move(node)).inserted);
  });
  ExpectSameAsStdMap("reverse walk", [](auto& m) {
    std::string out;
    for (auto it = m.rbegin(); it != m.rend(); ++it) out += it->first;
    return out;
  });
  ExpectSameAsStdMap("clear", [](auto& m) {
    m.clear();
    m["K"] = "v";
    return std::to_string(m.size());
  });
}

TEST(NVProperty, MergeSwapAndCompareAcrossForms) {
  NVPropertyVector rows = ReadRecords("[A]\nB=2 ;D=4 ;\nB=2 ;D=5 ;\nB=2 ;\n");
  NVProperty source = rows[0];
  NVProperty target{{"A", "1"}, {"B", "other"}};
  // As in std::map::merge, only keys missing from the target move; the target keeps its own B.
  target.merge(source);
  EXPECT_EQ(Dump(target), "A=1;B=other;D=4;");
  EXPECT_EQ(Dump(source), "B=2;") << "the field already in the target stays in the source";

  std::mt19937 rng(7);
  auto randomRecord = [&] {
    StdRecord fields;
    const int count = static_cast<int>(rng() % 4);
    for (int i = 0; i < count; ++i)
      fields[std::string(1, static_cast<char>('A' + rng() % 3))] = std::to_string(rng() % 3);
    return fields;
  };
  for (int round = 0; round < 300; ++round) {
    const StdRecord a = randomRecord(), b = randomRecord();
    // Keys from A to C and values 0 to 2 make equal records and prefixes common, and <=> must
    // order them as std::map does in every form.
    NVProperty compactA = NVProperty(a.begin(), a.end()).Compacted();
    NVProperty compactB = NVProperty(b.begin(), b.end()).Compacted();
    const NVProperty mapB(b.begin(), b.end());
    EXPECT_EQ(compactA <=> compactB, a <=> b);
    EXPECT_EQ(compactA <=> mapB, a <=> b);
    EXPECT_EQ(compactA == mapB, a == b);
    EXPECT_EQ(compactA < compactB, a < b);
  }
}

TEST(NVProperty, CompactedCopiesAreEqualAndCompact) {
  const NVProperty map{{"B", std::string(100, 'b')}, {"A", ""}, {"\xD6\xD0", "\xB9\xFA"}};
  const NVProperty compact = map.Compacted();
  EXPECT_TRUE(compact.IsCompact());
  EXPECT_FALSE(map.IsCompact());
  EXPECT_EQ(compact, map);
  EXPECT_EQ(Dump(compact), Dump(map));
  const NVProperty again = compact.Compacted();
  EXPECT_TRUE(again.IsCompact());
  EXPECT_EQ(again, map);
  // An empty record compacts to an empty one.
  EXPECT_TRUE(NVProperty().Compacted().empty());
}

struct BuildCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> fields;
  std::string dump;
};

// Later duplicates win, and names sort by unsigned bytes: the empty name first, and the 0xD6 lead
// byte after 'z'.
TEST(NVRecordBuilder, OrdersFieldsAndKeepsTheLaterOfDuplicates) {
  const BuildCase cases[] = {
      {"InOrder", {{"A", "1"}, {"B", "2"}}, "A=1;B=2;"},
      {"Reversed", {{"C", "3"}, {"B", "2"}, {"A", "1"}}, "A=1;B=2;C=3;"},
      {"DuplicateLaterWins", {{"K", "1"}, {"K", "2"}}, "K=2;"},
      {"DuplicatesApart", {{"K", "1"}, {"A", "a"}, {"K", "2"}, {"A", "b"}, {"K", "3"}}, "A=b;K=3;"},
      {"PrefixBeforeLonger", {{"AB", "2"}, {"A", "1"}}, "A=1;AB=2;"},
      {"BytesAboveAsciiLast", {{"\xD6\xD0", "x"}, {"z", "y"}, {"", "empty name"}}, "=empty name;z=y;\xD6\xD0=x;"},
      {"NoFields", {}, ""},
  };
  for (const BuildCase& c : cases) {
    NVRecordBuilder builder(64);
    for (const auto& [name, value] : c.fields) builder.AddField(name, value);
    const NVProperty record = builder.TakeRecord();
    EXPECT_EQ(Dump(record), c.dump) << c.name;
    StdRecord expected;
    for (const auto& [name, value] : c.fields) expected[name] = value;
    EXPECT_EQ(record, NVProperty(expected.begin(), expected.end())) << c.name;
  }
}

// Records of changing shapes in a row (the builder reuses the names of the record before), with
// stores far smaller than the records and a position limit that one record exceeds.
TEST(NVRecordBuilder, NamesAreReusedOnlyWhenEqualAndStoresSplitAtRecords) {
  std::mt19937 rng(11);
  // kStoreBytes runs the same records with the builder's default store size.
  for (const std::size_t storeBytes : {std::size_t{8}, std::size_t{100}, NVRecordBuilder::kStoreBytes}) {
    NVRecordBuilder builder(0, storeBytes, 300);
    std::vector<StdRecord> expected;
    NVPropertyVector built;
    for (int r = 0; r < 200; ++r) {
      StdRecord fields;
      const bool huge = r == 57;
      const int count = huge ? 3 : static_cast<int>(rng() % 5);
      for (int f = 0; f < count; ++f) {
        const std::string name =
            huge ? "H" + std::to_string(f) : std::string(1 + rng() % 2, static_cast<char>('A' + rng() % 4));
        // Record 57 carries three 150-byte values, 450 bytes, beyond the 300 passed to the
        // builder.
        const std::string value = huge ? std::string(150, 'h') : std::to_string(rng() % 1000);
        builder.AddField(name, value);
        fields[name] = value;
      }
      expected.push_back(fields);
      built.push_back(builder.TakeRecord());
      if (huge) {
        EXPECT_FALSE(built.back().IsCompact()) << "too large for the positions allowed here";
      }
    }
    // All records are checked only after the last is built, so later records must not disturb
    // earlier ones.
    for (std::size_t i = 0; i < built.size(); ++i)
      ASSERT_EQ(Dump(built[i]), Dump(NVProperty(expected[i].begin(), expected[i].end())))
          << "record " << i << ", stores of " << storeBytes;
  }
}

}  // namespace
