// A data directory prepared as start-up prepares it (every table created,
// indexed and open shared), with helpers that append the records the
// accounting and deletion tests need, each written and unlocked as a screen
// would leave it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "store/creafi.h"
#include "store/store_fixture.h"
#include "store/table_engine.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"

namespace canalix::accounting::testing {

class AccountingDir : public store::testing::ScratchDir {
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

  // Appends a record to `table` with the fields `assign` puts; its number.
  uint32_t add(const std::string& table, const std::function<void(store::WorkArea&)>& assign) {
    store::WorkArea& a = ws->area(table);
    EXPECT_TRUE(a.DBAPPEND());
    assign(a);
    a.DBRUNLOCK();
    a.DBCOMMIT();
    return a.RECNO();
  }
  uint32_t addGroup(const std::string& code, const std::string& name) {
    return add("CODIGOS", [&](store::WorkArea& a) {
      a.put("Codigo", code);
      a.put("NomCodigo", name);
    });
  }
  uint32_t addUser(const std::string& code, const std::string& name, const std::string& password) {
    return add("USUARIOS", [&](store::WorkArea& a) {
      a.put("Clave", code);
      a.put("Nombre", name);
      a.put("Passw", password);
    });
  }
  // Whether record `n` of `table` is marked deleted, read by a workspace of its own.
  bool deletedOnDisk(const std::string& table, uint32_t n) const {
    store::Workspace other(dir);
    EXPECT_TRUE(other.DBUSEAREA(true, table + ".DBF", table, true));
    other.area(table).DBGOTO(n);
    return other.area(table).DELETED();
  }

  std::unique_ptr<store::Workspace> ws;
  ui::ScriptedPort port;
};

}  // namespace canalix::accounting::testing
