// TSysProperty's start-up store and the log service on the host context library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "comm/crypt/tnvcrypt.h"
#include "formats/base64.h"
#include "formats/texception.h"
#include "params/log.h"
#include "params/tsysproperty.h"
#include "shell/hostctx/hostcontext.h"

namespace {

// Each test starts from a reset host library bound to THostContext, plus a loaded crypto library
// and a private directory.
class HostParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* host = dlopen(NVHOSTCTX_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(host, nullptr) << dlerror();
    // Resetting the host library first keeps keys and tables from earlier tests out of this one.
    reinterpret_cast<void (*)()>(dlsym(host, "nvctx_reset"))();
    ctx_ = &THostContext::Bind(host);
    lib_ = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    dir_ = std::filesystem::temp_directory_path() / ("params_host_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Release drops any log that Log::UseHost installed, so it does not write into the next test's
    // state.
    Log::Release();
    std::filesystem::remove_all(dir_);
  }

  static NVString Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return NVString(std::istreambuf_iterator<char>(in), {});
  }

  THostContext* ctx_ = nullptr;
  void* lib_ = nullptr;
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(HostParamsTest, SysPropertyReadsTheHostStore) {
  // TSysProperty built from a name alone takes its base directory from this host key, trailing
  // slash included.
  ctx_->SetText("SYS:LOCALFILE:ROOTDIR", dir_.string() + "/");
  TSysProperty props("Kestrine", nullptr);
  EXPECT_EQ(props.BaseDir(), dir_.string() + "/");

  TIni sys;
  sys.WriteProperty("OTHER", "MAX_PACKAGE_PAYOPR", "0x20");
  sys.WriteProperty("NCCORPST", "1", "\xB6\xAD\xCA\xC2\xB3\xA4");
  // SetSysParam stores the table in the host store; the reader then parses MAX_PACKAGE_PAYOPR
  // "0x20" as 32.
  props.SetSysParam(sys);
  EXPECT_EQ(props.GetMaxPackageOpr(), 32);
  EXPECT_EQ(props.GetC_CorPst("1"), "\xB6\xAD\xCA\xC2\xB3\xA4");
  // The reverse lookup finds the key whose value equals the given text.
  EXPECT_EQ(props.GetCorPst("\xB6\xAD\xCA\xC2\xB3\xA4"), "1");
  EXPECT_EQ(props.GetSysParam("OTHER").at("MAX_PACKAGE_PAYOPR"), "0x20");

  TIniPlus lc;
  lc.PutProperty("CURRENCY", {{"CCYNBR", "32"}, {"CCYDGTCOD", "USD"}}, 0);
  lc.PutProperty("CURRENCY", {{"CCYNBR", "65"}, {"CCYDGTCOD", "JPY"}}, 1);
  props.SetLC(lc);
  EXPECT_EQ(props.CcyNbrToCod("65"), "JPY");
  EXPECT_EQ(props.CcyCodToNbr("USD"), "32");

  // The host store has no SYS:PROP:NEWHOSTPARAM yet, and the failure's text must name that table.
  try {
    props.GetC_BusCod("N33010");
    FAIL() << "a missing table must fail";
  } catch (const TException& e) {
    EXPECT_NE(e.Message().find("SYS:PROP:NEWHOSTPARAM"), NVString::npos) << e.Message();
  }
  TIni host;
  host.WriteProperty("NCBUSCOD", "N33010", "Factoring");
  props.SetNewHostParam(host);
  EXPECT_EQ(props.GetC_BusCod("N33010"), "Factoring");
  TIni copy;
  // GetHostParam copies the stored table into the given TIni, so the value written above comes
  // back.
  props.GetHostParam(copy);
  EXPECT_EQ(copy.GetProperty("NCBUSCOD", "N33010"), "Factoring");
}

// After UseHost the log reads SYS:BASE:LOGCFG at each call, so changing it between two calls
// switches the ID, the path and the password.
TEST_F(HostParamsTest, LogReadsItsConfigurationAtEveryCall) {
  TNVCrypt crypt(lib_, "Kestrine");
  Log::UseHost(&crypt);
  const auto first = dir_ / "a.log";
  const auto second = dir_ / "b.log";
  // Fields are NAME=value pairs, each closed by " ;".
  ctx_->SetRecordLine("SYS:BASE:LOGCFG", "ID=H1 ;LOGPATH=" + first.string() + " ;MAXSIZE=0x1000 ;");
  Log::Info("one");
  ctx_->SetRecordLine("SYS:BASE:LOGCFG", "ID=H2 ;LOGPATH=" + second.string() + " ;PASSWORD=pw ;");
  Log::Error("NTQRYFCT", "two");

  NVString a = Read(first);
  ASSERT_GE(a.size(), 2u);
  // Each file holds one line: dropping the final CR LF leaves the Base64 text, and the 22-byte
  // time stamp is skipped.
  EXPECT_EQ(Base64::Decode(a.substr(0, a.size() - 2)).substr(22), "[H1][INFO]one");
  NVString b = Read(second);
  ASSERT_GE(b.size(), 2u);
  // The second configuration set PASSWORD=pw, so its line is enciphered and decrypts with that
  // same password.
  const NVString cipher = Base64::Decode(b.substr(0, b.size() - 2));
  EXPECT_EQ(crypt.SymkeyDecrypt(cipher, "pw").substr(22), "[H2][ERROR][NTQRYFCT]two");
}
