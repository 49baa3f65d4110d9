// What the user is told when another copy of the program holds the record
// being written.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ui/record_lock_idiom.h"
#include "ui/scripted_port.h"

namespace canalix::testing {

// Expects the record-lock idiom's refusal on `port`: a 400 Hz and a 200 Hz
// tone, then one information box with kLockMessage. Call it under
// ASSERT_NO_FATAL_FAILURE where the test must stop when there is no box.
inline void expectToldRecordHeld(const ui::ScriptedPort& port) {
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u) << port.dump();
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text, ui::kLockMessage);
}

}  // namespace canalix::testing
