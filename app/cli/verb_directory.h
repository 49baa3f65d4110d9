// The data directory a verb of canalix-cli works in: named as the verb's only
// argument, opened in a workspace of its own with the directory's lock, and
// for the verbs that work as a running copy does, prepared as start-up
// prepares it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_verbs.h"
#include "store/data_dir_lock.h"
#include "store/table_engine.h"
#include "store/table_orders.h"

namespace canalix::cli {

struct VerbDirectory {
  explicit VerbDirectory(const std::filesystem::path& path) : dir(path), ws(path), lock(path) {}
  std::filesystem::path dir;
  store::Workspace ws;
  store::DataDirLock lock;  // not yet taken
};

// The directory named by `args` (DIRECTORIO alone) opened; null after
// printing the usage or the error when `args` is not one existing directory.
std::unique_ptr<VerbDirectory> openVerbDirectory(const Args& args, const std::string& usage);

// What preparing a directory did: the tables created, the index files built
// and the damaged ones set aside.
struct Preparation {
  std::vector<std::string> created;
  store::IndexReport indexes;
};

// Takes the directory's lock shared, as every running copy holds it, then
// creates the missing tables and builds the missing or damaged index files.
// Null after printing the refusal when a reorganisation holds the directory.
std::optional<Preparation> prepareAsStartUp(VerbDirectory& d);

}  // namespace canalix::cli
