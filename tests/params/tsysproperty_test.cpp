// TSysProperty on a parameter store the test fills, and loading from encrypted files.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "comm/crypt/tnvcrypt.h"
#include "formats/texception.h"
#include "formats/tproperties.h"
#include "memoryparamstore.h"
#include "params/tsysproperty.h"

namespace {

// GBK texts.
const NVString kRmb = "\xc8\xcb\xc3\xf1\xb1\xd2";        // 人民币
const NVString kUsd = "\xc3\xc0\xd4\xaa";                // 美元
const NVString kYuan = "\xd4\xaa";                       // 元
const NVString kGuangdong = "\xb9\xe3\xb6\xab\xca\xa1";  // 广东省
const NVString kGuangzhou = "\xb9\xe3\xd6\xdd\xca\xd0";  // 广州市
const NVString kShenzhen = "\xc9\xee\xdb\xda\xca\xd0";   // 深圳市
const NVString kBeijing = "\xb1\xb1\xbe\xa9\xca\xd0";    // 北京市
const NVString kBeijingShort = "\xb1\xb1\xbe\xa9";       // 北京
const NVString kAccepted = "\xd2\xd1\xca\xdc\xc0\xed";   // 已受理

// Holds edge values on purpose: an empty CERT_RENEW_DAYS, an upper-case 0X prefix, a non-number, a
// number with trailing letters, and NCCORPST with one text under two keys.
const NVString kSysParamText =
    "[OTHER]\r\nMAX_PACKAGE_PAYOPR=0x20\r\nMAX_PACKAGE_PAYAUTH=20\r\nCERT_RENEW_DAYS=\r\n"
    "[ATTACH]\r\nINVOICE=0X1f\r\nBAD=x12\r\nNEG=-7days\r\n"
    "[CURRENCYUNIT]\r\n10=" +
    kYuan +
    "\r\n21=USD\r\n"
    "[NCCORPST]\r\nA=First\r\nB=Second\r\nC=First\r\n"
    "[PBPVCCOD]\r\n44=" +
    kGuangdong + "\r\n11=" + kBeijing + "\r\n";

// Also holds a section whose name contains a dot, read through GetBusCtr.
const NVString kHostParamText = "[SYCCYNBR]\r\n10=" + kRmb + "\r\n21=" + kUsd +
                                "\r\n"
                                "[NCREQSTA]\r\nAPV=" +
                                kAccepted +
                                "\r\n"
                                "[NCBUSCTL.CTLDTA]\r\nN33010=YYN\r\n";

// The municipality sits in CITY but has no province section, while province 44 has a section
// listing its two cities.
const NVString kCityText = "[CITY]\r\n5810=" + kGuangzhou + "\r\n5840=" + kShenzhen + "\r\n1000=" + kBeijing +
                           "\r\n"
                           "[PROVINCE]\r\n44=" +
                           kGuangdong +
                           "\r\n"
                           "[44]\r\n5810=" +
                           kGuangzhou + "\r\n5840=" + kShenzhen + "\r\n";

// Currency number 21 appears twice; the second record has no CCYNAM field.
const NVString kLcText =
    "[CURRENCY]\r\n"
    "CCYDGTCOD=CNY ;CCYENG=Renminbi ;CCYNAM=" +
    kRmb +
    " ;CCYNBR=10 ;\r\n"
    "CCYDGTCOD=USD ;CCYENG=US Dollar ;CCYNAM=" +
    kUsd +
    " ;CCYNBR=21 ;\r\n"
    "CCYDGTCOD=USX ;CCYENG=Second Dollar ;CCYNBR=21 ;\r\n";

// Five tables are filled; others such as HOSTEXPAND are left out, so lookups on them show failures
// or fallbacks.
class TSysPropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.SetTable("SYS:PROP:SYSPARAM", kSysParamText);
    store_.SetTable("SYS:PROP:NEWHOSTPARAM", kHostParamText);
    store_.SetTable("SYS:PROP:CITY", kCityText);
    store_.SetTable("SYS:PROP:NEWCITY", "[CITY]\r\n5811=New Town\r\n");
    store_.SetRecordSetTable("SYS:PROP:LC", kLcText);
  }

  MemoryParamStore store_;
  // These tests never load files, so the crypto pointer stays null and the base directory points
  // nowhere.
  TSysProperty props_{store_, nullptr, "/nonexistent"};
};

}  // namespace

