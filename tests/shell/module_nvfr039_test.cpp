// libkestrine.so started on a host context library that lacks ordinal 361: start-up fails with
// "NVFR039" and creates nothing. A process of its own, because the binding lives for the process.
#include <gtest/gtest.h>

#include "hostlib.h"

namespace {

using InitModuleFn = std::int32_t (*)(void*);
using GetConfigFn = void (*)(char**);
using FreeBufferFn = void (*)(char*);

TEST(ModuleBinding, HostLibraryWithoutOrdinal361IsRefused) {
  void* module = OpenKxLib("kestrine");
  ASSERT_NE(module, nullptr) << dlerror();
  void* partial = OpenKxLib("nvhostctx_no361");
  ASSERT_NE(partial, nullptr) << dlerror();
  auto init = KxSym<InitModuleFn>(module, "InitModule");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(init(partial), -1);
  // No log and no dialog work yet: the failure is left on stderr.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Kestrine.InitModule NVFR039"), std::string::npos);
  EXPECT_EQ(*KxSym<void**>(module, "_g_SysInfo"), nullptr);
  EXPECT_EQ(init(nullptr), -1);

  char* menu = nullptr;
  KxSym<GetConfigFn>(module, "GetConfig")(&menu);
  ASSERT_NE(menu, nullptr);
  EXPECT_STREQ(menu, "");
  KxSym<FreeBufferFn>(module, "FreeBuffer")(menu);
}

}  // namespace
