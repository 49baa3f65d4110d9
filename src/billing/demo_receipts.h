// The receipts of the demo community: two past billing periods for every
// active parcel of a workspace whose members and parcels exist, made through
// the receipt operations of the editor (a new receipt's values, the full
// save, the payment save, the cash-book entry), so that the demo shows what
// the program itself writes: most receipts paid, some unpaid, some paid with
// the surcharge still owed, some paid in cash with their cash-book rows.
#pragma once

#include <filesystem>

#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::billing {

struct DemoReceipts {
  int receipts = 0;  // written
  int paid = 0;      // with a payment date (surcharge owed or not)
  int unpaid = 0;
  int surchargeOwed = 0;  // paid with `LRecargo`
  int cash = 0;           // paid in cash
  int cashBookRows = 0;   // CAJA rows appended
};

// Makes periods 1 and 2 of `year` (their texts from the configured months)
// for every parcel of PARCELAS whose `NoRecibo` is false and whose holder is
// in SOCIOS. The readings of a parcel end at its previous reading (the last
// one billed) when it has one. Nothing is made when a receipt of either
// period exists already. Requires: SOCIOS, PARCELAS, RECIBOS, FRECU2 and CAJA
// open as start-up opens them; their areas are put back on their records.
DemoReceipts makeDemoReceipts(ui::UiPort& ui, store::Workspace& ws, int year);

}  // namespace canalix::billing

namespace canalix::billing {

// Writes `file`, a reading file of the fixed layout the import reads, with
// the next reading of every active parcel of PARCELAS that has a meter: a
// month after its last reading, its index a little above the last one, under
// the reading number after the configuration's `NLectura`. Returns the lines
// written. Throws std::runtime_error when the file cannot be written.
int writeDemoReadings(store::Workspace& ws, const std::filesystem::path& file);

}  // namespace canalix::billing
