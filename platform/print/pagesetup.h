#pragma once
// The page-setup values in the registry file ($NELVAR_REGISTRY_FILE, else
// $XDG_CONFIG_HOME/ZVK/registry.ini, else ~/.config/ZVK/registry.ini), an INI file whose sections
// are registry key paths; section and value names compare without regard to case, "\" and "/"
// alike.
#include <optional>
#include <string>

namespace nvprint {

inline constexpr const char* kPageSetupKey = "Software\\ZVK\\Nelvar\\PageSetup";

std::string RegistryPath();
// The value `name` of section `key` in the INI text; nullopt when absent.
std::optional<std::string> IniValue(const std::string& text, const std::string& key, const std::string& name);
// The INI text with `name` of section `key` set to `value`, or removed when `value` is nullopt;
// every other line stays as it was.
std::string IniWithValue(const std::string& text, const std::string& key, const std::string& name,
                         const std::optional<std::string>& value);
// Reads or writes one page-setup value in the registry file. Writing replaces the file whole
// (written beside it and renamed), so a reader never sees half a file; false when it cannot.
std::optional<std::string> ReadPageSetup(const std::string& name);
bool WritePageSetup(const std::string& name, const std::optional<std::string>& value, std::string& error);

}  // namespace nvprint
