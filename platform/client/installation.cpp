#include "installation.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string Normal(const std::filesystem::path& path) {
  return path.lexically_normal().string();
}

}  // namespace

std::string CommonAppDataDir() {
  std::string dir = Env("NELVAR_COMMON_APPDATA");
  if (!dir.empty()) return dir;
  std::string dirs = Env("XDG_DATA_DIRS");
  std::string first = dirs.substr(0, dirs.find(':'));
  if (!first.empty()) return first;
  return "/usr/local/share";
}

Installation ResolveInstallation(const std::string& binDir) {
  Installation inst;
  std::filesystem::path bin(binDir);
  inst.binDir = Normal(bin);
  std::string lib = Env("KX_LIB_DIR");
  inst.libDir = lib.empty() ? Normal(bin / ".." / "lib") : lib;
  std::string root = Env("NELVAR_CLIENT_ROOT");
  // The build writes the client's parameter files into <build>/client/, the root of an
  // installation laid out beside bin/ and lib/.
  inst.rootDir = WithSlash(root.empty() ? Normal(bin / ".." / "client") : root);
  inst.sysDataDir = WithSlash(Normal(std::filesystem::path(CommonAppDataDir()) / "ZVK" / "Nelvar" / "SysData"));
  std::string data = Env("XDG_DATA_HOME");
  if (data.empty()) data = Env("HOME") + "/.local/share";
  inst.userDataDir = WithSlash(Normal(std::filesystem::path(data) / "ZVK" / "Nelvar"));
  return inst;
}
