// A data directory prepared as start-up prepares it: every table created,
// indexed and open shared in the fixture's workspace, with a way to change
// the configuration record as the configuration dialog would.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "store/creafi.h"
#include "store/store_fixture.h"
#include "store/table_engine.h"
#include "store/table_orders.h"

namespace canalix::testing {

class DataDirTest : public store::testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    ws = std::make_unique<store::Workspace>(dir);
    store::CREAFI(*ws);
    store::INDEXAFI(*ws);
    store::ABREFI(*ws);
  }
  void TearDown() override {
    ws.reset();
    ScratchDir::TearDown();
  }

  // Sets fields of the configuration record, locked while `assign` runs.
  void setConfig(const std::function<void(store::WorkArea&)>& assign) {
    store::WorkArea& f = ws->area("FRECU2");
    f.DBGOTO(1);
    ASSERT_TRUE(f.RLOCK());
    assign(f);
    f.DBRUNLOCK();
    f.DBCOMMIT();
  }

  std::unique_ptr<store::Workspace> ws;
};

}  // namespace canalix::testing
