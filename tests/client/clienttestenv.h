#pragma once
// What the client's tests share: a fresh sandbox bank per test, the test module's path, and
// whether the libraries the client loads have been built.
#include <string>

namespace clienttest {

// A new empty directory under the system's temporary folder.
std::string MakeTempDir();
// The test module built beside the tests.
std::string TestModule();
// The build's lib directory (libnvhostctx.so, libnvbanklink.so, ...).
std::string LibDir();
// Empty when the host context library and the bank link are built, else what is missing.
std::string MissingLibraries();

}  // namespace clienttest
