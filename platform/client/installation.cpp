#include "installation.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string Normal(const std::filesystem::path& path) { return path.lexically_normal().string(); }

}  // namespace

std::string CommonAppDataDir(const std::string& binDir) {
  std::string dir = Env("NELVAR_COMMON_APPDATA");
  if (!dir.empty()) return dir;
  std::vector<std::string> candidates;
  std::istringstream dirs(Env("XDG_DATA_DIRS"));
  for (std::string entry; std::getline(dirs, entry, ':');)
    if (!entry.empty()) candidates.push_back(entry);
  const std::string first = candidates.empty() ? std::string("/usr/local/share") : candidates.front();
  // Started straight from its build or installation folder, with no setting, the client still
  // finds the system data installed beside it, as the module does.
  if (!binDir.empty()) candidates.push_back(Normal(std::filesystem::path(binDir) / ".." / "share"));
  candidates.emplace_back("/usr/local/share");
  std::error_code ignored;
  for (const std::string& candidate : candidates)
    if (std::filesystem::is_directory(std::filesystem::path(candidate) / "ZVK" / "Nelvar" / "SysData", ignored))
      return candidate;
  return first;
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
  inst.sysDataDir = WithSlash(Normal(std::filesystem::path(CommonAppDataDir(binDir)) / "ZVK" / "Nelvar" / "SysData"));
  std::string data = Env("XDG_DATA_HOME");
  if (data.empty()) data = Env("HOME") + "/.local/share";
  inst.userDataDir = WithSlash(Normal(std::filesystem::path(data) / "ZVK" / "Nelvar"));
  return inst;
}
