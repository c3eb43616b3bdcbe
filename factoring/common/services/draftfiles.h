#pragma once
// TDraftFiles: the drafts of the application windows, one file per window class in a folder of
// the user's own (created readable by the user alone), each sealed as a stream file of the
// crypto library (AES-256-GCM under the library's stream key, a setting), so that a draft holding
// buyer names and amounts is neither readable in a backup nor silently altered. A file is
// written under a temporary name and then renamed, so a crash while saving leaves the previous
// draft intact.
#include <filesystem>
#include <string>

#include "formats/nvstring.h"

class TNVCrypt;

class TDraftFiles {
 public:
  // `crypt` may be null: then nothing is kept and nothing is read.
  TDraftFiles(std::filesystem::path folder, TNVCrypt* crypt);

  // False when there is no draft `name` or it cannot be opened (damaged, other key); a draft
  // that cannot be opened is removed, so it is reported once.
  bool Read(const std::string& name, NVString& text) const;
  bool Write(const std::string& name, const NVString& text) const;
  void Remove(const std::string& name) const;

  // The file of draft `name` (names are window class names: letters, digits and '_' only).
  std::filesystem::path PathOf(const std::string& name) const;

 private:
  std::filesystem::path folder_;
  TNVCrypt* crypt_;
};
