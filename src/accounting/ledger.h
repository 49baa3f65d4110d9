// The ledger of expenses and income (GASTOS): one entry per row, filed under
// a ledger key made of the ledger year, three blanks and "1". The screens
// (gastos_browser, gastos_dialog, listagas_dialog) call these operations:
// the year's scope, the group and concept lists, the entry's values and
// their checks, saving an entry and learning its concept, the proposed
// print range, and the two printouts: the summary per group with the year's
// balance, drawn on the page canvas, and the detailed listing per group on
// the report engine.
//
// Plain C++ over the work areas. Table texts are Windows-1252 bytes; texts
// for the user are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::accounting {

inline constexpr std::string_view kLedgerHelpTopic = "07. Contabilidad";
inline constexpr std::string_view kNewEntryTitle = "Alta de nuevo Apunte";
inline constexpr std::string_view kEditEntryTitle = "Modificar Apunte";
inline constexpr std::string_view kAttentionTitle = "¡¡¡ Atención !!!";
inline constexpr std::string_view kNoGroup = "Debe señalar un Grupo de Gastos/Ingresos";
inline constexpr std::string_view kConceptQuestionTitle = "Seleccione una opción";
inline constexpr std::string_view kLedgerPrintTitle = "Imprimir Listado de Gastos/Ingresos";
inline constexpr std::string_view kSummaryDocument = "Resumen Gastos/Ingresos";
inline constexpr std::string_view kDetailDocument = "Listado de Gastos/Ingresos";
// Row colours in the Windows encoding: expenses light red, income light blue.
inline constexpr int kExpenseColour = 9608949;
inline constexpr int kIncomeColour = 16443277;

enum class EntryType { kExpense = 1, kIncome = 2 };

// The ledger key of `year`: four digits, three blanks and "1".
std::string ledgerKey(int year);

// FILTROANO: GASTOS on its order by key and date, scoped to the entries of
// `year`, on the first of them.
void FILTROANO(store::WorkArea& gastos, int year);

// CARGACODIGOS: one item per group in code order: a blank, the code, " - "
// and the trimmed name (table text).
std::vector<std::string> CARGACODIGOS(store::Workspace& ws);
// CARGACONCEPTOS: the concept texts in their order, trimmed, without empty ones.
std::vector<std::string> CARGACONCEPTOS(store::Workspace& ws);
// The group code of a group item: the three characters after its blank.
std::string groupCodeOfItem(std::string_view item);
// The item of `code` in `groups`; empty when the code has none.
std::string groupItemOfCode(const std::vector<std::string>& groups, std::string_view code);

// One entry's values as the entry dialog edits them (texts table text).
struct LedgerEntry {
  std::string ledgerKey;
  store::Date fecha;
  std::string codigo;
  std::string concepto;
  int tipo = 1;
  double precio = 0;
  double cantidad = 1;
  double importe = 0;
  double iva = 0;
  double total = 0;
  std::string observa[3];
};

// A new entry of `key` dated `today`.
LedgerEntry newEntry(const std::string& key, store::Date today);
// The entry `gastos` stands on.
LedgerEntry readEntry(const store::WorkArea& gastos);
// ACTUALIZA: amount = price x quantity, total = amount + VAT, unrounded.
void ACTUALIZA(LedgerEntry& entry);

// The numbers the entry dialog takes, by the field that stores them.
enum class EntryNumber { kPrecio, kCantidad, kIva };
// Whether `value` fits the field of `which` and the amount and total it
// leads to fit theirs; otherwise the warning to give (UTF-8). Stored numbers
// wider than their fields would not be written.
std::optional<std::string> amountRefusal(const LedgerEntry& entry, EntryNumber which, double value);

// COMPRUEBA: false, after the warning kNoGroup, when no group is chosen.
bool COMPRUEBA(ui::UiPort& ui, std::string_view groupItem);

// Saves `entry`: appended (new) or over the current record of GASTOS, under
// the record-lock idiom, with `Parcela` and `Proveedo` "001". True when written.
bool saveEntry(ui::UiPort& ui, store::Workspace& ws, const LedgerEntry& entry, bool isNew,
               const store::Sleeper& sleep = {});

// Concept learning after an accepted entry: a concept not in `concepts` is
// offered to the user; on yes it joins the list (sorted) and CONCEPTO, the
// new record written under the record-lock idiom (on a refused lock the tones
// and kAppendMessage, the list unchanged). True when the concept was added.
bool learnConcept(ui::UiPort& ui, store::Workspace& ws, std::vector<std::string>& concepts,
                  std::string_view text, const store::Sleeper& sleep = {});

// The print range proposed: the calendar quarter before the one of `today`.
struct DateRange {
  store::Date from;
  store::Date to;
};
DateRange proposedRange(store::Date today);

// The ledger print options of the configuration record.
struct LedgerPrintFlags {
  bool twoLines = false;   // `LDoble3`
  bool cellRules = false;  // `LFila3`
  bool preview = false;    // `PrevisuC3`
};
LedgerPrintFlags readLedgerPrintFlags(store::Workspace& ws);
bool saveLedgerPrintFlags(ui::UiPort& ui, store::Workspace& ws, const LedgerPrintFlags& flags,
                          const store::Sleeper& sleep = {});

// What REPORTEGAST prints.
struct LedgerReport {
  int kind = 1;    // 1 summary, 2 detail
  int period = 1;  // 1 the whole ledger year, 2 a date range
  int type = 1;    // detail only: 1 expenses, 2 income
  DateRange range;
  bool allYears = false;  // a range over every year's entries
  bool twoLines = false;
  bool cellRules = false;
  std::string ledgerKey;
  std::string communityName;  // UTF-8, trimmed
};

// The summary printout on `job`: false, after a low tone and the warning,
// when no entry is there to read (nothing drawn).
bool summaryPrintout(ui::UiPort& ui, store::Workspace& ws, output::PageCanvas& job, const LedgerReport& report);
// The detailed printout on `job` (the report engine): false, after a low tone
// and the warning, when no entry is there to read; `direct` says it goes
// straight to the printer (the header then carries today's date).
bool detailPrintout(ui::UiPort& ui, store::Workspace& ws, output::PageCanvas& job, const LedgerReport& report,
                    bool direct);

}  // namespace canalix::accounting
