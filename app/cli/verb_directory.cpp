// Opening and preparing the data directory of a verb, and the table it names.
#include "verb_directory.h"

#include <cstdio>
#include <system_error>

#include "config/backups.h"
#include "store/creafi.h"
#include "store/index_check.h"
#include "store/retry_locks.h"

namespace canalix::cli {

// Prints the message on stderr after the program's prefix and returns 1, so a verb can end with
// `return fail(...)` and exit with 1. Helpers that return null or false call it only for the
// printing.
int fail(const std::string& message) {
  std::fprintf(stderr, "canalix-cli: %s\n", message.c_str());
  return 1;
}

// Returns the path as it was given, relative or absolute, not made absolute. Checks run in this
// order: an existing directory is accepted; an existing file or other non-directory is refused
// even with kCreate; an absent one is made only under kCreate and only when its parent exists. For
// example, "datos/nuevo" is made only when "datos" already exists.
std::optional<std::filesystem::path> existingDirectory(const std::string& name, MissingDirectory missing) {
  namespace fs = std::filesystem;
  const fs::path dir(name);
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return dir;
  if (fs::exists(dir, ec)) {
    fail(name + " no es un directorio");
    return std::nullopt;
  }
  // Only the directory itself is made: a mistyped folder above it is an error.
  const fs::path parent = fs::absolute(dir, ec).parent_path();
  if (missing == MissingDirectory::kRefuse || !fs::is_directory(parent, ec)) {
    fail("no existe el directorio " + name);
    return std::nullopt;
  }
  // create_directory returns false without setting `ec` when the directory appeared in the
  // meantime, so only a set `ec` counts as failure.
  if (!fs::create_directory(dir, ec) && ec) {
    fail("no se puede crear el directorio " + name + ": " + ec.message());
    return std::nullopt;
  }
  return dir;
}

std::unique_ptr<VerbDirectory> openVerbDirectory(const Args& args, const std::string& usage,
                                                 MissingDirectory missing) {
  if (args.size() != 1) {
    fail("uso: canalix-cli " + usage);
    return nullptr;
  }
  // Takes the single argument as the directory's name. The VerbDirectory built from it has its
  // lock not yet taken.
  const std::optional<std::filesystem::path> dir = existingDirectory(args[0], missing);
  if (!dir) return nullptr;
  return std::make_unique<VerbDirectory>(*dir);
}

// Any answer from share() other than kGranted is treated as a reorganisation holding the
// directory.
bool shareAsARunningCopy(VerbDirectory& d) {
  if (d.lock.share() == store::LockResult::kGranted) return true;
  fail("otro puesto está reorganizando los archivos de CANALIX; inténtelo más tarde");
  return false;
}

// The order matters. The lock is taken first. The interrupted restore is finished before CREAFI
// and INDEXAFI, so they work on the files the restore leaves in place.
std::optional<Preparation> prepareAsStartUp(VerbDirectory& d) {
  if (!shareAsARunningCopy(d)) return std::nullopt;
  config::finishInterruptedRestore(d.dir, d.lock, &d.ws.env());
  Preparation done;
  done.created = store::CREAFI(d.ws);
  done.indexes = store::INDEXAFI(d.ws, d.lock);
  // A copy killed while writing may have left records ahead of their keys.
  if (d.lock.foundDeadCopies()) {
    // The tables are opened only for the mending and are closed again. The caller gets the
    // directory back with nothing open.
    store::ABREFI(d.ws);
    done.mended = store::bringIndexesUpToDate(d.ws);
    d.ws.DBCLOSEALL();
  }
  return done;
}

// "SOCIOS" becomes "SOCIOS.DBF". A name with any extension, such as "SOCIOS.dbf", is kept exactly
// as written.
std::string tableFileName(const std::string& table) {
  if (std::filesystem::path(table).extension().empty()) return table + ".DBF";
  return table;
}

bool openVerbTable(store::Workspace& ws, const std::string& table, bool readOnly) {
  const std::string fileName = tableFileName(table);
  std::error_code ec;
  // Existence is checked first, so a missing table gets a plain message instead of an engine error
  // from the open.
  if (!std::filesystem::exists(ws.resolve(fileName), ec)) {
    fail("no existe la tabla " + fileName + " en " + ws.dataDir().string());
    return false;
  }
  const store::OpenWait patiently = store::waitUpTo(store::kTableWaitSeconds);
  // Wraps the standard wait. The notice is printed only on the first call, when nothing has been
  // waited yet. Each call defers to `patiently` to decide whether to keep waiting.
  const store::OpenWait wait = [&](const std::string& name, std::chrono::milliseconds waited) {
    if (waited.count() == 0)
      std::fprintf(stderr, "canalix-cli: otro puesto está usando la tabla %s; se espera a que quede libre\n",
                   name.c_str());
    return patiently(name, waited);
  };
  // The alias is the file's stem: "SOCIOS.DBF" is opened as "SOCIOS".
  const std::string alias = std::filesystem::path(fileName).stem().string();
  if (store::openWaiting(ws, fileName, alias, true, readOnly, wait)) return true;
  fail("la tabla " + fileName + " sigue en uso exclusivo por otro puesto");
  return false;
}

}  // namespace canalix::cli
