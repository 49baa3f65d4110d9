// A demonstration community: a believable Spanish irrigation community made
// through the same operations the screens use (saveSettings, saveMember,
// saveParcel, PONVOTOSATODOS), so that everything it writes passes the
// program's own rules: members who are persons (NIF, both sexes) and a few
// companies (CIF), valid documents and bank accounts, mixed payment methods,
// one to four parcels each with unique five-digit numbers, surfaces and two
// readings, and the configuration record with the community and its tariff.
//
// Deterministic: the same options always give the same tables.
#pragma once

#include <cstdint>
#include <string>

#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::members {

struct DemoOptions {
  int members = 300;
  uint32_t seed = 2014;
};

struct DemoSummary {
  int members = 0;
  int companies = 0;
  int parcels = 0;
};

// The nine-character CIF of a company: `letter`, the seven digits `digits`
// and the control character (a digit for A, B, E, H and J... as the tax
// agency writes them, a letter for N, P, Q, R, S and W).
std::string cifWithControl(char letter, uint32_t digits);

// Fills the data directory of `ws` with the demonstration community.
// Requires: every table created, indexed and open shared (as start-up leaves
// them), SOCIOS and PARCELAS empty. Returns what was written; throws
// std::runtime_error when an operation refuses (with the message it gave).
DemoSummary fillDemoCommunity(ui::UiPort& ui, store::Workspace& ws, const DemoOptions& options = {});

}  // namespace canalix::members
