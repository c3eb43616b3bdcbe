// The host context binding over the real stand-in library: ordinals, typed readers and writers,
// errors as TException, and the refusal of a library that lacks an ordinal.
#include <gtest/gtest.h>

#include "hostlib.h"
#include "shell/core/pluginmanager.h"
#include "shell/core/sysinfo.h"
#include "shell/hostctx/hostcontext.h"

namespace {

using Reset = void (*)();
using FailAll = void (*)(const char*);

class Binding : public ::testing::Test {
 protected:
  // Runs once, before the first Binding test. lib_ is never closed, so the entries that Bind
  // resolved stay valid for the rest of the process.
  static void SetUpTestSuite() {
    lib_ = OpenKxLib("nvhostctx");
    ASSERT_NE(lib_, nullptr) << dlerror();
    THostContext::Bind(lib_);
  }
  // Calls the library's nvctx_reset before each test, so values stored by one test cannot be read
  // by the next.
  void SetUp() override { KxSym<Reset>(lib_, "nvctx_reset")(); }
  const THostContext& Ctx() { return THostContext::Instance(); }
  static void* lib_;
};
void* Binding::lib_ = nullptr;

// Runs first: nothing is bound yet, so a library without ordinal 361 is refused and leaves no
// binding behind.
TEST(BindingRefusal, LibraryLackingOrdinal361FailsWithNVFR039) {
  // googletest runs suites in the order their first test is defined. This suite must therefore
  // stay above the first TEST_F(Binding, ...), or the fixture's Bind would already have succeeded.
  ASSERT_FALSE(THostContext::IsBound());
  void* partial = OpenKxLib("nvhostctx_no361");
  ASSERT_NE(partial, nullptr) << dlerror();
  try {
    THostContext::Bind(partial);
    // Reached only if Bind returns normally, so silent acceptance of the partial library fails the
    // test.
    FAIL() << "bound a library without ordinal 361";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "NVFR039");
  }
  // A refused Bind must leave the process unbound, so a later Bind with a complete library can
  // still succeed.
  EXPECT_FALSE(THostContext::IsBound());
  EXPECT_THROW(THostContext::Instance(), TException);
}

TEST_F(Binding, ResolvesEveryRequiredOrdinalAndKeepsTheFirstBinding) {
  int count = 0;
  // RequiredHostOrdinals reports its length through count. Each of the 91 ordinals must resolve to
  // a non-null entry, and a failure prints the missing ordinal.
  const int* ordinals = RequiredHostOrdinals(&count);
  EXPECT_EQ(count, 91);
  for (int i = 0; i < count; ++i) EXPECT_NE(Ctx().Entry(ordinals[i]), nullptr) << ordinals[i];
  // Bind with null still returns the existing instance, so the argument of any Bind after the
  // first is not used.
  EXPECT_EQ(&THostContext::Bind(nullptr), &Ctx());
  // SetUpTestSuite runs on the test's own thread, so the thread recorded at binding equals the
  // current one.
  EXPECT_EQ(Ctx().CreatorThread(), std::this_thread::get_id());
}

TEST_F(Binding, ReadsAndWritesEveryKind) {
  // Each kind is stored under its own key and read back. The object stored with SetObject comes
  // back from GetHandle as the same pointer value in integer form.
  Ctx().SetInt("SYS:USER:CERTLOGIN", 1);
  Ctx().SetLong("SYS:USER:STATUS", 2);
  Ctx().SetFloat("SYS:BASE:DPI", 1.25);
  // The text holds bytes above 0x7F, so the round trip also checks that GetText returns them
  // unchanged.
  Ctx().SetText("SYS:BASE:APPNAM", "Nelvar\xB9\xFA");
  Ctx().SetObject("SYS:BASEDLL:MAINFORM", this);
  EXPECT_EQ(Ctx().GetInt("SYS:USER:CERTLOGIN"), 1);
  EXPECT_EQ(Ctx().GetLong("SYS:USER:STATUS"), 2);
  EXPECT_DOUBLE_EQ(Ctx().GetFloat("SYS:BASE:DPI"), 1.25);
  EXPECT_EQ(Ctx().GetText("SYS:BASE:APPNAM"), "Nelvar\xB9\xFA");
  EXPECT_EQ(Ctx().GetHandle("SYS:BASEDLL:MAINFORM"), reinterpret_cast<std::intptr_t>(this));

  // The CR LF inside a value checks that a record survives embedded line breaks intact.
  NVProperty corp{{"RELNBR", "R1"}, {"NOTE", "a\r\nb"}};
  Ctx().SetRecord("SYS:CORP:PROPCORPS", corp);
  EXPECT_EQ(Ctx().GetRecord("SYS:CORP:PROPCORPS"), corp);
  EXPECT_TRUE(Ctx().GetRecordOrEmpty("SYS:BASE:LOGCFG").empty());
  // Two records that share the same BUSCOD must come back in order and unmerged.
  NVPropertyVector rights{{{"BUSCOD", "N33010"}, {"OPRSTP", "BUSOPR"}}, {{"BUSCOD", "N33010"}, {"OPRSTP", "BUSAUT"}}};
  Ctx().SetRecords("SYS:USER:VPAUTY", rights);
  EXPECT_EQ(Ctx().GetRecords("SYS:USER:VPAUTY"), rights);
}

