// The host context library through its C surface: values by kind, the parameter store and the
// inter-module call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nvplatform/hostctx.h"

namespace {

// Resetting before and after each test keeps keys, tables, handlers and fail mode from carrying
// over.
class HostCtx : public ::testing::Test {
 protected:
  void SetUp() override { nvctx_reset(); }
  void TearDown() override { nvctx_reset(); }

  // Takes a text the library handed out.
  static std::string Take(char* text) {
    // The copy is made before nvctx_3 receives the pointer; a null pointer becomes "<null>" so a
    // mismatch shows plainly.
    std::string copy = text == nullptr ? "<null>" : text;
    nvctx_3(text);
    return copy;
  }

  // Zeroed so a message check never reads leftover bytes; a failing call writes its text here.
  char err[256] = {};
};

// One stored value per key is readable through every numeric family: set to 2 through 111, it
// reads as 2 through 120, 1 through 130 and 2.0 through 140.
TEST_F(HostCtx, IntegerFamiliesShareOneValuePerKey) {
  ASSERT_EQ(nvctx_111("SYS:USER:STATUS", 2, err, sizeof err), 0);
  std::int64_t wide = 0;
  ASSERT_EQ(nvctx_120("SYS:USER:STATUS", &wide, err, sizeof err), 0);
  EXPECT_EQ(wide, 2);
  // 0x123456789 needs more than 32 bits, so this round trip shows 121 and 120 keep all 64.
  ASSERT_EQ(nvctx_121("SYS:BASE:MAINTHREADID", 0x123456789LL, err, sizeof err), 0);
  ASSERT_EQ(nvctx_120("SYS:BASE:MAINTHREADID", &wide, err, sizeof err), 0);
  EXPECT_EQ(wide, 0x123456789LL);
  int flag = 0;
  ASSERT_EQ(nvctx_130("SYS:USER:STATUS", &flag, err, sizeof err), 0);
  EXPECT_EQ(flag, 1);
  double dpi = 0;
  ASSERT_EQ(nvctx_140("SYS:USER:STATUS", &dpi, err, sizeof err), 0);
  EXPECT_DOUBLE_EQ(dpi, 2.0);
}

TEST_F(HostCtx, MissingKeyAndWrongKindFailWithText) {
  // The 7 checks that a failing call leaves the output untouched.
  int value = 7;
  EXPECT_EQ(nvctx_110("SYS:NONE", &value, err, sizeof err), -1);
  EXPECT_STREQ(err, "Key SYS:NONE not found");
  EXPECT_EQ(value, 7);
  ASSERT_EQ(nvctx_161("SYS:BASE:APPNAM", "Nelvar", err, sizeof err), 0);
  EXPECT_EQ(nvctx_110("SYS:BASE:APPNAM", &value, err, sizeof err), -1);
  EXPECT_NE(std::string(err).find("another kind"), std::string::npos);
  char tiny[8] = {};
  // With an 8-byte buffer the message is cut to 7 characters plus the terminator.
  EXPECT_EQ(nvctx_110("SYS:A:VERY:LONG:KEY", &value, tiny, sizeof tiny), -1);
  EXPECT_EQ(std::strlen(tiny), 7u);
}

TEST_F(HostCtx, TextsKeepEveryByteAndTheKeyTestSeesAnyKind) {
  const char gbk[] = "\xB9\xFA\xBC\xCA|\x81\x40";
  ASSERT_EQ(nvctx_161("SYS:CORP:NAME", gbk, err, sizeof err), 0);
  char* out = nullptr;
  int len = 0;
  ASSERT_EQ(nvctx_160("SYS:CORP:NAME", &out, &len, err, sizeof err), 0);
  EXPECT_EQ(len, static_cast<int>(std::strlen(gbk)));
  EXPECT_EQ(Take(out), gbk);
  // 162 reports presence for a key of any kind: 1 for a text, 1 for a pointer, 0 for an unset key
  // and 0 once 173 removes one.
  EXPECT_EQ(nvctx_162("SYS:CORP:NAME"), 1);
  ASSERT_EQ(nvctx_171("SYS:BASEDLL:MAINFORM", this, err, sizeof err), 0);
  EXPECT_EQ(nvctx_162("SYS:BASEDLL:MAINFORM"), 1);
  EXPECT_EQ(nvctx_162("SYS:USER:VERINF"), 0);
  std::intptr_t handle = 0;
  ASSERT_EQ(nvctx_170("SYS:BASEDLL:MAINFORM", &handle, err, sizeof err), 0);
  EXPECT_EQ(handle, reinterpret_cast<std::intptr_t>(this));
  ASSERT_EQ(nvctx_173("SYS:BASEDLL:MAINFORM", err, sizeof err), 0);
  EXPECT_EQ(nvctx_162("SYS:BASEDLL:MAINFORM"), 0);
  // The embedded NUL shows that 151 and 150 keep all three bytes; std::string(out, len) compares
  // past the NUL.
  const char bytes[] = {'a', '\0', 'b'};
  ASSERT_EQ(nvctx_151("BIN", bytes, 3, err, sizeof err), 0);
  ASSERT_EQ(nvctx_150("BIN", &out, &len, err, sizeof err), 0);
  EXPECT_EQ(std::string(out, len), std::string(bytes, 3));
  nvctx_3(out);
}

TEST_F(HostCtx, RecordsAndRecordListsTravelAsRecordLines) {
  ASSERT_EQ(nvctx_201("SYS:CORP:PROPCORPS", "Z=1 ;A=x<+Rx7Ytsc/>y ;", err, sizeof err), 0);
  char* out = nullptr;
  ASSERT_EQ(nvctx_200("SYS:CORP:PROPCORPS", &out, err, sizeof err), 0);
  // The record comes back with its fields sorted by name.
  EXPECT_EQ(Take(out), "A=x<+Rx7Ytsc/>y ;Z=1 ;");
  ASSERT_EQ(nvctx_202("SYS:CORP:PROPCORPS", "A", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "x\r\ny");
  // With LOGCFG unset, 200 fails while 204 succeeds with an empty text.
  EXPECT_EQ(nvctx_200("SYS:BASE:LOGCFG", &out, err, sizeof err), -1);
  ASSERT_EQ(nvctx_204("SYS:BASE:LOGCFG", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "");

  // 221 sets the list from CR LF lines and 224 appends one record, giving a count of 2.
  ASSERT_EQ(nvctx_221("SYS:USER:VPAUTY", "BUSCOD=N33010 ;OPRSTP=BUSOPR ;\r\n", err, sizeof err), 0);
  ASSERT_EQ(nvctx_224("SYS:USER:VPAUTY", "OPRSTP=BUSAUT ;BUSCOD=N33010 ;", err, sizeof err), 0);
  int count = 0;
  ASSERT_EQ(nvctx_222("SYS:USER:VPAUTY", &count, err, sizeof err), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(nvctx_220("SYS:USER:VPAUTY", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "BUSCOD=N33010 ;OPRSTP=BUSOPR ;\r\nBUSCOD=N33010 ;OPRSTP=BUSAUT ;\r\n");
  // Index 2 is past the end of a two-record list; after 226 removes index 0, the former second
  // record is at index 0.
  EXPECT_EQ(nvctx_223("SYS:USER:VPAUTY", 2, &out, err, sizeof err), -1);
  ASSERT_EQ(nvctx_226("SYS:USER:VPAUTY", 0, err, sizeof err), 0);
  ASSERT_EQ(nvctx_223("SYS:USER:VPAUTY", 0, &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "BUSCOD=N33010 ;OPRSTP=BUSAUT ;");
}

TEST_F(HostCtx, IniTablesAnswerSectionsValuesAndKeysByValue) {
  // Spaces around the equals sign are trimmed, and key 10 appears twice.
  const char* table = "[SYCCYNBR]\r\n10 = CNY\r\n21=USD\r\n10=dup\r\n[OTHER]\r\nMAX_PACKAGE_PAYOPR=0x20\r\n";
  ASSERT_EQ(nvctx_301("SYS:PROP:NEWHOSTPARAM", table, err, sizeof err), 0);
  char* out = nullptr;
  ASSERT_EQ(nvctx_306("SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", &out, err, sizeof err), 0);
  // The section's record line shows the later value for the duplicate key, while the value lookup
  // just below returns the first.
  EXPECT_EQ(Take(out), "10=dup ;21=USD ;");
  ASSERT_EQ(nvctx_308("SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", "10", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "CNY");
  ASSERT_EQ(nvctx_308("SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", "99", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "");
  ASSERT_EQ(nvctx_309("SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", "USD", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "21");
  ASSERT_EQ(nvctx_311("SYS:PROP:NEWHOSTPARAM", "SYCCYNBR", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "10=CNY\r\n21=USD\r\n10=dup\r\n");
  ASSERT_EQ(nvctx_300("SYS:PROP:NEWHOSTPARAM", &out, err, sizeof err), 0);
  // The whole table lists [OTHER] first although it was loaded second.
  EXPECT_EQ(Take(out), "[OTHER]\r\nMAX_PACKAGE_PAYOPR=0x20\r\n[SYCCYNBR]\r\n10=CNY\r\n21=USD\r\n10=dup\r\n");
  EXPECT_EQ(nvctx_308("SYS:PROP:SYSPARAM", "X", "Y", &out, err, sizeof err), -1);
  EXPECT_STREQ(err, "Table SYS:PROP:SYSPARAM not found");
}

TEST_F(HostCtx, RecordSetTablesAnswerSectionsRecordsAndFields) {
  const char* lc =
      "[CURRENCY]\r\nCCYDGTCOD=CNY ;CCYNBR=10 ;\r\nCCYDGTCOD=USD ;CCYNBR=21 ;\r\nCCYDGTCOD=XXX ;CCYNBR=21 ;\r\n";
  ASSERT_EQ(nvctx_351("SYS:PROP:LC", lc, err, sizeof err), 0);
  char* out = nullptr;
  ASSERT_EQ(nvctx_355("SYS:PROP:LC", "CURRENCY", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), std::string(lc).substr(std::strlen("[CURRENCY]\r\n")));
  // The first record whose CCYNBR is 21 is returned, not the later XXX record.
  ASSERT_EQ(nvctx_360("SYS:PROP:LC", "CURRENCY", "CCYNBR", "21", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "CCYDGTCOD=USD ;CCYNBR=21 ;");
  ASSERT_EQ(nvctx_359("SYS:PROP:LC", "CURRENCY", 1, "CCYDGTCOD", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "USD");
  ASSERT_EQ(nvctx_355("SYS:PROP:LC", "NOSECTION", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "");
  // 361 appends a record, so the count grows from 3 to 4.
  ASSERT_EQ(nvctx_361("SYS:PROP:LC", "CURRENCY", "CCYNBR=32 ;CCYDGTCOD=JPY ;", err, sizeof err), 0);
  int count = 0;
  ASSERT_EQ(nvctx_357("SYS:PROP:LC", "CURRENCY", &count, err, sizeof err), 0);
  EXPECT_EQ(count, 4);
}

// Counts each call through context; the command "fail" gives a nonzero return with a message in
// err; any other command gives a malloc'd "command|params" with its terminator.
int Echo(void* context, const char* command, const char* params, char** answer, char* err, int errLen) {
  ++*static_cast<int*>(context);
  if (std::string(command) == "fail") {
    std::snprintf(err, errLen, "refused %s", params);
    return 1;
  }
  std::string text = std::string(command) + "|" + params;
  *answer = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(*answer, text.c_str(), text.size() + 1);
  return 0;
}

TEST_F(HostCtx, InterModuleCallReachesRegisteredHandlers) {
  int calls = 0;
  ASSERT_EQ(nvctx_register_handler("Common", Echo, &calls), 0);
  // 6 reports 1 once "Common" has a handler.
  EXPECT_EQ(nvctx_6("Common"), 1);
  char* out = nullptr;
  ASSERT_EQ(nvctx_5("Common", "COMMAND=11 ;MODULE_NAME=Common", "[data]\r\n", &out, err, sizeof err), 0);
  EXPECT_EQ(Take(out), "COMMAND=11 ;MODULE_NAME=Common|[data]\r\n");
  // A nonzero handler return becomes -1, and the handler's message reaches the caller's buffer.
  EXPECT_EQ(nvctx_5("Common", "fail", "x", &out, err, sizeof err), -1);
  EXPECT_STREQ(err, "refused x");
  // An unregistered module fails without any handler call, so the count stays at 2.
  EXPECT_EQ(nvctx_5("Finance", "1", "", &out, err, sizeof err), -1);
  EXPECT_STREQ(err, "Module Finance not loaded");
  EXPECT_EQ(calls, 2);
}

TEST_F(HostCtx, FailAllMakesEveryServiceFailUntilCleared) {
  ASSERT_EQ(nvctx_111("K", 1, err, sizeof err), 0);
  // Every service fails with the given text until nvctx_fail_all(nullptr) clears the mode, and the
  // value stored before is still there afterward.
  nvctx_fail_all("host is down");
  int value = 0;
  EXPECT_EQ(nvctx_110("K", &value, err, sizeof err), -1);
  EXPECT_STREQ(err, "host is down");
  EXPECT_EQ(nvctx_162("K"), 0);
  nvctx_fail_all(nullptr);
  EXPECT_EQ(nvctx_110("K", &value, err, sizeof err), 0);
  EXPECT_EQ(value, 1);
}

}  // namespace
