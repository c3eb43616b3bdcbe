/*
 * Keeps each draft as one sealed file, folder_/<name>.draft, reading and writing only through the
 * crypto object. Names are checked before any path is built. A write seals into a .part file,
 * restricts it to the owner and renames it over the old draft, and a draft that fails to open is
 * deleted.
 */
#include "factoring/common/services/draftfiles.h"

#include <system_error>

#include "comm/crypt/tnvcrypt.h"
#include "formats/texception.h"

namespace {

// No separator or dot can get through, so a name maps to one file directly in folder_.
bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

TDraftFiles::TDraftFiles(std::filesystem::path folder, TNVCrypt* crypt) : folder_(std::move(folder)), crypt_(crypt) {}

std::filesystem::path TDraftFiles::PathOf(const std::string& name) const { return folder_ / (name + ".draft"); }

bool TDraftFiles::Read(const std::string& name, NVString& text) const {
  if (crypt_ == nullptr || !IsPlainName(name)) return false;
  std::error_code error;
  const std::filesystem::path path = PathOf(name);
  // The error_code overloads report failure through error instead of raising.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  try {
    if (crypt_->LoadEncryptStream(path.string(), text)) return true;
  } catch (const TException&) {
  }
  std::filesystem::remove(path, error);
  return false;
}

bool TDraftFiles::Write(const std::string& name, const NVString& text) const {
  if (crypt_ == nullptr || !IsPlainName(name)) return false;
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) return false;
  // Reset to owner-only on every write, also for a folder that already existed.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                               error);
  if (error) return false;
  const std::filesystem::path path = PathOf(name);
  std::filesystem::path partial = path;
  partial += ".part";
  try {
    if (!crypt_->SaveEncryptStream(partial.string(), text)) return false;
  } catch (const TException&) {
    std::filesystem::remove(partial, error);
    return false;
  }
  std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, error);
  std::filesystem::rename(partial, path, error);
  if (!error) return true;
  // A failed rename leaves the earlier draft in place and removes the part file.
  std::filesystem::remove(partial, error);
  return false;
}

void TDraftFiles::Remove(const std::string& name) const {
  // Needs no crypto object, so a draft can be removed even when none can be read or written.
  if (!IsPlainName(name)) return;
  std::error_code error;
  std::filesystem::remove(PathOf(name), error);
}
