// The stand-ins for "Common", the base library, printing and the file tool, through their C
// surfaces as the host and the module use them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/base64.h"
#include "formats/tiniplus.h"
#include "nvplatform/hostctx.h"
#include "nvplatform/nvfiles.h"
#include "nvplatform/nvprint.h"

namespace {

// The base library and "Common" export the same module entry names, so each is loaded on its own
// handle, as the host does.
void* Open(const char* name) {
  // Builds lib<name>.so under the directory named by KX_LIB_DIR. RTLD_LOCAL keeps each library's
  // exports out of the global namespace, so the same entry names in two libraries resolve per
  // handle. RTLD_NOW makes an unresolved symbol fail here instead of at its first call.
  void* handle =
      dlopen((std::string(std::getenv("KX_LIB_DIR")) + "/lib" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
  // A failed load becomes an exception carrying dlerror's text, which gtest reports as a failure
  // of the running test.
  if (handle == nullptr) throw std::runtime_error(dlerror());
  return handle;
}

template <typename F>
F Sym(void* lib, const char* name) {
  // The symbol is looked up again on every call, because nothing is cached. The cast trusts that
  // the caller's F matches the exported signature, since dlsym gives only an address.
  auto fn = reinterpret_cast<F>(dlsym(lib, name));
  if (fn == nullptr) throw std::runtime_error(std::string("missing ") + name);
  return fn;
}

void* CommonLib() {
  // The function-local static opens the library once and keeps it for the process. If Open throws,
  // the static stays uninitialised, so the next call tries again.
  static void* lib = Open("nvcommon");
  return lib;
}

void* BaseLib() {
  static void* lib = Open("nvbase");
  return lib;
}

// The answer out-pointer is filled by the library. It goes back through that library's own
// FreeBuffer (CommonFree), never through free.
int CallFuncEx(const char* command, const char* params, char** answer) {
  return Sym<int (*)(const char*, const char*, char**)>(CommonLib(), "CallFuncEx")(command, params, answer);
}
// The two ints are passed through unchanged; the tests below always pass 0 and 0.
int CallFunc(const char* command, const char* params, int a, int b) {
  return Sym<int (*)(const char*, const char*, int, int)>(CommonLib(), "CallFunc")(command, params, a, b);
}
// Common and the base library both export FreeBuffer, so each is resolved on its own handle; a
// buffer must go back to the library that made it.
void CommonFree(char* text) { Sym<void (*)(char*)>(CommonLib(), "FreeBuffer")(text); }
// The nvcommon_* exports steer the test mode: answers are queued per dialog kind, and every call
// is journaled as a record read back by index and field name.
void nvcommon_set_test_mode(int on) { Sym<void (*)(int)>(CommonLib(), "nvcommon_set_test_mode")(on); }
void nvcommon_reset() { Sym<void (*)()>(CommonLib(), "nvcommon_reset")(); }
void nvcommon_push_answer(const char* a) { Sym<void (*)(const char*)>(CommonLib(), "nvcommon_push_answer")(a); }
int nvcommon_record_count() { return Sym<int (*)()>(CommonLib(), "nvcommon_record_count")(); }
void nvcommon_push_question_answer(const char* a) {
  Sym<void (*)(const char*)>(CommonLib(), "nvcommon_push_question_answer")(a);
}
void nvcommon_push_file_answer(const char* a) {
  Sym<void (*)(const char*)>(CommonLib(), "nvcommon_push_file_answer")(a);
}
void nvcommon_set_cert_password(const char* p) {
  Sym<void (*)(const char*)>(CommonLib(), "nvcommon_set_cert_password")(p);
}
// The listener receives the context pointer and the journal index of each new record; passing null
// for both removes it.
void nvcommon_set_listener(void (*listener)(void*, int), void* context) {
  Sym<void (*)(void (*)(void*, int), void*)>(CommonLib(), "nvcommon_set_listener")(listener, context);
}
const char* nvcommon_record_field(int i, const char* f) {
  return Sym<const char* (*)(int, const char*)>(CommonLib(), "nvcommon_record_field")(i, f);
}

// InitModule receives a host library handle and returns 0 when it accepts it, -1 when not (see
// RefusesAHostLibraryWithoutItsServices).
int BaseInit(void* ctx) { return Sym<int (*)(void*)>(BaseLib(), "InitModule")(ctx); }
// Like every base entry below, Login fills the caller's error buffer, bounded by n, and returns 0
// on success and -1 on failure.
int BaseLogin(const char* u, const char* p, char** a, char* e, int n) {
  return Sym<int (*)(const char*, const char*, char**, char*, int)>(BaseLib(), "Login")(u, p, a, e, n);
}
int BaseLogout(char* e, int n) { return Sym<int (*)(char*, int)>(BaseLib(), "Logout")(e, n); }
int BaseSysInfo(char** i, char* e, int n) { return Sym<int (*)(char**, char*, int)>(BaseLib(), "GetSysInfo")(i, e, n); }
int BaseSetConfig(const char* k, const char* v, char* e, int n) {
  return Sym<int (*)(const char*, const char*, char*, int)>(BaseLib(), "SetConfig")(k, v, e, n);
}
void BaseFree(char* text) { Sym<void (*)(char*)>(BaseLib(), "FreeBuffer")(text); }

// Message boxes take a record set whose "data" section holds text, title and data, each
// Base64-encoded. The journal gives these back decoded, so the GBK bytes of the first test compare
// equal byte for byte.
std::string BoxParams(const std::string& text, const std::string& title, const std::string& data) {
  TIniPlus params;
  NVProperty record{{"text", Base64::Encode(text)}, {"title", Base64::Encode(title)}, {"data", Base64::Encode(data)}};
  params.PutProperty("data", record, 0);
  return params.ToStream();
}

std::string Call(const char* command, const std::string& params, int* rc = nullptr) {
  char* answer = nullptr;
  int result = CallFuncEx(command, params.c_str(), &answer);
  if (rc != nullptr) *rc = result;
  std::string text = answer == nullptr ? "<none>" : answer;
  CommonFree(answer);
  return text;
}

class CommonModule : public ::testing::Test {
 protected:
  // Test mode is switched on before the reset, so each test starts with empty answer queues and an
  // empty journal.
  void SetUp() override {
    nvcommon_set_test_mode(1);
    nvcommon_reset();
  }
  static std::string Field(int index, const char* name) {
    const char* value = nvcommon_record_field(index, name);
    return value == nullptr ? "<none>" : value;
  }
};

TEST_F(CommonModule, RecordsEveryDialogAndAnswersFromTheScript) {
  const std::string gbk = "\xC8\xB7\xC8\xCF\xC9\xBE\xB3\xFD?";  // a GBK question
  nvcommon_push_answer("mrYes");
  EXPECT_EQ(Call("COMMAND=16 ;MODULE_NAME=Common", BoxParams(gbk, "NVFR003", "row 1")), "mrYes");
  EXPECT_EQ(Call("16", BoxParams(gbk, "NVFR003", "")), "mrNo");
  EXPECT_EQ(Call("11", BoxParams("NVAC022: bad dates", "Nelvar", "")), "mrOk");
  ASSERT_EQ(nvcommon_record_count(), 3);
  // The keyed form "COMMAND=16 ;MODULE_NAME=Common" is journaled as the bare command "16".
  EXPECT_EQ(Field(0, "command"), "16");
  EXPECT_EQ(Field(0, "text"), gbk);
  EXPECT_EQ(Field(0, "data"), "row 1");
  EXPECT_EQ(Field(0, "answer"), "mrYes");
  EXPECT_EQ(Field(1, "answer"), "mrNo");
  EXPECT_EQ(Field(2, "command"), "11");
  EXPECT_EQ(Field(2, "title"), "Nelvar");
  EXPECT_EQ(Field(3, "command"), "<none>");
}

TEST_F(CommonModule, DatePickerBusinessModeAndCertificatePassword) {
  TIniPlus date;
  date.PutProperty("data", NVProperty{{"DateTime", "20240101"}, {"Date", "true"}}, 0);
  // With nothing queued, the date picker answers with the DateTime it was given; a queued answer
  // replaces it.
  EXPECT_EQ(Call("4", date.ToStream()), "20240101");
  nvcommon_push_answer("20240229");
  EXPECT_EQ(Call("COMMAND=4 ;MODULE_NAME=Common", date.ToStream()), "20240229");
  EXPECT_EQ(Field(0, "Date"), "true");
  TIniPlus mode;
  mode.PutProperty("data", NVProperty{{"BUSCOD", "N33010"}, {"BUSMOD", "S01"}, {"MODALS", "M"}}, 0);
  // Command 2 confirms with mrOk. It is the third call, so its fields are record 2.
  EXPECT_EQ(Call("2", mode.ToStream()), "mrOk");
  EXPECT_EQ(Field(2, "BUSMOD"), "S01");
  // Command 22 cancels when no answer is queued and confirms with a queued mrOk.
  EXPECT_EQ(Call("22", "[data]\r\n"), "mrCancel");
  nvcommon_push_answer("mrOk");
  EXPECT_EQ(Call("22", "[data]\r\n"), "mrOk");
}

TEST_F(CommonModule, FileDialogsQuestionsAndBoxesEachTakeOnlyTheirOwnAnswers) {
  TIniPlus open;
  open.PutProperty("data", NVProperty{{"Title", "\xB5\xBC\xC8\xEB"}, {"Filter", "CSV (*.csv)"}, {"Dir", ""}}, 0);
  TIniPlus save;
  save.PutProperty("data", NVProperty{{"Title", "Save"}, {"Filter", "All (*)"}, {"Dir", "/tmp"}, {"Name", "a.csv"}}, 0);
  std::vector<int> heard;
  // The listener appends each journal index into heard; five calls follow, giving indices 0 to 4.
  nvcommon_set_listener([](void* context, int index) { static_cast<std::vector<int>*>(context)->push_back(index); },
                        &heard);
  nvcommon_push_file_answer("/tmp/\xB7\xA2\xC6\xB1.csv");  // a GBK path
  nvcommon_push_question_answer("mrYes");
  // Box 11 takes neither the file nor the question answer, so both stay queued for the dialogs
  // that follow.
  EXPECT_EQ(Call("11", BoxParams("NVIF000", "T", "")), "mrOk");
  EXPECT_EQ(Call("COMMAND=30 ;MODULE_NAME=Common", open.ToStream()), "/tmp/\xB7\xA2\xC6\xB1.csv");
  // The save dialog finds the file queue already emptied by the open dialog. It answers "" and
  // journals an empty answer.
  EXPECT_EQ(Call("31", save.ToStream()), "");
  EXPECT_EQ(Call("16", BoxParams("Q", "T", "")), "mrYes");
  // The question queue and the general queue are both empty now, so the second question gets mrNo.
  EXPECT_EQ(Call("16", BoxParams("Q", "T", "")), "mrNo");
  // The listener is removed before the check, because the calls at the end of this test would
  // otherwise keep appending to heard.
  nvcommon_set_listener(nullptr, nullptr);
  EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Field(1, "Title"), "\xB5\xBC\xC8\xEB");
  EXPECT_EQ(Field(1, "Filter"), "CSV (*.csv)");
  EXPECT_EQ(Field(2, "Name"), "a.csv");
  EXPECT_EQ(Field(2, "answer"), "");

  // A general answer is not taken by a file dialog; a question takes it when its own queue is empty.
  nvcommon_push_answer("mrYes");
  // Only the general answer is queued, and a file dialog does not take it, so the open dialog
  // answers "".
  EXPECT_EQ(Call("30", open.ToStream()), "");
  EXPECT_EQ(Call("16", BoxParams("Q", "T", "")), "mrYes");
}

TEST_F(CommonModule, CertificatePasswordOfAScriptedRunConfirmsAndIsNeverRecorded) {
  // With no password set and no answer queued, the certificate prompt cancels. A set password
  // makes it confirm.
  EXPECT_EQ(Call("22", "[data]\r\n"), "mrCancel");
  nvcommon_set_cert_password("s3cret");
  EXPECT_EQ(Call("22", "[data]\r\n"), "mrOk");
  for (int index = 0; index < nvcommon_record_count(); ++index) {
    for (const char* field : {"params", "answer", "text", "data"}) {
      // Every field that could carry text is checked for the password, in every journal record.
      EXPECT_EQ(Field(index, field).find("s3cret"), std::string::npos);
    }
  }
  nvcommon_reset();
  // The reset also drops the stored password, so the prompt cancels again.
  EXPECT_EQ(Call("22", "[data]\r\n"), "mrCancel");
}

TEST_F(CommonModule, UnknownCommandsAndMissingDataFail) {
  int rc = 0;
  // An unknown command returns a non-zero code.
  Call("99", "", &rc);
  EXPECT_NE(rc, 0);
  // Params that do not parse still show box 11. It returns 0, answers mrOk and journals an empty
  // text.
  EXPECT_EQ(Call("11", "not a record set", &rc), "mrOk");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Field(0, "text"), "");
  // CallFunc with a null command fails. Command 12 with empty params returns 0.
  EXPECT_NE(CallFunc(nullptr, "", 0, 0), 0);
  EXPECT_EQ(CallFunc("12", "", 0, 0), 0);
}

TEST_F(CommonModule, ReachedThroughTheHostsInterModuleCall) {
  // The host context is reset at both ends, so its module registry does not carry into other
  // tests.
  nvctx_reset();
  ASSERT_EQ(nvctx_register_module("Common", CommonLib()), 0);
  // Registering the print library under "Print" is refused with -1.
  EXPECT_EQ(nvctx_register_module("Print", Open("nvprint")), -1);
  char* answer = nullptr;
  char err[256] = {};
  nvcommon_push_answer("mrYes");
  // nvctx_5 sends a command to a module by its registered name. The answer is freed through
  // nvctx_3, the host's free.
  ASSERT_EQ(
      nvctx_5("Common", "COMMAND=16 ;MODULE_NAME=Common", BoxParams("Q", "T", "").c_str(), &answer, err, sizeof err), 0)
      << err;
  EXPECT_STREQ(answer, "mrYes");
  nvctx_3(answer);
  // An unknown command fails with -1, and the error text names the module it was sent to.
  EXPECT_EQ(nvctx_5("Common", "99", "", &answer, err, sizeof err), -1);
  EXPECT_NE(std::string(err).find("Common"), std::string::npos);
  nvctx_reset();
}

class BaseLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The context is reset before nvhostctx is opened and handed to InitModule. An ASSERT failure
    // in SetUp skips the test body.
    nvctx_reset();
    ctx_ = Open("nvhostctx");
    ASSERT_EQ(BaseInit(ctx_), 0);
  }
  void TearDown() override { nvctx_reset(); }
  void* ctx_ = nullptr;
  char err[256] = {};
};

