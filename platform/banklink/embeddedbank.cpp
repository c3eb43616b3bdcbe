// The sandbox bank's engine inside this process.
#include <cstdlib>
#include <filesystem>

#include "bankbackend.h"

#include "bankhost/engine.h"

namespace nvbank {
namespace {

// The user's data folder for the embedded bank's store: $XDG_DATA_HOME, else ~/.local/share.
std::string DefaultStorePath() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  // Folders made here are the user's only, like the store in them.
  std::error_code ignored;
  std::filesystem::create_directories(base, ignored);
  for (const char* part : {"ZVK", "Nelvar"}) {
    base /= part;
    if (std::filesystem::create_directory(base, ignored)) {
      std::filesystem::permissions(base, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                   ignored);
    }
  }
  return (base / "sandbox-bank.db").string();
}

class EmbeddedBank final : public BankBackend {
 public:
  explicit EmbeddedBank(std::unique_ptr<bankhost::Engine> engine) : engine_(std::move(engine)) {}

  Reply Login(std::string_view user, std::string_view password) override {
    return From(engine_->Login(user, password));
  }
  Reply Logout(std::string_view session) override { return From(engine_->Logout(session)); }
  Reply Transact(std::string_view session, std::string_view code, std::string_view request) override {
    return From(engine_->Transact(session, code, request));
  }

 private:
  // A dropped connection (injected by a test fault) has no answer text: it is reported as
  // the HTTP link reports a connection lost before the answer, with the same code.
  static Reply From(bankhost::Result result) {
    if (result.drop) return NoAnswer(LinkError("NVBL011", {"embedded"}));
    return {result.ok, std::move(result.text)};
  }
  std::unique_ptr<bankhost::Engine> engine_;
};

}  // namespace

std::unique_ptr<BankBackend> MakeEmbeddedBackend(std::string_view dbPath, std::string& error) {
  bankhost::EngineOptions options;
  options.dbPath = dbPath.empty() ? DefaultStorePath() : std::string(dbPath);
  if (const char* seed = std::getenv("NVBANK_SEED"); seed != nullptr && *seed != '\0') options.seed = seed;
  options.pageSize = static_cast<int>(EnvNumber("NVBANK_PAGE_SIZE", options.pageSize));
  if (options.pageSize <= 0) {
    error = LinkError("NVBL022");
    return nullptr;
  }
  try {
    return std::make_unique<EmbeddedBank>(bankhost::Engine::Open(options));
  } catch (const std::exception& e) {
    error = LinkError("NVBL020", {e.what()});
    return nullptr;
  }
}

}  // namespace nvbank
