// A table read back as another copy of the program sees it: a workspace of
// its own on the data directory with the table open shared and read-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "store/table_engine.h"

namespace canalix::testing {

struct TableReader {
  store::Workspace ws;
  store::WorkArea* area;
  // Opens `table` of `dir` standing on record `recno`; with 0, on the first
  // record in record order.
  TableReader(const std::filesystem::path& dir, const std::string& table, uint32_t recno = 0) : ws(dir) {
    EXPECT_TRUE(ws.DBUSEAREA(true, table + ".DBF", table, true, true));
    area = &ws.area(table);
    if (recno != 0) {
      area->DBGOTO(recno);
    } else {
      area->DBSETORDER(0);
      area->DBGOTOP();
    }
  }
  store::WorkArea* operator->() { return area; }
};

}  // namespace canalix::testing
