// Bulk generation of a billing period's receipts (GENERAREC): the reading
// completeness check (FECHAIGUAL), the proposed period number, the checks of
// the generation dialog (VALIDANUMRECIBO, VALIDAANO, VALIDAFRECARGO), the
// annual distribution of the third charge, the generation itself with the
// closing of every parcel's reading period, the period totals and the
// ledger posting in GASTOS.
//
// A generation survives being killed at any point. Before its first receipt
// it writes the journal GENERAREC.PEN in the data directory (the period,
// then one line for each parcel closed without a receipt, with the readings
// it had); receipts are written in batches of parcels, each batch's receipts
// (and journal lines) flushed to the disk before any of its parcels' periods
// is closed, and the receipt carries the readings the parcel had. Run again for the
// same period while the journal exists, the generation skips every parcel
// that has its receipt (closing its period when the readings still equal
// the receipt's) and bills the rest; the journal goes when a run ends.
//
// Plain C++ over the work areas; every box through the UI port.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/backups.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::billing {

inline constexpr std::string_view kGenerationTitle = "Generar recibos";
inline constexpr std::string_view kAttentionTitle = "¡¡¡ Atención !!!";
inline constexpr std::string_view kGenerationJournal = "GENERAREC.PEN";
inline constexpr std::string_view kNoDistributionYear = " En el concepto de reparto anual no ha señalado el año";

// FECHAIGUAL over the parcels PARCELAS shows (its filter in force): the
// warnings and refusals of differing dates, zero indexes and consumptions
// above 9999. True when the generation may go on. PARCELAS keeps its record.
bool FECHAIGUAL(ui::UiPort& ui, store::Workspace& ws);

// The notice shown before the dialog when `ACero` is on; empty when it is off.
std::string zeroReadingsNotice(store::Workspace& ws);

// The number of periods a year has for `meses` months; 0 for other values.
int periodsPerYear(int meses);
// The proposed period number: one more than the newest receipt's of the
// highest-numbered parcel, wrapping past the year's periods; two digits.
std::string proposedPeriodNumber(store::Workspace& ws);
// The proposal for a given last number (the rule above, for tests and callers).
std::string nextPeriodNumber(std::string_view lastNumber, int meses);

// VALIDANUMRECIBO: refuses (with its message) a number of fewer than two
// characters or a period already issued; otherwise `concepto` receives the
// period text, the year and 15 blanks. A period whose generation was
// interrupted (the journal names it) is accepted, to be completed.
bool VALIDANUMRECIBO(ui::UiPort& ui, store::Workspace& ws, std::string_view number, std::string_view year,
                     int meses, std::string& concepto);
// VALIDAANO: four digits, above 2004, and in mode 2 a period not yet issued.
bool VALIDAANO(ui::UiPort& ui, store::Workspace& ws, std::string_view year, std::string_view number, int mode);

// VALIDAFRECARGO: the surcharge dates proposed on leaving the deadline
// (`SinRConR` 2: tier-1 start; 3: tier-1 start of the two-tier schedule).
struct SurchargeDates {
  store::Date feRe1, feRe2, feRe3;  // tier-1 start, tier-1 end, tier-2 start
};
void VALIDAFRECARGO(store::Date deadline, int sinRConR, SurchargeDates& dates);
// Leaving the tier-1 end date sets the tier-2 start to the next day.
void tierOneEndLeft(SurchargeDates& dates);

// The annual distribution of the third charge.
struct Distribution {
  bool on = false;
  double total = 0;  // T: consumption of the base year's receipts
  double price = 0;  // P = Adicio3ToI / T, unrounded
  std::string year;  // Adicio3Ano
};
double CALCULACONSUMOANOCOMUNIDAD(store::Workspace& ws, std::string_view year);
double CALCULACONSUMOANOPARCELA(store::Workspace& ws, std::string_view year, std::string_view numparcela);

// The values of the generation dialog.
struct GenerationChoice {
  std::string number;  // "01".."12"
  int year = 0;
  store::Date fEmision, fCargo, fLimite;
  std::string concepto;  // table text
  SurchargeDates surcharge;
  double generalMeter = 0;     // the general meter reading
  double electricityBill = 0;  // the electricity bill
};

struct GenerationResult {
  bool refused = false;    // nothing written
  bool cancelled = false;  // stopped by the user between parcels
  int generated = 0;       // receipts written by this run (zero totals not counted)
  int resumed = 0;         // parcels found billed by an interrupted run
  std::vector<std::string> notBilled;  // "parcel - member name" (UTF-8)
  std::vector<std::string> notClosed;  // billed, but their reading period still open
  std::vector<std::string> notPosted;  // ledger entries not posted
  bool totalsTooWide = false;
  int ledgerEntries = 0;
};

// GENERAREC after the dialog's Aceptar: the checks, the warning, the
// automatic backup "AR" + number, the receipts, the period totals, the
// count, the ledger question and posting. `parcelNumber` scopes RECIBOS at
// the end (blank: left unscoped). Every area is put back on its record.
GenerationResult GENERAREC(ui::UiPort& ui, store::Workspace& ws, const GenerationChoice& choice,
                           std::string_view parcelNumber, const config::AutoQuestion& question,
                           const store::Sleeper& sleep = {});

// The period sums of every receipt of year and number, by ledger component.
struct PeriodSums {
  double component[7] = {0, 0, 0, 0, 0, 0, 0};  // maintenance, normal, excess 1, excess 2, additional 1..3
  double consumo = 0;
  double total = 0;
  int receipts = 0;
};
PeriodSums periodSums(store::Workspace& ws, std::string_view year, std::string_view number);
// Posts the period's income in GASTOS, one entry per component above 0.
// Returns the entries not posted (UTF-8), empty when all were.
std::vector<std::string> postPeriodToLedger(ui::UiPort& ui, store::Workspace& ws, const GenerationChoice& choice,
                                            const PeriodSums& sums, int* posted = nullptr,
                                            const store::Sleeper& sleep = {});

}  // namespace canalix::billing
