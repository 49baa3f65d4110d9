// A data directory made by CREAFI with FRECU2 open shared, as the program
// keeps it, a reader of the record as it stands on disk and a copy of the
// program holding the record locked.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/record_holder.h"
#include "common/table_reader.h"
#include "store/creafi.h"
#include "store/store_fixture.h"
#include "store/table_engine.h"

namespace canalix::config::testing {

class ConfigDir : public store::testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    ws = std::make_unique<store::Workspace>(dir);
    store::CREAFI(*ws);
    ASSERT_TRUE(ws->DBUSEAREA(true, "FRECU2.DBF", "FRECU2", true));
  }
  void TearDown() override {
    ws.reset();
    ScratchDir::TearDown();
  }

  // A field of the record as another copy of the program reads it now.
  store::Value onDisk(const std::string& field) const {
    canalix::testing::TableReader reader(dir, "FRECU2");
    return reader->get(field);
  }
  std::string textOnDisk(const std::string& field) const { return std::get<std::string>(onDisk(field)); }
  double numberOnDisk(const std::string& field) const { return std::get<double>(onDisk(field)); }
  bool logicalOnDisk(const std::string& field) const { return std::get<bool>(onDisk(field)); }

  // Another copy of the program holding the record locked until told to let go.
  std::unique_ptr<canalix::testing::Child> recordHolder() const {
    return canalix::testing::recordHolder(dir, "FRECU2", 1);
  }

  std::unique_ptr<store::Workspace> ws;
};

}  // namespace canalix::config::testing