TEST_F(TSysPropertyTest, CodeToTextAndBack) {
  EXPECT_EQ(props_.GetC_CcyNbr("21"), kUsd);
  EXPECT_EQ(props_.GetCcyNbr(kUsd), "21");
  EXPECT_EQ(props_.GetC_ReqSts("APV"), kAccepted);
  // An unknown code in an existing table gives an empty string, not an exception.
  EXPECT_EQ(props_.GetC_ReqSts("XXX"), "");
  EXPECT_EQ(props_.GetBusCtr("N33010"), "YYN");
  EXPECT_EQ(props_.GetC_CorPst("B"), "Second");
  EXPECT_EQ(props_.GetCorPst("First"), "A");  // the first key with that text
  EXPECT_EQ(props_.GetCorPst("None"), "");
  EXPECT_EQ(props_.GetC_BbkNbr("01"), "");  // section absent
}

TEST_F(TSysPropertyTest, Fallbacks) {
  // Unknown currency number 99 answers "10".
  EXPECT_EQ(props_.GetC_CcyNbr("99"), "10");
  EXPECT_EQ(props_.GetCcyUnt("21"), "USD");
  // Number 32 has no CURRENCYUNIT entry and gets the same text as entry 10.
  EXPECT_EQ(props_.GetCcyUnt("32"), kYuan);
}

// Parsing as shown: 0x20 gives 32, 0X1f gives 31, an empty value gives 0, x12 gives 0, and -7days
// gives -7 from its leading number.
TEST_F(TSysPropertyTest, NumbersReadFromTables) {
  EXPECT_EQ(props_.GetMaxPackageOpr(), 32);
  EXPECT_EQ(props_.GetMaxPackageAuth(), 20);
  EXPECT_EQ(props_.GetCertRenewDays(), 0);
  EXPECT_EQ(props_.GetAttachMaxNum("INVOICE"), 31);
  EXPECT_EQ(props_.GetAttachMaxNum("BAD"), 0);
  EXPECT_EQ(props_.GetAttachMaxNum("NEG"), -7);
  EXPECT_EQ(props_.GetAttachMaxNum("ABSENT"), 0);
  EXPECT_EQ(TSysProperty::ParseNumber("0x"), 0);
  EXPECT_EQ(TSysProperty::ParseNumber("0"), 0);
  // A leading plus sign is accepted, and "0x" with no digits gives 0.
  EXPECT_EQ(TSysProperty::ParseNumber("+15"), 15);
}

TEST_F(TSysPropertyTest, CurrencyConversions) {
  EXPECT_EQ(props_.CcyNbrToCod("21"), "USD");  // present twice: the first record
  EXPECT_EQ(props_.CcyNbrToCod("99"), "");
  EXPECT_EQ(props_.CcyCodToNbr("CNY"), "10");
  EXPECT_EQ(props_.GetCcyName("USD"), "US Dollar");
  EXPECT_EQ(props_.GetCcyChineseName("CNY"), kRmb);
  EXPECT_EQ(props_.GetCcyChineseName("USX"), "");  // record without the field
  // GetLC returns every record of the section, the duplicate number included, so 3; an absent
  // section gives an empty result.
  EXPECT_EQ(props_.GetLC("CURRENCY").size(), 3u);
  EXPECT_TRUE(props_.GetLC("ABSENT").empty());
}

TEST_F(TSysPropertyTest, SectionsAndWholeTables) {
  NVProperty other = props_.GetSysParam("OTHER");
  EXPECT_EQ(other.at("MAX_PACKAGE_PAYOPR"), "0x20");
  // An empty value is kept as an entry with an empty string.
  EXPECT_EQ(other.at("CERT_RENEW_DAYS"), "");
  TProperties ex;
  props_.GetSysParamEx("NCCORPST", ex);
  // All three NCCORPST entries arrive, even with two sharing one text.
  EXPECT_EQ(ex.GetSize(), 3);

  TIni host;
  host.WriteProperty("NCRTNFLG", "Y", "Returned");
  props_.SetNewHostParam(host);
  // The table written by SetNewHostParam is the one GetC_RtnFlg reads.
  EXPECT_EQ(props_.GetC_RtnFlg("Y"), "Returned");
  TIni copy;
  props_.GetHostParam(copy);
  EXPECT_EQ(copy.GetProperty("NCRTNFLG", "Y"), "Returned");
}

TEST_F(TSysPropertyTest, StoreFailureCarriesTheStoreText) {
  try {
    props_.GetHostExpand("ANY");
    FAIL();
  } catch (const TException& e) {
    // The store's own message reaches the caller unchanged.
    EXPECT_EQ(e.Message(), "Table SYS:PROP:HOSTEXPAND not found");
  }
}

