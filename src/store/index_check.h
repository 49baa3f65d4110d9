// The soundness check of a table's compound index file: every tag's tree,
// every tag against the keys its records give, and the tags against the
// orders the table must carry.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/table_engine.h"
#include "store/table_orders.h"

namespace canalix::store {

// How a key, in the table's single-byte text, is shown in a problem's line.
using KeyText = std::function<std::string(std::string_view key)>;

// Problems found in the index file attached to `area`, one Spanish line each,
// with the keys named shown through `showKey` (as they are when empty);
// empty when the index is sound (or the table has none). Throws 32/1012 when
// a page cannot even be read.
std::vector<std::string> checkIndex(WorkArea& area, const KeyText& showKey = {});

// Brings every tag of the index file attached to `area` up to its records:
// builds again a tag whose tree is not sound (left half-split by a copy that
// died), adds the keys its records give and it lacks, removes those no record gives,
// leaving alone the records another copy is writing at that moment. Works
// under the exclusive index lock, in shared or exclusive use. Returns the
// number of keys added and removed.
// Requires: `area` open for writing.
uint32_t bringOrdersUpToDate(WorkArea& area);

// bringOrdersUpToDate on every open area of `ws` with an index file, each
// left at its top; the aliases of the tables whose index had to change.
std::vector<std::string> bringIndexesUpToDate(Workspace& ws);

// The notice of indexes brought up to date after a copy of the program ended
// without closing, naming the tables.
std::string indexesUpToDateNotice(const std::vector<std::string>& tables);

// How the tags of the index file attached to `area` differ from `expected`
// (in number, name, key expression, direction and FOR condition, tag by
// tag), one Spanish line each; empty when they agree. `alsoNamed` is another
// name the first tag may have (USUARIOS is CLAVE or USUARIOS, depending on
// who built it).
std::vector<std::string> checkTagList(WorkArea& area, std::span<const TagDef> expected,
                                      std::string_view alsoNamed = {});

// Why the index file attached to `area`, the table `table` of the catalogue,
// cannot be worked with, one Spanish line each; empty when it can: its tags
// against the order table (checkTagList), the file as a whole
// (CdxFile::audit) and each tag's tree (CdxFile::verify), all read under one
// hold of the index lock. Start-up sets aside a file for which this is not
// empty. Without `trees`, a tree whose links or upper keys are wrong (what a
// copy killed mid-split leaves, mended by bringOrdersUpToDate) is not
// counted. Throws 32/1012 naming the index file when a page cannot be read.
std::vector<std::string> indexFileDamage(WorkArea& area, std::string_view table, bool trees = true);

}  // namespace canalix::store
