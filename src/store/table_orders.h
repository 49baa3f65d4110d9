// The orders every indexed table carries, in their numbering (screens select
// orders by these numbers), and the two start-up steps built on them: the
// building of missing index files (INDEXAFI) and the opening of the tables
// for shared use (ABREFI).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_dir_lock.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"

namespace canalix::store {

struct TagDef {
  std::string_view name;
  std::string_view keyExpression;  // stored text, written into the index file unchanged
  bool descending;
};

// The tags of `table` (any case) in creation order; empty for a table
// without index file. Every tag carries the FOR condition kOrderFor.
std::span<const TagDef> tableOrders(std::string_view table);
inline constexpr std::string_view kOrderFor = "!DELETED()";

// Creates the tags of `table` on `area` (opened exclusively), in order, in
// the index file named after the area's table file.
// `usuariosTag` names the one tag of USUARIOS: "CLAVE" when INDEXAFI builds
// it, "USUARIOS" when the reorganisation does.
void createOrders(WorkArea& area, std::string_view table, std::string_view usuariosTag = "CLAVE");

struct IndexReport {
  std::vector<std::string> built;     // tables whose index file was built
  std::vector<std::string> setAside;  // damaged index files, by the name they were kept under
};

// For each indexed table whose index file is missing or damaged, opens it
// exclusively, builds its tags and closes it. An index file is damaged when
// it cannot be read, or when its tags differ from the order table, a page of
// it is reached twice or cannot be read, its free-page list is not clear of
// the pages in use, or a tag's tree is not sound (indexFileDamage): every
// page of every tag is read. When `lock` found a copy that died, a tree's
// wrong links are left to bringIndexesUpToDate, which builds that tag again
// in place. A damaged index file is first renamed aside
// intact ("SOCIOS.CDX.dañado"), and only under exclusive use of the data
// directory: `lock` (this copy's, held shared or exclusively) is made
// exclusive for that moment and given back as it was. Index files that are
// sound are left as they are. A table another copy holds (building its index
// at the same moment) is waited for through `wait`, and its index then
// judged as it stands.
// Requires: the tables closed in `ws`. Throws 21/1001 naming the table when
// `wait` gives up: a table without its index cannot be shared; throws 32/1012
// naming the index file, with nothing renamed, when it is damaged and other
// copies of the program are working in the directory.
IndexReport INDEXAFI(Workspace& ws, DataDirLock& lock, const OpenWait& wait = waitUpTo(kTableWaitSeconds));
// The same for a caller that holds no lock of the directory: exclusive use
// is asked through a lock of its own.
IndexReport INDEXAFI(Workspace& ws, const OpenWait& wait = waitUpTo(kTableWaitSeconds));

// Opens the tables for the run, shared, each under its name, with its index
// file, standing on the first record of order 1; SOCIOS is left current. A
// table another copy holds exclusively is waited for through `wait`.
// Throws 21/1001 naming the table when `wait` gives up, and 21/1003 when an
// indexed table has no index file: shared without it, it would lock at other
// offsets than the copies using it. Nothing is left open on a throw.
void ABREFI(Workspace& ws, const OpenWait& wait = waitUpTo(kTableWaitSeconds));

// The text telling the user that the damaged index file `table`.CDX was put
// aside as `keptAs` and built again.
std::string setAsideNotice(const std::string& keptAs);

}  // namespace canalix::store
