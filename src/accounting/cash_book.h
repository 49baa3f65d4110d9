// The cash book (CAJA: one signed movement per entry) and the cash counts
// (ARQUEO: how many banknotes, coins and cheques of each kind on a day): the
// rules of their editors, the cash book listing (IMPRIMECAJA) and the printed
// cash count (IMPRIMEARQUEO).
//
// `Importe` of CAJA is N8.2: eight characters with the point and the sign, so
// it holds 99999.99 for money in and -9999.99 for money out. The editors'
// picture admits wider amounts; such an amount is refused before it reaches
// the table, never written cut or left to fail the write.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "output/page_canvas.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::accounting {

inline constexpr int kCashIn = 1;   // Tipo: entrada
inline constexpr int kCashOut = 2;  // Tipo: salida
inline constexpr double kCashInMax = 99999.99;
inline constexpr double kCashOutMax = 9999.99;
inline constexpr std::string_view kCashAmountTooWide =
    "El importe no cabe en el libro de caja: una entrada admite como máximo 99.999,99 € y una salida "
    "9.999,99 €.";
inline constexpr std::string_view kCashBookDocument = "Listado de Caja";
inline constexpr std::string_view kNoFirstDate = "Debe de indicar una fecha de inicio para el listado";
inline constexpr std::string_view kNoLastDate = "Debe de indicar una fecha de finalización para el listado";

// The amount stored for `typed` on a movement of type `tipo`: its absolute
// value for money in, minus it for money out, whatever sign was typed.
double signedCashAmount(double typed, int tipo);
// Whether that stored amount fits `Importe` (rounded to cents).
bool cashAmountFits(double typed, int tipo);

struct CashMovement {
  store::Date fecha;
  double importe = 0;  // as typed or stored; the sign is set on saving
  std::string concepto;  // Windows-1252, up to 40
  std::string cliente;
  int tipo = kCashIn;
};

// A new movement (today, 0, blanks, money in) or the one `caja` stands on.
CashMovement readCashMovement(const store::WorkArea& caja, bool isNew, store::Date today);
// CONTROLCAJA's save: refuses an amount too wide for the table (the message
// above, nothing written), else writes under the record-lock idiom. True when
// written.
bool saveCashMovement(ui::UiPort& ui, store::WorkArea& caja, bool isNew, const CashMovement& movement);

enum class CashKind { kAll = 1, kIn = 2, kOut = 3 };

struct CashListingOptions {
  store::Date first;
  store::Date last;
  CashKind kind = CashKind::kAll;
  bool dailySubtotals = false;
};

// The options' checks: the missing first or last date told to the user; true
// when the listing may run.
bool checkCashListing(ui::UiPort& ui, const CashListingOptions& options);
// IMPRIMECAJA's report over `caja`: the movements of the kind between the two
// dates (both included), ascending when first < last, else newest first. The
// area is left in order 1 on the record it stood on. False when nothing was
// drawn (the options refused, or the report not wanted cut).
bool IMPRIMECAJA(output::PageCanvas& job, ui::UiPort& ui, store::WorkArea& caja, const CashListingOptions& options);

// The denominations of a count, in the order of the printout's bands.
struct Denomination {
  std::string_view field;  // of ARQUEO
  double face;             // euros
  std::string_view label;  // as printed beside the count
  double widthCm;          // the size of its picture on the printout
  double heightCm;
};
extern const std::array<Denomination, 7> kBanknotes;
extern const std::array<Denomination, 8> kCoins;

struct CashCount {
  store::Date fecha;
  std::array<int, 7> notes{};  // as kBanknotes
  std::array<int, 8> coins{};  // as kCoins
  int cheques = 0;
  double chequeAmount = 0;

  double notesValue() const;  // banknotes at face value plus the cheques' amount
  double coinsValue() const;
  int notesCount() const;  // banknotes plus cheques
  int coinsCount() const;
};

CashCount readCashCount(const store::WorkArea& arqueo, bool isNew, store::Date today);
bool saveCashCount(ui::UiPort& ui, store::WorkArea& arqueo, bool isNew, const CashCount& count);

// "Arqueo de caja del día " + the date.
std::string cashCountTitle(store::Date fecha);
// IMPRIMEARQUEO: the count on one page of 2100 x 3100 tenths of a millimetre.
void IMPRIMEARQUEO(output::PageCanvas& job, const CashCount& count);

}  // namespace canalix::accounting
