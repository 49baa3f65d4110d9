// IMPRIMESOCUADRO: the annual summary of a parcel, one A4 landscape page
// with every receipt of the parcel in one year, each value in its own box,
// and the year's totals with what is still to be paid.
#pragma once

#include <string>
#include <string_view>

#include "output/page_canvas.h"
#include "store/table_engine.h"

namespace canalix::members {

inline constexpr std::string_view kSummaryDocument = "Resumen Anual ";

// The payment column of a receipt: its payment date (dd-mm-yy), "Pte. Rec."
// when paid with the surcharge still owed, "Pte. Pago" when unpaid.
std::string paymentState(const store::WorkArea& recibos);

// Draws the summary of the receipts of parcel `numparcela` in year `ano`
// (table text, as the receipt holds them) on `job`. The receipts are read
// through a work area of their own, so the screen's RECIBOS keeps its order,
// scope and record. Nothing is drawn when the parcel has no receipt that year.
void IMPRIMESOCUADRO(output::PageCanvas& job, store::Workspace& ws, const std::string& ano,
                     const std::string& numparcela);

}  // namespace canalix::members
