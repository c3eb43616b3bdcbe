#pragma once
// TCatalogueContext: the values the resource catalogue takes from its surroundings. The shell
// wires the host context into it at start-up; until then, and in tests, the defaults below read
// the environment and the registry file directly.
#include <functional>
#include <string>

struct TCatalogueContext {
  // The client root directory (host value SYS:LOCALFILE:ROOTDIR); its Bin/ may hold the SQLite
  // library. Default: empty (only the system's library is tried).
  std::function<std::string()> rootDir;
  // The application name (host value SYS:BASE:APPNAM) that names the registry key of the
  // language. Default: "Nelvar".
  std::function<std::string()> appName;
  // The common application-data folder. Default: $NELVAR_COMMON_APPDATA, else the first of the
  // entries of $XDG_DATA_DIRS, the share/ folder beside the folder of the module library and
  // /usr/local/share that holds ZVK/Nelvar/SysData, else the first entry of $XDG_DATA_DIRS or
  // /usr/local/share.
  std::function<std::string()> commonAppData;
  // A registry value by key path (backslash-separated, e.g. SOFTWARE\ZVK\Nelvar\Application)
  // and value name; "" when absent. Default: RegistryIniValue on RegistryIniPath().
  std::function<std::string(const std::string& key, const std::string& name)> registryValue;

  // Every provider set to its default.
  static TCatalogueContext Defaults();
};

// The registry file: $NELVAR_REGISTRY_FILE, else $XDG_CONFIG_HOME/ZVK/registry.ini, else
// $HOME/.config/ZVK/registry.ini.
std::string RegistryIniPath();

// Reads value `name` of section `key` from the INI text `text`. Sections are registry key paths
// in brackets; '\' and '/' separate their parts alike and case does not matter in section or value
// names. The value is the bytes after '=' with blanks and a trailing CR trimmed. "" when absent.
std::string RegistryIniValue(const std::string& text, const std::string& key, const std::string& name);

// The default common application-data folder (see TCatalogueContext::commonAppData), in GBK
// like every path the catalogue keeps.
std::string DefaultCommonAppData();

// Paths are GBK texts inside the client and UTF-8 in the file system. A path that does not
// convert is passed on unchanged.
std::string NativePath(const std::string& gbkPath);
std::string GbkPath(const std::string& nativePath);
