// Text conversion and the check rules: no display needed, so these run in the sanitizer build.
#include <gtest/gtest.h>

#include "nvcomponents/nvfieldrules.h"
#include "nvcomponents/nvtext.h"

namespace {

std::string Gbk(const char* utf8) { return NVText::FromUtf8(utf8, NVText::kGbk); }

NVFieldRules Rules(bool required, int maxLength, NVTextType type) {
  NVFieldRules r;
  r.field = "F";
  r.ctrlName = Gbk("业务参考号");
  r.allowEmpty = !required;
  r.maxLength = maxLength;
  r.type = type;
  return r;
}

}  // namespace

TEST(NVTextTest, GbkBig5AndLatinRoundTrip) {
  const std::string gbk = "\xD2\xB5\xCE\xF1";  // 业务
  EXPECT_EQ(NVText::ToQt(gbk, NVText::kGbk), QString::fromUtf8("业务"));
  EXPECT_EQ(NVText::FromQt(QString::fromUtf8("业务"), NVText::kGbk), gbk);
  std::string big5 = NVText::FromQt(QString::fromUtf8("業務"), NVText::kBig5);
  EXPECT_EQ(big5, "\xB7\x7E\xB0\xC8");
  EXPECT_EQ(NVText::ToQt(big5, NVText::kBig5), QString::fromUtf8("業務"));
  // English interface texts are ASCII and read the same; a bank text among them reads as GBK.
  EXPECT_EQ(NVText::ToQt("Seller \xD2\xB5\xCE\xF1", NVText::kLatin), QString::fromUtf8("Seller 业务"));
}

// Stand-ins for the catalogue's tables: 业 (D2B5) <-> 業 (B77E), 为 (CEAA) <-> 為 (ACB0).
std::string GbToBig5(std::string_view gbk) {
  std::string out(gbk);
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    if (out.compare(i, 2, "\xD2\xB5") == 0) out.replace(i, 2, "\xB7\x7E");
    if (out.compare(i, 2, "\xCE\xAA") == 0) out.replace(i, 2, "\xAC\xB0");
  }
  return out;
}

std::string Big5ToGb(std::string_view big5) {
  std::string out(big5);
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    if (out.compare(i, 2, "\xB7\x7E") == 0) out.replace(i, 2, "\xD2\xB5");
    if (out.compare(i, 2, "\xAC\xB0") == 0) out.replace(i, 2, "\xCE\xAA");
  }
  return out;
}

// Bank data are GBK in every language: shown through GB->Big5 under 950, typed text back to GB
// (a character Big5 lacks is kept as GBK); under 437 and 936 they are GBK on screen.
TEST(NVTextTest, BankDataAreGbkInEveryLanguage) {
  NVText::SetGbBig5(&GbToBig5, &Big5ToGb);
  const std::string gbk = "\xD2\xB5\xCE\xAA";  // 业为
  for (int charset : {NVText::kGbk, NVText::kLatin}) {
    NVText::SetCharset(charset);
    EXPECT_EQ(NVText::DataToQt(gbk), QString::fromUtf8("业为")) << charset;
    EXPECT_EQ(NVText::DataFromQt(QString::fromUtf8("业为")), gbk) << charset;
  }
  NVText::SetCharset(NVText::kBig5);
  EXPECT_EQ(NVText::DataToQt(gbk), QString::fromUtf8("業為"));
  EXPECT_EQ(NVText::DataFromQt(QString::fromUtf8("業為 ACME")), gbk + " ACME");
  // 们 has no Big5 form: it travels as GBK, the rest through the table.
  EXPECT_EQ(NVText::DataFromQt(QString::fromUtf8("業们?")), "\xD2\xB5\xC3\xC7?");

  // A value shown through the table reads back byte for byte until the user changes it, also
  // where the way back would differ (the stand-in table leaves 酶 as it is).
  NVShownData shown;
  const std::string name = "\xC3\xB8\xD2\xB5";  // 酶业
  const QString screen = shown.Show(name);
  EXPECT_EQ(shown.Read(screen), name);
  EXPECT_EQ(shown.Read(screen + QLatin1Char('X')), NVText::DataFromQt(screen + QLatin1Char('X')));

  NVText::SetGbBig5(nullptr, nullptr);
  EXPECT_EQ(NVText::DataToQt(gbk), QString::fromUtf8("业为"));  // without tables: GBK
  NVText::SetCharset(NVText::kGbk);
}

TEST(NVTextTest, UndecodableBytesSurviveTheScreen) {
  // 0x80 is no GBK byte, a lead byte at the end has no trail, NUL is kept.
  for (std::string bytes : {std::string("a\x80"
                                        "b"),
                            std::string("\xD2\xB5\xB0"), std::string("x\0y", 3), std::string("\xFF\xFF")}) {
    QString shown = NVText::ToQt(bytes, NVText::kGbk);
    EXPECT_EQ(NVText::FromQt(shown, NVText::kGbk), bytes);
  }
  EXPECT_EQ(NVText::FromQt(QString::fromUtf8("a😀b"), NVText::kBig5), "a?b");
}

