/*
 * Builds paths for client tests from the environment, falling back to the build tree for the lib
 * directory, and reports which of the two client libraries are absent from it; every function
 * returns an empty string when nothing applies.
 */
#include "clienttestenv.h"

#include <cstdlib>
#include <filesystem>

namespace clienttest {

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nvclient-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so the buffer must be writable; on failure the caller
  // gets an empty string.
  char* made = mkdtemp(pattern.data());
  return made != nullptr ? std::string(made) : std::string();
}

std::string TestModule() {
  const char* path = std::getenv("KX_CLIENT_TESTMODULE");
  return path != nullptr ? path : "";
}

std::string LibDir() {
  const char* dir = std::getenv("KX_LIB_DIR");
  return dir != nullptr ? dir : std::string(KX_BINARY_DIR) + "/lib";
}

std::string MissingLibraries() {
  std::string missing;
  for (const char* lib : {"libnvhostctx.so", "libnvbanklink.so"}) {
    // Each missing name is followed by one space, e.g. "libnvbanklink.so ".
    if (!std::filesystem::exists(LibDir() + "/" + lib)) missing += std::string(lib) + " ";
  }
  return missing;
}

}  // namespace clienttest