TEST_F(Binding, FailuresRaiseTheHostTextButTheKeyTestNeverRaises) {
  try {
    Ctx().GetText("SYS:USER:ICNO");
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "Key SYS:USER:ICNO not found");
  }
  Ctx().SetText("K", "v");
  // With nvctx_fail_all set to a text, every host call fails with that text. HasKey still answers
  // false rather than raising, even though K is stored.
  KxSym<FailAll>(lib_, "nvctx_fail_all")("NVFR999 host context unavailable");
  EXPECT_FALSE(Ctx().HasKey("K"));
  try {
    Ctx().SetInt("K", 1);
    FAIL();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "NVFR999 host context unavailable");
  }
  // A null text ends the failure mode. K is found again, so the failure mode did not clear the
  // store.
  KxSym<FailAll>(lib_, "nvctx_fail_all")(nullptr);
  EXPECT_TRUE(Ctx().HasKey("K"));
}

TEST_F(Binding, ParameterStoreWrappers) {
  // The table text has [SECTION] headers and CR LF lines. GetTableSection joins the section's
  // lines as "key=value ;" pairs ("1=A ;2=B ;"). GetTableValue looks up by section and key, and
  // GetTableKey looks up in reverse, from value B to key 2.
  Ctx().SetTable("SYS:PROP:SYSPARAM", "[OTHER]\r\nCERT_RENEW_DAYS=30\r\n[SALTYP]\r\n1=A\r\n2=B\r\n");
  EXPECT_EQ(Ctx().GetTableSection("SYS:PROP:SYSPARAM", "SALTYP"), "1=A ;2=B ;");
  EXPECT_EQ(Ctx().GetTableValue("SYS:PROP:SYSPARAM", "OTHER", "CERT_RENEW_DAYS"), "30");
  EXPECT_EQ(Ctx().GetTableKey("SYS:PROP:SYSPARAM", "SALTYP", "B"), "2");
  // Returns the section's lines as stored, each still ending in CR LF.
  EXPECT_EQ(Ctx().GetTableSectionText("SYS:PROP:SYSPARAM", "SALTYP"), "1=A\r\n2=B\r\n");
  Ctx().SetRecordSetTable("SYS:PROP:LC", "[CURRENCY]\r\nCCYNBR=10 ;\r\n");
  // The " ;" already present in the stored line is kept, not added a second time.
  EXPECT_EQ(Ctx().GetRecordSetSection("SYS:PROP:LC", "CURRENCY"), "CCYNBR=10 ;\r\n");
  // A table key that was never set raises instead of returning empty text.
  EXPECT_THROW(Ctx().GetTable("SYS:PROP:CITY"), TException);
}

TEST_F(Binding, FacadeReadsTheHostAtEveryCall) {
  // The facade is built before any value is set, so each accessor must read the host when it is
  // called. Changing CORPTYPE from "G1" to "C" changes the answer without a new TSysInfo.
  TSysInfo info;
  Ctx().SetText("SYS:CORP:CORPTYPE", "G1");
  Ctx().SetText("SYS:USER:ADMTYPE", "");
  // CorpType is the first character of the stored text ('G' of "G1"), and empty text gives '\0'.
  EXPECT_EQ(info.Corp.CorpType(), 'G');
  EXPECT_EQ(info.User.AdmType(), '\0');
  Ctx().SetText("SYS:CORP:CORPTYPE", "C");
  EXPECT_EQ(info.Corp.CorpType(), 'C');
  EXPECT_FALSE(info.User.HasVerInf());
  EXPECT_THROW(info.LocalFile.RootDir(), TException);
}

// Counts live plugins through a reference to the test's local counter, so the counter shows how
// many objects the manager still owns.
struct Counted : TPlugin {
  explicit Counted(int& alive) : alive_(alive) { ++alive_; }
  ~Counted() override { --alive_; }
  int& alive_;
};

TEST_F(Binding, PluginRegistryIsPublishedAndReleasesItsObjects) {
  int alive = 0;
  PluginManager& manager = PluginManager::Instance();
  // Instance publishes its own address under this key on creation.
  EXPECT_EQ(Ctx().GetObject("PluginManager:Instance:Handle"), &manager);
  EXPECT_EQ(&PluginManager::Instance(), &manager);
  // Add publishes the plugin under "PLUGIN:DESC:" plus its name, with the same pointer Find
  // returns.
  manager.Add("Finance", std::make_unique<Counted>(alive));
  EXPECT_EQ(Ctx().GetObject("PLUGIN:DESC:Finance"), manager.Find("Finance"));
  // A second Add under the same name leaves one live object, so one of the two is destroyed at
  // once.
  manager.Add("Finance", std::make_unique<Counted>(alive));
  EXPECT_EQ(alive, 1);
  manager.Release("Finance");
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(Ctx().HasKey("PLUGIN:DESC:Finance"));
  manager.Add("Excel", std::make_unique<Counted>(alive));
  // Destroy deletes the plugins still registered (here Excel) and removes both the instance key
  // and their descriptor keys.
  PluginManager::Destroy();
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(Ctx().HasKey("PluginManager:Instance:Handle"));
  EXPECT_FALSE(Ctx().HasKey("PLUGIN:DESC:Excel"));
}

}  // namespace
