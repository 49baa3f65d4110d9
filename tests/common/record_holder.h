// Another copy of the program, a real child process, holding one record
// locked until the test lets go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/child_process.h"
#include "store/table_engine.h"

namespace canalix::testing {

// A child that opens `table` of `dir` shared, locks record `recno` and holds
// it until signalChild(); returned once the lock is held. The child exits 1
// when it cannot open the table, 2 when it cannot lock the record.
inline std::unique_ptr<Child> recordHolder(const std::filesystem::path& dir, const std::string& table,
                                           uint32_t recno) {
  auto child = std::make_unique<Child>([dir, table, recno](Child& self) {
    store::Workspace other(dir);
    if (!other.DBUSEAREA(true, table + ".DBF", table, true)) return 1;
    store::WorkArea& area = other.area(table);
    area.DBGOTO(recno);
    if (!area.RLOCK()) return 2;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  child->waitChild();
  return child;
}

}  // namespace canalix::testing
