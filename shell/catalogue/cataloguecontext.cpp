/*
 * Supplies the default providers of TCatalogueContext. Each lambda of Defaults calls
 * DefaultCommonAppData or reads the registry file afresh on every call, so environment changes
 * made after Defaults are seen. Registry values come from RegistryIniValue over the text of the
 * file that RegistryIniPath names, with section and value names compared after Fold. Paths move
 * between GBK and the file system's UTF-8 through Recode, which falls back to the input whenever
 * iconv cannot convert it.
 */
#include "shell/catalogue/cataloguecontext.h"

#include <dlfcn.h>
#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Lower-cased ASCII with '/' as separator, for comparing section and value names.
std::string Fold(const std::string& text) {
  // Leading and trailing separators are dropped too, so "\Software\ZVK\" folds to "software/zvk".
  std::string out = Trim(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  while (!out.empty() && out.front() == '/') out.erase(0, 1);
  return out;
}

std::string ReadFile(const std::string& path) {  // a native path
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// `text` converted by iconv, or unchanged when any byte does not convert.
std::string Recode(const std::string& text, const char* to, const char* from) {
  // Pure ASCII reads the same in both encodings and skips iconv.
  if (IsAscii(text)) return text;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  // The buffer is twice the input plus four bytes. A conversion that needs more room fails with
  // -1, and the input comes back unchanged.
  std::string out(text.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - outLeft);
  return out;
}

bool HoldsSysData(const std::string& commonFolder) {
  std::error_code ignored;
  return std::filesystem::is_directory(std::filesystem::path(commonFolder) / "ZVK" / "Nelvar" / "SysData", ignored);
}

// The folder of the file this code is loaded from: the module library, or a program linking it.
std::filesystem::path OwnFolder() {
  Dl_info info{};
  // dladdr on a function of this file names the object it was loaded from. canonical resolves
  // links, and any failure gives an empty path.
  if (::dladdr(reinterpret_cast<void*>(&HoldsSysData), &info) == 0 || info.dli_fname == nullptr ||
      *info.dli_fname == '\0')
    return {};
  std::error_code failed;
  const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, failed);
  return failed ? std::filesystem::path() : file.parent_path();
}

}  // namespace

std::string NativePath(const std::string& gbkPath) { return Recode(gbkPath, "UTF-8", "GBK"); }

std::string GbkPath(const std::string& nativePath) { return Recode(nativePath, "GBK", "UTF-8"); }

std::string DefaultCommonAppData() {
  std::string dir = Env("NELVAR_COMMON_APPDATA");
  if (!dir.empty()) return GbkPath(dir);
  std::vector<std::string> candidates;
  std::istringstream dirs(Env("XDG_DATA_DIRS"));
  for (std::string entry; std::getline(dirs, entry, ':');)
    if (!entry.empty()) candidates.push_back(entry);
  // The fallback is fixed before more candidates are added, so it is never the share folder beside
  // this code.
  const std::string first = candidates.empty() ? std::string("/usr/local/share") : candidates.front();
  // A client started straight from its build or installation folder, with no setting, still
  // finds the databases installed beside it.
  if (const std::filesystem::path own = OwnFolder(); !own.empty())
    candidates.push_back((own.parent_path() / "share").lexically_normal().string());
  candidates.emplace_back("/usr/local/share");
  // Candidates are tried in order: each non-empty $XDG_DATA_DIRS entry, then the share folder
  // beside this code, then /usr/local/share. Example: with XDG_DATA_DIRS=/usr/share and the
  // library in /opt/nv/lib, the order is /usr/share, /opt/nv/share, /usr/local/share.
  for (const std::string& candidate : candidates)
    if (HoldsSysData(candidate)) return GbkPath(candidate);
  return GbkPath(first);
}

std::string RegistryIniPath() {
  std::string file = Env("NELVAR_REGISTRY_FILE");
  if (!file.empty()) return file;
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) {
    std::string home = Env("HOME");
    // Without $HOME there is no file, and the registry provider then returns "" without reading
    // anything.
    if (home.empty()) return "";
    config = home + "/.config";
  }
  return config + "/ZVK/registry.ini";
}

std::string RegistryIniValue(const std::string& text, const std::string& key, const std::string& name) {
  const std::string wantedSection = Fold(key);
  const std::string wantedName = Fold(name);
  std::istringstream lines(text);
  std::string line;
  bool inSection = false;
  while (std::getline(lines, line)) {
    std::string trimmed = Trim(line);
    // Blank lines and lines starting with ';' or '#' are skipped before any header test.
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      inSection = Fold(trimmed.substr(1, trimmed.size() - 2)) == wantedSection;
      continue;
    }
    size_t eq = trimmed.find('=');
    if (!inSection || eq == std::string::npos) continue;
    // The first match in a matching section wins. An empty value and an absent one both give "".
    if (Fold(trimmed.substr(0, eq)) == wantedName) return Trim(trimmed.substr(eq + 1));
  }
  return "";
}

TCatalogueContext TCatalogueContext::Defaults() {
  TCatalogueContext context;
  context.rootDir = [] { return std::string(); };
  context.appName = [] { return std::string("Nelvar"); };
  context.commonAppData = [] { return DefaultCommonAppData(); };
  context.registryValue = [](const std::string& key, const std::string& name) {
    std::string path = RegistryIniPath();
    // The file is read again on each call, so edits made while the program runs are seen.
    return path.empty() ? std::string() : RegistryIniValue(ReadFile(path), key, name);
  };
  return context;
}
