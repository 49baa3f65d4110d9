// Opening and preparing the data directory of a verb.
#include "verb_directory.h"

#include "config/backups.h"
#include "store/creafi.h"

namespace canalix::cli {

std::unique_ptr<VerbDirectory> openVerbDirectory(const Args& args, const std::string& usage) {
  const std::optional<std::filesystem::path> dir = dataDirectoryArg(args, usage);
  if (!dir) return nullptr;
  return std::make_unique<VerbDirectory>(*dir);
}

std::optional<Preparation> prepareAsStartUp(VerbDirectory& d) {
  if (d.lock.share() != store::LockResult::kGranted) {
    fail("otro puesto está reorganizando los archivos de CANALIX; inténtelo más tarde");
    return std::nullopt;
  }
  config::finishInterruptedRestore(d.dir, d.lock, &d.ws.env());
  Preparation done;
  done.created = store::CREAFI(d.ws);
  done.indexes = store::INDEXAFI(d.ws);
  return done;
}

}  // namespace canalix::cli
