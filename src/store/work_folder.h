// The process's private work folder: one directory per running copy of the
// program, made with mkdtemp under the system's temporary folder, for the
// work files of the operations (the reorganisation's new tables, later the
// remittances, payments and backups), so that two copies never share one and
// none lands in the data directory, where a backup's "*.db*" would take it.
//
// The folder is made on first use and removed with its content when the
// process ends normally; a killed process leaves it in the temporary folder
// only.
#pragma once

#include <filesystem>

namespace canalix::store {

// The folder, made on first use; its path is absolute. Throws 20/1004 when
// it cannot be made.
const std::filesystem::path& privateWorkFolder();

}  // namespace canalix::store