TEST(NVTextTest, CharsetSetting) {
  EXPECT_FALSE(NVText::SetCharset(1252));
  EXPECT_EQ(NVText::Charset(), NVText::kGbk);
  EXPECT_TRUE(NVText::SetCharset(NVText::kBig5));
  EXPECT_EQ(NVText::ToQt("\xB7\x7E"), QString::fromUtf8("業"));
  EXPECT_TRUE(NVText::SetCharset(NVText::kGbk));
}

TEST(NVCheckTextTest, RulesRefuseAndAccept) {
  struct Case {
    const char* value;
    bool required;
    int maxLength;
    NVTextType type;
    const char* code;  // "" when the value passes
  };
  const Case cases[] = {
      {"", true, 0, NVTextType::Any, "NVCC001"},
      {"   ", true, 0, NVTextType::Any, "NVCC001"},
      {"", false, 3, NVTextType::Digits, ""},
      {"1234", false, 3, NVTextType::Any, "NVCC002"},
      {"123", false, 3, NVTextType::Any, ""},
      {"\xD2\xB5\xCE\xF1", false, 3, NVTextType::Any, "NVCC002"},  // two characters, four bytes
      {"12a", false, 0, NVTextType::Digits, "NVCC003"},
      {"-12", false, 0, NVTextType::Digits, "NVCC003"},
      {"007", false, 0, NVTextType::Digits, ""},
      {"ACME \xD2\xB5", false, 0, NVTextType::NoChinese, "NVCC004"},
      {"ACME Ltd.", false, 0, NVTextType::NoChinese, ""},
      {"+86 (755) 8319-5555", false, 0, NVTextType::Telephone, ""},
      {"0755-83195555 ext", false, 0, NVTextType::Telephone, "NVCC005"},
      {"--", false, 0, NVTextType::Telephone, "NVCC005"},
      {"a.b@example.com", false, 0, NVTextType::Email, ""},
      {"a@x.com; b@y.org", false, 0, NVTextType::Email, ""},
      {"a@x", false, 0, NVTextType::Email, "NVCC006"},
      {"@x.com", false, 0, NVTextType::Email, "NVCC006"},
      {"a b@x.com", false, 0, NVTextType::Email, "NVCC006"},
      {"a@@x.com", false, 0, NVTextType::Email, "NVCC006"},
      {"1,234,567.89", false, 0, NVTextType::Currency, ""},
      {"1234567.8", false, 0, NVTextType::Currency, ""},
      {"-0.50", false, 0, NVTextType::Currency, ""},
      {"12,34.00", false, 0, NVTextType::Currency, "NVCC007"},
      {",123.00", false, 0, NVTextType::Currency, "NVCC007"},
      {"1.234", false, 0, NVTextType::Currency, "NVCC007"},
      {"1.", false, 0, NVTextType::Currency, "NVCC007"},
      {"abc", false, 0, NVTextType::Currency, "NVCC007"},
      {"20240229", false, 0, NVTextType::Date, ""},
      {"20230229", false, 0, NVTextType::Date, "NVCC008"},
      {"2024-02-01", false, 0, NVTextType::Date, "NVCC008"},
      // What a record-set value cannot carry, whatever the control's type.
      {"x ;BBKNBR=99", false, 0, NVTextType::Any, "NVCC009"},
      {"a<+Rx7Ytsc/>b", false, 0, NVTextType::Any, "NVCC009"},
      {"a<+Nx7Ytsc/>b", false, 0, NVTextType::Any, "NVCC009"},
      {" ;", true, 0, NVTextType::Any, "NVCC009"},
      {"a;b c; d", false, 0, NVTextType::Any, ""},
  };
  for (const Case& c : cases) {
    NVString request = NVCheckText(c.value, Rules(c.required, c.maxLength, c.type));
    EXPECT_EQ(std::string(NVCheckCode(request)), c.code) << c.value;
    if (*c.code != 0) {
      EXPECT_NE(request.find(" ;" + Gbk("业务参考号")), NVString::npos) << c.value;
    }
  }
  EXPECT_NE(NVCheckText("1234", Rules(false, 3, NVTextType::Any)).find(" ;3"), NVString::npos);
}

TEST(NVCheckTextTest, CurrencyFormatting) {
  const std::pair<const char*, const char*> cases[] = {
      {"1234567.5", "1,234,567.50"}, {"1,234", "1,234.00"}, {"0", "0.00"},        {"-0", "0.00"},
      {"-1234.05", "-1,234.05"},     {"000123", "123.00"},  {"999.99", "999.99"},
  };
  for (const auto& [in, out] : cases) {
    NVString shown;
    ASSERT_TRUE(NVFormatCurrency(in, shown)) << in;
    EXPECT_EQ(shown, out);
  }
  NVString untouched = "keep";
  EXPECT_FALSE(NVFormatCurrency("12,34", untouched));
  EXPECT_FALSE(NVFormatCurrency("1.234", untouched));
  EXPECT_EQ(untouched, "keep");
}
