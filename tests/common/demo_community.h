// The demonstration community written by `canalix-cli demo` into a fresh
// folder, open shared, for pictures of the screens over realistic data.
// Test programs using it are given CANALIX_CLI by tests/CMakeLists.txt.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "store/table_engine.h"
#include "store/table_orders.h"

namespace canalix::testing {

class DemoCommunity {
 public:
  // Writes the community and opens its tables; ready() says whether it worked.
  DemoCommunity() {
    char tmpl[] = "/tmp/canalix-demo-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir_ = tmpl;
    if (std::system((std::string(CANALIX_CLI) + " demo " + dir_.string() + " >/dev/null").c_str()) != 0)
      return;
    ws_ = std::make_unique<store::Workspace>(dir_);
    store::ABREFI(*ws_);
  }
  ~DemoCommunity() {
    ws_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  DemoCommunity(const DemoCommunity&) = delete;
  DemoCommunity& operator=(const DemoCommunity&) = delete;

  bool ready() const { return ws_ != nullptr; }
  store::Workspace& workspace() { return *ws_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<store::Workspace> ws_;
};

}  // namespace canalix::testing