TEST_F(TSysPropertyTest, ProvincesAndCities) {
  EXPECT_EQ(props_.GetC_ApvCod("44"), kGuangdong);  // SYPVCLST absent: PBPVCCOD
  EXPECT_EQ(props_.GetApvCod(kBeijing), "11");
  EXPECT_EQ(props_.GetC_CtyCod("5840"), kShenzhen);
  EXPECT_EQ(props_.GetC_CtyCod("5811"), "New Town");  // the new table first
  // GetNewCityName reads only NEWCITY, so 5810, which is present only in CITY, gives empty.
  EXPECT_EQ(props_.GetNewCityName("5810"), "");
  EXPECT_EQ(props_.GetCtyCod(kGuangzhou), "5810");
  // The short name matches the full name with its last two bytes removed, the same cut
  // ShortCityName makes.
  EXPECT_EQ(props_.GetShortCtyCod(kBeijingShort), "1000");
  // A province name lists the cities of the section named by its code, 44; the short municipality
  // name lists only itself.
  EXPECT_EQ(props_.GetCities(kGuangdong), (NVProperty{{"5810", kGuangzhou}, {"5840", kShenzhen}}));
  EXPECT_EQ(props_.GetCities(kBeijingShort), (NVProperty{{"1000", kBeijing}}));
  EXPECT_TRUE(TSysProperty::IsMunicipality(kBeijing));
  EXPECT_TRUE(TSysProperty::IsMunicipality(kBeijingShort));
  EXPECT_FALSE(TSysProperty::IsMunicipality(kGuangzhou));
  EXPECT_EQ(TSysProperty::ShortCityName(kBeijing), kBeijingShort);
  EXPECT_EQ(TSysProperty::ShortCityName("\xca\xd0"), "\xca\xd0");  // "市" alone stays
}

// Only SYSPARAM and CITY exist, so lookups that prefer other tables must fall back to these.
TEST(TSysPropertyFallback, MissingPreferredTablesFallBackToTheOlderOnes) {
  MemoryParamStore store;
  store.SetTable("SYS:PROP:SYSPARAM", kSysParamText);
  store.SetTable("SYS:PROP:CITY", kCityText);
  TSysProperty props(store, nullptr, "");
  EXPECT_EQ(props.GetC_CtyCod("5840"), kShenzhen);
  EXPECT_EQ(props.GetCtyCod(kGuangzhou), "5810");
  EXPECT_EQ(props.GetCities(kGuangdong).size(), 2u);
  EXPECT_EQ(props.GetC_ApvCod("44"), kGuangdong);
  // Two provinces come back, as in PBPVCCOD, although CITY's PROVINCE section holds one.
  EXPECT_EQ(props.GetProvince().size(), 2u);
  EXPECT_THROW(props.GetNewCityName("5840"), TException);  // no fallback asked for
}

// LoadWithKey needs all seven files: four read as TIni tables and three as record sets.
TEST(TSysPropertyLoad, LoadWithKeyStoresEveryFileAndRefusesAMissingOne) {
  void* lib = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  TNVCrypt crypt(lib, "Kestrine");
  const auto dir = std::filesystem::temp_directory_path() / ("sysprop_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Each INI file's K value is its own file name, so a lookup shows which file landed in which
  // table.
  const char* ini[] = {"city.ini", "newcity.ini", "sysparam.ini", "financefmt.ini"};
  const char* plus[] = {"repcontent.ini", "repdescript.ini", "international.ini"};
  for (const char* f : ini)
    ASSERT_TRUE(crypt.SaveEncryptStream((dir / f).string(), "[S]\r\nK=" + NVString(f) + "\r\n"));
  for (const char* f : plus) ASSERT_TRUE(crypt.SaveEncryptStream((dir / f).string(), kLcText));

  MemoryParamStore store;
  TSysProperty props(store, &crypt, dir.string());
  props.LoadWithKey();
  EXPECT_EQ(props.GetValue("S", "K"), "sysparam.ini");
  EXPECT_EQ(store.GetTableValue("SYS:PROP:NEWCITY", "S", "K"), "newcity.ini");
  EXPECT_EQ(props.CcyNbrToCod("10"), "CNY");
  TIniPlus rep;
  props.GetRepDescript(rep);
  EXPECT_EQ(rep.GetSectionSize("CURRENCY"), 3);

  // Once one file is gone the whole load fails, and the message is the bare code NVFR040.
  std::filesystem::remove(dir / "financefmt.ini");
  try {
    props.LoadWithKey();
    FAIL() << "loaded without financefmt.ini";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "NVFR040");
  }
  std::filesystem::remove_all(dir);
}