TEST_F(BaseLibrary, RefusesAHostLibraryWithoutItsServices) {
  // A library without the host services (nvprint) is refused with -1, and so is a null handle.
  EXPECT_EQ(BaseInit(Open("nvprint")), -1);
  EXPECT_EQ(BaseInit(nullptr), -1);
}

TEST_F(BaseLibrary, SetConfigAndGetSysInfo) {
  // SetConfig publishes LANG under the key SYS:BASE:LANG. nvctx_160 reads that text back together
  // with its length.
  ASSERT_EQ(BaseSetConfig("LANG", "936", err, sizeof err), 0) << err;
  char* text = nullptr;
  int len = 0;
  ASSERT_EQ(nvctx_160("SYS:BASE:LANG", &text, &len, err, sizeof err), 0);
  EXPECT_STREQ(text, "936");
  nvctx_3(text);
  // A key set directly in the context shows up in GetSysInfo's text as "RELNBR=R77 ;".
  ASSERT_EQ(nvctx_161("SYS:CORP:RELNBR", "R77", err, sizeof err), 0);
  char* info = nullptr;
  ASSERT_EQ(BaseSysInfo(&info, err, sizeof err), 0) << err;
  EXPECT_NE(std::string(info).find("RELNBR=R77 ;"), std::string::npos) << info;
  BaseFree(info);
}

