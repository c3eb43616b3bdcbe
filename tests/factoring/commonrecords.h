/*
 * Binds, by symbol name, the record functions of the shared "Common" library the client already
 * loaded, so tests can count its recorded dialogs, read their fields, reset them and set a
 * certificate password. Bind must run first, since every pointer stays null until then.
 */
#pragma once
// The dialogs that the client's shared module "Common" recorded in test mode, read from the
// library the client loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "clienttestenv.h"

struct CommonRecords {
  int (*count)() = nullptr;
  const char* (*field)(int, const char*) = nullptr;
  void (*reset)() = nullptr;
  void (*setCertPassword)(const char*) = nullptr;

  void Bind() {
    // RTLD_NOLOAD only finds a library already in the process and never loads it, so a null handle
    // means the client itself did not load it.
    void* lib = dlopen((clienttest::LibDir() + "/libnvcommon.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << "the client did not load the shared module";
    count = reinterpret_cast<int (*)()>(dlsym(lib, "nvcommon_record_count"));
    field = reinterpret_cast<const char* (*)(int, const char*)>(dlsym(lib, "nvcommon_record_field"));
    reset = reinterpret_cast<void (*)()>(dlsym(lib, "nvcommon_reset"));
    setCertPassword = reinterpret_cast<void (*)(const char*)>(dlsym(lib, "nvcommon_set_cert_password"));
    ASSERT_TRUE(count && field && reset && setCertPassword);
  }
  std::string LastText() const {
    int n = count();
    // With no records the result is empty; otherwise it is the "text" field of the newest record.
    return n == 0 ? std::string() : std::string(field(n - 1, "text"));
  }
};
