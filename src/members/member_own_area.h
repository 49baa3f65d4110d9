// A work area of its own on a table file of the workspace, for the member
// operations that must read or walk a whole table without moving the
// screens' areas (their order, scopes, filter and record stay as they are).
#pragma once

#include <filesystem>
#include <string>

#include "store/table_engine.h"

namespace canalix::members {

class OwnArea {
 public:
  // Opens `file` shared under `alias`; get() is null when the file is
  // missing or another copy's use keeps it closed. The area that was
  // current stays current.
  OwnArea(store::Workspace& ws, const std::filesystem::path& file, const std::string& alias, bool readOnly)
      : ws_(ws), current_(ws.currentAlias()) {
    std::error_code ec;
    if (!file.empty() && std::filesystem::exists(file, ec) &&
        ws.DBUSEAREA(true, file.string(), alias, true, readOnly))
      area_ = &ws.area(alias);
    restore();
  }
  OwnArea(const OwnArea&) = delete;
  OwnArea& operator=(const OwnArea&) = delete;
  ~OwnArea() {
    if (area_) area_->DBCLOSEAREA();
    restore();
  }
  store::WorkArea* get() const { return area_; }

  // The file of `table`: the one its open area uses, else TABLE.DBF of the data directory.
  static std::filesystem::path tableFile(store::Workspace& ws, const std::string& table) {
    if (store::WorkArea* area = ws.find(table)) return area->path();
    return ws.resolve(table + ".DBF");
  }

 private:
  void restore() {
    if (!current_.empty() && ws_.used(current_)) ws_.select(current_);
  }
  store::Workspace& ws_;
  std::string current_;
  store::WorkArea* area_ = nullptr;
};

}  // namespace canalix::members