TEST_F(BaseLibrary, LoginPublishesTheUserAtTheSandboxBank) {
  // The database name carries the process id, so parallel runs do not share one file.
  std::string db = std::filesystem::temp_directory_path() / ("nvbase_test_" + std::to_string(getpid()) + ".db");
  // When the embedded bank cannot be configured, the test is skipped, not failed.
  if (BaseSetConfig("BANK", ("embedded:" + db).c_str(), err, sizeof err) != 0) GTEST_SKIP() << err;
  char* answer = nullptr;
  // A wrong password returns -1 with FSSC001 in the error text. The right one returns an answer
  // containing an [NVLOGINZ] section.
  EXPECT_EQ(BaseLogin("operator", "wrong", &answer, err, sizeof err), -1);
  EXPECT_NE(std::string(err).find("FSSC001"), std::string::npos) << err;
  ASSERT_EQ(BaseLogin("operator", "demo", &answer, err, sizeof err), 0) << err;
  EXPECT_NE(std::string(answer).find("[NVLOGINZ]"), std::string::npos);
  BaseFree(answer);
  char* rights = nullptr;
  // A successful login publishes the user's rights under SYS:USER:VPAUTY and sets SYS:USER:STATUS
  // to 1.
  ASSERT_EQ(nvctx_220("SYS:USER:VPAUTY", &rights, err, sizeof err), 0) << err;
  EXPECT_NE(std::string(rights).find("OPRSTP=BUSOPR ;"), std::string::npos);
  nvctx_3(rights);
  std::int64_t status = -1;
  ASSERT_EQ(nvctx_120("SYS:USER:STATUS", &status, err, sizeof err), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(BaseLogout(err, sizeof err), 0) << err;
  std::filesystem::remove(db);
}

TEST(PrintLibrary, SettingsAndSetup) {
  // The registry file is named per process and is found by the print library through
  // NELVAR_REGISTRY_FILE.
  const std::filesystem::path registry =
      std::filesystem::temp_directory_path() / ("nvprint_registry_" + std::to_string(getpid()) + ".ini");
  std::ofstream(registry) << "[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage=English\n";
  setenv("NELVAR_REGISTRY_FILE", registry.c_str(), 1);
  nvprint_reset();
  char err[256] = {};
  // Setup before InitPrint fails with a fixed message; InitPrint accepts a null first argument.
  EXPECT_EQ(::Setup(err, sizeof err), -1);
  EXPECT_STREQ(err, "Print library not initialised");
  ASSERT_EQ(InitPrint(nullptr, err, sizeof err), 0);
  EXPECT_EQ(::Setup(err, sizeof err), 0);

  // Header and footer are the page setup of the registry file: they outlive the process.
  char value[64] = {};
  // GetConfigInfo returns 1 when it reports the default and 0 when it reports a stored value.
  EXPECT_EQ(GetConfigInfo("footer", value, sizeof value, err, sizeof err), 1);
  EXPECT_STREQ(value, "&u&b&b&d");  // the default in force
  ASSERT_EQ(SetConfigInfo("header", "&b\xB1\xA3\xC0\xED", err, sizeof err), 0);
  ASSERT_EQ(SetConfigInfo("orientation", "landscape", err, sizeof err), 0);
  EXPECT_EQ(GetConfigInfo("header", value, sizeof value, err, sizeof err), 0);
  EXPECT_STREQ(value, "&b\xB1\xA3\xC0\xED");
  // The stored header is 6 bytes ("&b" plus four), so it needs 7 with the terminator; a buffer of
  // 4 gives -1.
  EXPECT_EQ(GetConfigInfo("header", value, 4, err, sizeof err), -1);
  // nvprint_setting reports stored values only, so the footer, still at its default, reads null.
  EXPECT_STREQ(nvprint_setting("header"), "&b\xB1\xA3\xC0\xED");
  EXPECT_EQ(nvprint_setting("footer"), nullptr);
  nvprint_reset();
  // The header survives nvprint_reset because it was written to the file. Orientation was not
  // written, so it reads null after the reset.
  EXPECT_STREQ(nvprint_setting("header"), "&b\xB1\xA3\xC0\xED");
  EXPECT_EQ(nvprint_setting("orientation"), nullptr);

  ASSERT_EQ(SetConfigInfo("footer", "&p/&P", err, sizeof err), 0);
  ASSERT_EQ(SetConfigInfo("header", "&w", err, sizeof err), 0);
  std::ifstream in(registry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only header and footer are written. They go into a new page-setup section, appended after a
  // blank line, and the existing content is left as it was.
  EXPECT_EQ(text,
            "[SOFTWARE\\ZVK\\Nelvar\\Application]\nLanguage=English\n\n"
            "[Software\\ZVK\\Nelvar\\PageSetup]\nheader=&w\nfooter=&p/&P\n");
  // After ResetConfigInfo the header reads as the default again, so the return is 1.
  ASSERT_EQ(ResetConfigInfo("header", err, sizeof err), 0);
  EXPECT_EQ(GetConfigInfo("header", value, sizeof value, err, sizeof err), 1);
  // A value containing a newline is refused, and the stored footer stays as it was.
  EXPECT_EQ(SetConfigInfo("footer", "two\nlines", err, sizeof err), -1);
  EXPECT_STREQ(nvprint_setting("footer"), "&p/&P");
  unsetenv("NELVAR_REGISTRY_FILE");
  std::filesystem::remove(registry);
}

TEST(FileTool, WritesAndReadsBytesUnchanged) {
  char err[256] = {};
  // The file tool is initialised before any read or write.
  ASSERT_EQ(NVFilesInit("Nelvar", nullptr, err, sizeof err), 0);
  std::string path = std::filesystem::temp_directory_path() / ("nvfiles_" + std::to_string(getpid()) + ".txt");
  // Mixed CRLF and LF endings plus non-ASCII bytes are used to show that nothing is translated on
  // write or read.
  const char* content = "A,\xB9\xFA\xBC\xCA\r\nB,\x81\x40\n";
  ASSERT_EQ(NVFilesWriteText(path.c_str(), content, err, sizeof err), 0) << err;
  char* text = nullptr;
  ASSERT_EQ(NVFilesReadText(path.c_str(), &text, err, sizeof err), 0) << err;
  EXPECT_STREQ(text, content);
  NVFilesFree(text);
  std::filesystem::remove(path);
  // Reading a missing file fails, and the error text is "read file error:" followed by the path.
  EXPECT_EQ(NVFilesReadText(path.c_str(), &text, err, sizeof err), -1);
  EXPECT_EQ(std::string(err), "read file error:" + path);
  // Writing into a directory that does not exist fails with -1.
  EXPECT_EQ(NVFilesWriteText("/nonexistent-dir/x.txt", "x", err, sizeof err), -1);
}

}  // namespace
