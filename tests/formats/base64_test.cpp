/*
 * Checks the Base64 codec from both sides: the decoder on padded, unpadded, truncated and noisy
 * text; the encoder on fixed vectors and on random bytes of every length; the failure flag of
 * TryDecode; the alphabet lookup; and the raw buffer functions with their capacity limits. The
 * parameterised cases pin the decoder's rules. Characters outside the alphabet are skipped, and
 * the first '=' ends the input. Three sextets decode with or without padding, two only with "=="
 * right after them, and one or five never do. Rejected input decodes to an empty string, the same
 * result as empty input.
 */
#include "formats/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// `name` becomes the test's suffix, so each must be a unique identifier; an empty `bytes` covers
// both empty and rejected input.
struct DecodeCase {
  const char* name;
  std::string text;
  std::string bytes;
};

class Base64Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, Decodes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(Base64::Decode(c.text), c.bytes);
}

// Worked cases: "QUI" is three sextets, 18 bits, giving two whole bytes "AB" with two bits spare;
// "Q" gives six bits, less than one byte, so it fails.
INSTANTIATE_TEST_SUITE_P(Cases, Base64Decode,
                         ::testing::Values(DecodeCase{"Empty", "", ""}, DecodeCase{"OneBytePadded", "QQ==", "A"},
                                           DecodeCase{"TwoSextetsWithoutPadFail", "QQ", ""},
                                           DecodeCase{"TwoSextetsWithOnePadFail", "QQ=", ""},
                                           DecodeCase{"PadMustFollowDirectly", "QQ= =", ""},
                                           DecodeCase{"OneSextetFails", "Q", ""},
                                           DecodeCase{"FiveSextetsFail", "QUJDR", ""},
                                           DecodeCase{"ThreeSextetsNoPad", "QUI", "AB"},
                                           DecodeCase{"ThreeSextetsPadded", "QUI=", "AB"},
                                           DecodeCase{"LineBreaksSkipped", "QUJD\r\nREVG", "ABCDEF"},
                                           DecodeCase{"OtherCharactersSkipped", " Q*U-J\tD!", "ABC"},
                                           DecodeCase{"FirstPadEndsInput", "QUJD=REVG", "ABC"},
                                           DecodeCase{"PadAfterFullGroupEnds", "QUJD==garbage", "ABC"},
                                           DecodeCase{"BinaryBytes", "AP+A/w==", std::string("\x00\xff\x80\xff", 4)},
                                           DecodeCase{"HighBytesInInputSkipped", "\xC3QQ\xFB==", "A"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Base64, EncodeKnownVectors) {
  // The inputs cover each length remainder mod 3: 0 needs no pad, 1 needs "==" and 2 needs "=";
  // the last two add bytes 0x00, 0xFF and other bytes above 0x7F.
  const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {std::string("\0\xff", 2), "AP8="},
                                                         {"\xD6\xD0\xB9\xFA", "1tC5+g=="}};
  // Every pair is checked both ways, so the decoder must accept exactly what the encoder writes.
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(Base64::Encode(bytes), text) << text;
    EXPECT_EQ(Base64::Decode(text), bytes) << text;
  }
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
  // A fixed seed keeps failures reproducible; lengths 0 to 299 hit every remainder mod 3 a hundred
  // times.
  std::mt19937 rng(7);
  for (int length = 0; length < 300; ++length) {
    std::string bytes(length, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    ASSERT_EQ(Base64::Decode(Base64::Encode(bytes)), bytes) << length;
  }
}

// "=QUJD" begins with the pad, which ends the input at once, so it is valid and empty; the output
// is cleared on success and on failure alike, as the "stale" start shows.
TEST(Base64, TryDecodeTellsFailureFromEmpty) {
  std::string bytes = "stale";
  EXPECT_TRUE(Base64::TryDecode("=QUJD", bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(Base64::TryDecode("QUJDR", bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(Base64::TryDecode("QUJD", bytes));
  EXPECT_EQ(bytes, "ABC");
}

// Alphabet positions run A-Z 0-25, a-z 26-51, 0-9 52-61, '+' 62, '/' 63; every other character,
// including '=' and the URL-safe '-' and '_', maps to 65.
TEST(Base64, IndexOfTab) {
  EXPECT_EQ(Base64::IndexOfTAB('A'), 0);
  EXPECT_EQ(Base64::IndexOfTAB('a'), 26);
  EXPECT_EQ(Base64::IndexOfTAB('0'), 52);
  EXPECT_EQ(Base64::IndexOfTAB('+'), 62);
  EXPECT_EQ(Base64::IndexOfTAB('/'), 63);
  for (char ch : {'=', ' ', '\n', '\0', '-', '_', '\xC3'}) EXPECT_EQ(Base64::IndexOfTAB(ch), 65) << int(ch);
}

TEST(Base64, EncodingBuffer) {
  const unsigned char in[] = {'f', 'o', 'o', 'b'};
  char out[16];
  std::memset(out, '#', sizeof out);
  // "foob" is four bytes, two 3-byte groups, so eight characters; with capacity 9 a NUL follows
  // them.
  EXPECT_EQ(Base64::base64_Encoding(in, 4, out, 9), 8);
  EXPECT_EQ(std::string(out, 9), std::string("Zm9vYg==\0", 9));

  std::memset(out, '#', sizeof out);
  EXPECT_EQ(Base64::base64_Encoding(in, 4, out, 8), 8) << "exact fit, no room for the NUL";
  EXPECT_EQ(out[8], '#');
  // Capacity 7 cannot hold the eight characters, so the call returns 0.
  EXPECT_EQ(Base64::base64_Encoding(in, 4, out, 7), 0) << "too small";
  EXPECT_EQ(out[8], '#');
  // Empty or null input returns 0.
  EXPECT_EQ(Base64::base64_Encoding(in, 0, out, 16), 0);
  EXPECT_EQ(Base64::base64_Encoding(nullptr, 4, out, 16), 0);
}

// A 3-byte group is written only when all its bytes fit: capacity 8 stops at 6 because a third
// group would end at 9, while capacity 10 takes all nine.
TEST(Base64, DecodingBufferStopsTwoShortOfCapacity) {
  const std::string text = "QUJDREVGR0hJ";  // ABCDEFGHI
  struct Case {
    int capacity;
    std::string expected;
  };
  for (const Case& c : {Case{64, "ABCDEFGHI"}, Case{11, "ABCDEFGHI"}, Case{10, "ABCDEFGHI"}, Case{8, "ABCDEF"},
                        Case{7, "ABCDEF"}, Case{5, "ABC"}, Case{3, "ABC"}, Case{2, ""}, Case{0, ""}}) {
    std::string out(80, '#');
    const int n = Base64::base64_Decoding(text.data(), static_cast<int>(text.size()),
                                          reinterpret_cast<unsigned char*>(out.data()), c.capacity);
    EXPECT_EQ(out.substr(0, n), c.expected) << c.capacity;
    // Everything from `capacity` on must still be '#', so no call writes past the limit it was
    // given.
    EXPECT_EQ(out.find_first_not_of('#', std::max(c.capacity, 0)), std::string::npos)
        << "wrote beyond capacity " << c.capacity;
  }
  unsigned char out[16];
  // "QQ" has two sextets without their pad and yields nothing; "QQ==" yields the single byte 'A'.
  EXPECT_EQ(Base64::base64_Decoding("QQ", 2, out, sizeof out), 0);
  EXPECT_EQ(Base64::base64_Decoding("QQ==", 4, out, sizeof out), 1);
  EXPECT_EQ(out[0], 'A');
  EXPECT_EQ(Base64::base64_Decoding(nullptr, 4, out, sizeof out), 0);
}

}  // namespace
