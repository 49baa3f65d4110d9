// The data directory a verb of canalix-cli works in: named as the verb's
// first argument, relative to the working directory or absolute, opened in a
// workspace of its own with the directory's lock; and the table a verb names
// in it, opened as a running copy of the program opens it.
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

// Whether a verb makes its directory when it does not exist (init, demo).
enum class MissingDirectory { kRefuse, kCreate };

// The directory named by `args` (DIRECTORIO alone) opened; null after
// printing the usage or the error when `args` is not one existing directory
// (or, with kCreate, one that can be made inside an existing folder).
std::unique_ptr<VerbDirectory> openVerbDirectory(const Args& args, const std::string& usage,
                                                 MissingDirectory missing = MissingDirectory::kRefuse);

// The existing directory `name`; with kCreate made first when absent and its
// parent folder exists. Null after printing the error.
std::optional<std::filesystem::path> existingDirectory(const std::string& name,
                                                       MissingDirectory missing = MissingDirectory::kRefuse);

// What preparing a directory did: the tables created, the index files built
// and the damaged ones set aside, the indexes brought up to date.
struct Preparation {
  std::vector<std::string> created;
  store::IndexReport indexes;
  std::vector<std::string> mended;
};

// Takes the directory's lock shared, as every running copy holds it, then
// creates the missing tables and builds the missing or damaged index files;
// when a copy ended without closing, brings every index up to its records.
// Null after printing the refusal when a reorganisation holds the directory.
std::optional<Preparation> prepareAsStartUp(VerbDirectory& d);

// Takes the directory's lock shared, as a running copy holds it; false after
// printing the refusal when a reorganisation holds the directory.
bool shareAsARunningCopy(VerbDirectory& d);

// The table file a verb's TABLA names: ".DBF" added when it has no extension.
std::string tableFileName(const std::string& table);

// Opens the table `table` of `ws` shared, with its index file, under the
// table's name, waiting while another copy holds it exclusively (a copy
// building its index), with a word on stderr. False after printing the error
// when it does not exist or stays held.
bool openVerbTable(store::Workspace& ws, const std::string& table, bool readOnly);

}  // namespace canalix::cli
