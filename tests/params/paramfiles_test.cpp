// The parameter files the build writes load through TSysProperty and hold the tables the
// windows rely on, in GBK.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "comm/crypt/tnvcrypt.h"
#include "memoryparamstore.h"
#include "params/tsysproperty.h"

// LoadWithKey reads the files under PARAM_DIR through the crypto library into the memory store,
// and then every lookup below answers from that store.
TEST(ParamFiles, LoadThroughTheCryptoLibraryIntoTheStore) {
  void* lib = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
  // dlerror explains a failed load of the crypto library in the assertion message.
  ASSERT_NE(lib, nullptr) << dlerror();
  TNVCrypt crypt(lib, "Kestrine");
  MemoryParamStore store;
  TSysProperty props(store, &crypt, PARAM_DIR);
  ASSERT_NO_THROW(props.LoadWithKey());

  // Each listed currency number must map to some code.
  for (const char* nbr : {"10", "21", "29", "32", "35", "39", "43", "65"})
    EXPECT_FALSE(props.CcyNbrToCod(nbr).empty()) << nbr;
  EXPECT_EQ(props.CcyNbrToCod("32"), "USD");
  EXPECT_EQ(props.GetCcyChineseName("CNY"), "\xc8\xcb\xc3\xf1\xb1\xd2");  // GBK 人民币
  EXPECT_EQ(props.GetCcyUnt("10"), "\xd4\xaa");
  EXPECT_FALSE(props.GetSysParam("SIGNEDPRID").empty());
  EXPECT_NE(props.GetSysParamByKey("SIGNEDPRID", "NTFCTAPP"), "");
  EXPECT_EQ(props.GetMaxPackageOpr(), 0x200);
  EXPECT_EQ(props.GetCtyCod("\xc9\xee\xdb\xda\xca\xd0"), "5840");    // 深圳市
  EXPECT_EQ(props.GetC_CtyCod("5850"), "\xd6\xe9\xba\xa3\xca\xd0");  // 珠海市, from newcity.ini
  EXPECT_EQ(props.GetCities("\xb1\xb1\xbe\xa9").size(), 1u);         // 北京 lists itself

  NVString raw;
  // Reading sysparam.ini directly checks that it is enciphered on disk yet decrypts to text with
  // CR LF line ends.
  ASSERT_TRUE(crypt.LoadEncryptStream(PARAM_DIR "/sysparam.ini", raw));
  EXPECT_NE(raw.find("[OTHER]\r\n"), NVString::npos);
  // IsPlausibleText must accept the decrypted bytes, which include non-ASCII text.
  EXPECT_TRUE(TNVCrypt::IsPlausibleText(raw));
}

// The tool re-encodes source text into GBK. A character with no GBK form must make it exit
// non-zero and leave no output file.
TEST(ParamFiles, ToolRefusesTextWithoutAGbkForm) {
  const auto dir = std::filesystem::temp_directory_path() / ("paramtool_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "src");
  std::ofstream(dir / "src" / "good.ini") << "[A]\nK=\xE4\xB8\xAD\n";     // 中
  std::ofstream(dir / "src" / "bad.ini") << "[A]\nK=\xF0\x9F\x98\x80\n";  // an emoji
  const std::string tool = PARAMFILES_TOOL;
  // The tool is called with the source and output directories, followed by one file name.
  const std::string base = tool + " " + (dir / "src").string() + " " + (dir / "out").string();
  // std::system returns the shell's status, where 0 means the tool exited with 0.
  EXPECT_EQ(std::system((base + " good.ini").c_str()), 0);
  // stderr is sent to /dev/null so the expected refusal does not clutter the test output.
  EXPECT_NE(std::system((base + " bad.ini 2>/dev/null").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "bad.ini"));

  void* lib = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr);
  TNVCrypt crypt(lib, "Kestrine");
  NVString text;
  ASSERT_TRUE(crypt.LoadEncryptStream((dir / "out" / "good.ini").string(), text));
  // The output is enciphered; after decryption the UTF-8 character is in its two-byte GBK form and
  // each LF has become CR LF.
  EXPECT_EQ(text, "[A]\r\nK=\xD6\xD0\r\n");
  std::filesystem::remove_all(dir);
}
