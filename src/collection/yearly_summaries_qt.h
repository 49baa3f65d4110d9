// The yearly receipt summaries as the receipts' print dialog launches them:
// the year's figures read, then one summary printed, previewed first when
// the configuration's PreviCu asks it.
#pragma once

#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::collection {

// IMPRIMECUADRO1 (`breakdown` false) or IMPRIMECUADRO2 over the receipts of
// `year` in `recibos`; the table is left in its order on its record, its
// scopes cleared for the caller to set again. `sink` takes the preview's
// pages instead of the preview window (tests).
void printYearlySummary(ui::UiPort& ui, store::Workspace& ws, store::WorkArea& recibos, int year, bool breakdown,
                        bool preview, const output::TPrinter::PreviewSink& sink = {});

}  // namespace canalix::collection
