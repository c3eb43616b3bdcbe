// The parameter files the build writes load through TSysProperty and hold the tables the
// windows rely on, in GBK.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "comm/tnvcrypt.h"
#include "memoryparamstore.h"
#include "params/tsysproperty.h"

TEST(ParamFiles, LoadThroughTheCryptoLibraryIntoTheStore) {
  void* lib = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  TNVCrypt crypt(lib, "Kestrine");
  MemoryParamStore store;
  TSysProperty props(store, &crypt, PARAM_DIR);
  ASSERT_NO_THROW(props.LoadWithKey());

  for (const char* nbr : {"10", "21", "29", "32", "35", "39", "43", "65"})
    EXPECT_FALSE(props.CcyNbrToCod(nbr).empty()) << nbr;
  EXPECT_EQ(props.CcyNbrToCod("32"), "USD");
  EXPECT_EQ(props.GetCcyChineseName("CNY"), "\xc8\xcb\xc3\xf1\xb1\xd2");  // GBK 人民币
  EXPECT_EQ(props.GetCcyUnt("10"), "\xd4\xaa");
  EXPECT_FALSE(props.GetSysParam("SIGNEDPRID").empty());
  EXPECT_NE(props.GetSysParamByKey("SIGNEDPRID", "NTFCTAPP"), "");
  EXPECT_EQ(props.GetMaxPackageOpr(), 0x200);
  EXPECT_EQ(props.GetCtyCod("\xc9\xee\xdb\xda\xca\xd0"), "5840");  // 深圳市
  EXPECT_EQ(props.GetC_CtyCod("5850"), "\xd6\xe9\xba\xa3\xca\xd0");  // 珠海市, from newcity.ini
  EXPECT_EQ(props.GetCities("\xb1\xb1\xbe\xa9").size(), 1u);  // 北京 lists itself

  NVString raw;
  ASSERT_TRUE(crypt.LoadEncryptStream(PARAM_DIR "/sysparam.ini", raw));
  EXPECT_NE(raw.find("[OTHER]\r\n"), NVString::npos);
  EXPECT_TRUE(TNVCrypt::IsPlausibleText(raw));
}
