// The two one-page landscape summaries of a year's receipts: "RESUMEN  ANUAL"
// (IMPRIMECUADRO1: for each receipt number the consumption and the quotas,
// surcharges and totals billed, paid and owed) and its breakdown by concept
// (IMPRIMECUADRO2). The figures are worked out first (summariseYear), then
// drawn, so that a test checks them against the receipts without a page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "store/table_engine.h"

namespace canalix::collection {

inline constexpr std::string_view kSummaryDocument = "Resumen Anual ";

// The values of one receipt number, or of the whole year.
struct SummaryValues {
  double normalConsumption = 0;  // Consumo - (LSobre1 + LSobre2)
  double excessConsumption = 0;  // LSobre1 + LSobre2
  double totalConsumption = 0;
  int receipts = 0;
  double quotasBilled = 0, quotasPaid = 0, quotasOwed = 0;
  int surchargedReceipts = 0;
  double surchargesBilled = 0, surchargesPaid = 0, surchargesOwed = 0;
  double totalBilled = 0, totalPaid = 0, totalOwed = 0;
  double maintenance = 0, consumption = 0, excess1 = 0, excess2 = 0;
  double additional1 = 0, additional2 = 0, additional3 = 0;

  void add(const SummaryValues& other);
};

struct SummaryGroup {
  std::string numRecibo;  // two characters
  store::Date issued;     // FEmision of the group's first receipt
  SummaryValues values;
};

struct YearSummary {
  int year = 0;
  std::vector<SummaryGroup> groups;  // in receipt-number order
  SummaryValues totals;
};

// The values one receipt adds (the current record of `recibos`).
SummaryValues receiptValues(const store::WorkArea& recibos);
// Every receipt of `year` in `recibos`, grouped by receipt number, read in
// order ANO2. The area is left in its previous order on its record, with its
// scopes cleared: a caller that had set them sets them again.
YearSummary summariseYear(store::WorkArea& recibos, int year);
// The community's name from the configuration record, trimmed (UTF-8).
std::string communityName(store::Workspace& ws);

// Each summary on one new page of `job` (landscape A4). A year with more
// receipt numbers than the frame holds goes on over further pages, each with
// the header; the totals close the last.
void IMPRIMECUADRO1(output::PageCanvas& job, const YearSummary& summary, const std::string& community,
                    store::Date today);
void IMPRIMECUADRO2(output::PageCanvas& job, const YearSummary& summary, const std::string& community,
                    store::Date today);

}  // namespace canalix::collection
