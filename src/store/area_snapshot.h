// A picture of every work area of a workspace (table file, sharing, order,
// scopes, filter, record) and the current alias, taken before an operation
// that closes every table (an automatic backup) and given back after it, so
// that the caller finds its areas exactly as it left them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/table_engine.h"

namespace canalix::store {

struct AreaPicture {
  std::string alias;
  std::filesystem::path file;
  bool shared = false;
  bool readOnly = false;
  int order = 0;
  std::optional<std::string> scopeTop, scopeBottom;  // encoded key prefixes
  std::function<bool(WorkArea&)> filter;
  std::string filterText;
  uint32_t recno = 0;
  bool eof = false;
};

struct WorkspacePicture {
  std::vector<AreaPicture> areas;
  std::string current;
};

// Every open area of `ws`, with its pending changes committed first.
WorkspacePicture takePicture(Workspace& ws);
// One area, with its pending change committed first.
AreaPicture takePicture(WorkArea& area);

// Puts `ws` back as `picture` shows it: an area that is missing is opened
// again from its file under its alias (one that cannot be opened any more is
// left closed), and every area gets its order, scopes, filter and record
// back. Areas opened meanwhile stay open.
void restorePicture(Workspace& ws, const WorkspacePicture& picture);
// Gives `area` (still open) its order, scopes, filter and record back.
void restorePicture(WorkArea& area, const AreaPicture& picture);

}  // namespace canalix::store
