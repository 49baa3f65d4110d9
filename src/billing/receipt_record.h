// The receipt record of RECIBOS as the receipt editor (RECIBO) works on it:
// the values of a new receipt from the parcel, its holder and the
// configuration; which field may be changed when; the unit labels and the
// breakdown lines of the calculation; the number, year and account checks;
// the full save and the payment-only save under the record-lock idiom; the
// cash-book entry offered for a cash payment; and the bulk change of the
// payment data of selected receipts (RECIBOVARIOS).
//
// Plain C++ over the work areas. Texts of the record are Windows-1252 bytes,
// padded to their field widths; messages are UTF-8, as the UI port takes them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "billing/receipt_calculation.h"
#include "members/identifiers.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/selected_records.h"
#include "ui/ui_port.h"

namespace canalix::billing {

inline constexpr std::string_view kNewReceiptTitle = "Alta de nuevo recibo";
inline constexpr std::string_view kEditReceiptTitle = "Modificar recibo";
inline constexpr std::string_view kReceiptHelpTopic = "06. Recibos";
inline constexpr std::string_view kNumberShort = "Por favor, introduzca el número de recibo con 2 dígitos";
inline constexpr std::string_view kNumberTaken = "Ese número de recibo ya existe en ese año.";
inline constexpr std::string_view kYearShort = "El año debe tener cuatro dígitos";
inline constexpr std::string_view kYearEarly = "El año debe ser mayor de 2004";
inline constexpr std::string_view kCashBookTitle = "Libro de Caja";
inline constexpr std::string_view kCashBookLockMessage =
    "No es posible anotar el pago en el libro de Caja ;inténtelo más tarde, por favor.";
using ui::kBulkLockMessage;
using ui::kBulkTitle;

// Every field of one RECIBOS record, by name (any case). Texts are padded to
// their widths; a new set holds every field blank.
class ReceiptValues {
 public:
  ReceiptValues();
  // Throws std::out_of_range for a name RECIBOS does not have.
  const store::Value& get(std::string_view name) const;
  std::string text(std::string_view name) const;
  double number(std::string_view name) const;
  store::Date date(std::string_view name) const;
  bool logical(std::string_view name) const;
  // A text is padded or cut to the field's width.
  void set(std::string_view name, store::Value value);

 private:
  std::vector<store::Value> values_;  // every RECIBOS field, in the catalogue's order
};

// The record `recibos` stands on.
ReceiptValues readReceipt(const store::WorkArea& recibos);

// A new receipt for the parcel `parcelas` stands on and its holder `socios`
// stands on: the holder's data (the account is the parcel's own when it has
// one, the member's otherwise), the parcel's, readings empty, number and
// concept blank, the year `year`, every date empty, the tariff and the
// community's banks from the configuration record `frecu2` (a `Derechos` of
// 0 means unlimited and is taken as 9999, as bulk generation takes it), the
// third charge's quantity and price 0, every amount 0.
ReceiptValues newReceipt(const store::WorkArea& socios, const store::WorkArea& parcelas,
                         const store::WorkArea& frecu2, int year);

// The configuration's surcharge schedule.
SurchargeSchedule readSchedule(const store::WorkArea& frecu2);

// The schedule a stored receipt was issued with, as the calculation takes
// it: its own `SinRConR` and the tier percentages it announces (`PorRe1` for
// one tier; `PorRe1` and `PorRe2` for two). A receipt keeps it whatever the
// configuration says later.
SurchargeSchedule issuedSchedule(const ReceiptValues& r);

// What a recalculation does to additional charges without a price: a first
// or second charge of price 0 loses its text (and its price is 0); a third
// charge of quantity and price 0 loses its text, quantity, price and amount.
void clearUnpricedCharges(ReceiptValues& r);

// The calculation's input from the values (consumption: last minus previous index).
CalculationInput calculationInput(const ReceiptValues& r, const SurchargeSchedule& schedule);
// The amounts as the receipt stores them (the quantity within rights: the
// smaller of consumption and allowance), for showing a receipt as issued.
ReceiptAmounts storedAmounts(const ReceiptValues& r);
// Consumption, allowance and every amount of `amounts` put into `r`, the
// announced tiers only when the schedule has them.
void applyAmounts(ReceiptValues& r, const ReceiptAmounts& amounts);

// How the editor was opened, and the state of its payment data now.
struct EditorState {
  bool isNew = false;
  bool modifiable = false;  // new, or the configuration's `ModiReci`
  bool unpaid = true;       // no payment date on screen
  bool paidOnOpen = false;  // the receipt had a payment date when the editor opened
  int pago = 1;
  double recargo = 0;
  bool surchargeUnpaid = false;  // the `LRecargo` box on screen
};
// The payment state of a receipt: unpaid while it has no payment date; paid
// with the surcharge still owed while it has one and `LRecargo`; paid otherwise.
enum class PaymentState { kUnpaid, kSurchargeOwed, kPaid };
PaymentState paymentState(store::Date fPago, bool lRecargo);
// Pending: unpaid, or paid with the surcharge still owed.
bool isPending(store::Date fPago, bool lRecargo);

// The editor shows the model A fields for `CoAB` 1 and the model B fields otherwise.
bool showsModelA(const ReceiptValues& r);

// Modifiable: a new receipt always; an existing one when `ModiReci` is on.
bool isModifiable(bool isNew, bool modiReci);
// Whether the editor lets the field `name` be changed in `state`.
bool fieldEditable(std::string_view name, const EditorState& state);
// The fields whose change reruns the calculation.
bool recalculates(std::string_view name);

// The labels that name the metered unit (UTF-8).
struct UnitLabels {
  std::string unit;         // "m3", "kWh", "h."
  std::string price;        // "Precio m3 consumido"
  std::string excessPrice;  // "Precio m3 sobrepasado"
  std::string excess;       // "m3 sobrepasado" (each band of model B)
};
// For `ContadorSi`: 2 kWh, 3 hours, anything else cubic metres.
UnitLabels unitLabels(int contadorSi);
// The deadline's label: "voluntario" while a surcharge is set, "sin recargo" otherwise.
std::string deadlineLabel(double recargo);

// One line of the breakdown (UTF-8).
struct BreakdownLine {
  std::string text, quantity, price, amount;
  bool operator==(const BreakdownLine&) const = default;
};
// The breakdown of `r` with its amounts `a`: maintenance, consumption within
// rights, the excess bands whose amount is above 0, the additional charges
// whose price (for the third, quantity or price) is not 0. `recalculated`
// gives the maintenance text of a recalculation instead of the opening one.
std::vector<BreakdownLine> breakdown(const ReceiptValues& r, const ReceiptAmounts& a, bool recalculated);

// The checks of a new receipt's number and year.
members::Verdict checkReceiptNumber(store::Workspace& ws, std::string_view number, std::string_view year);
members::Verdict checkReceiptYear(std::string_view year);

// Saves `r` into RECIBOS of `ws` as the editor's Aceptar does: the checks
// of checkReceipt, then writeReceipt. True when written.
bool saveReceipt(ui::UiPort& ui, store::Workspace& ws, ReceiptValues& r, const EditorState& state,
                 const SurchargeSchedule& schedule, const store::Sleeper& sleep = {});

// The editor's checks before a save, each refusal shown: a new receipt's
// number and year, and the account (VALIDACUENTA) unless the receipt was
// paid on opening.
bool checkReceipt(ui::UiPort& ui, store::Workspace& ws, const ReceiptValues& r, const EditorState& state);

// Writes `r` into RECIBOS of `ws`. First the values are made ready and
// refused (with a message naming the field, nothing appended or locked) when
// a computed value does not fit. `schedule` is the configuration's, taken by
// a new receipt; an existing one keeps its issuedSchedule. Additional
// charges without a price are cleared as a recalculation clears them. A new receipt is appended; an existing one
// is written over the record RECIBOS stands on. Modifiable: every edited
// field with the amounts recomputed (the full name derived, a company's
// kept); otherwise the payment data only, with the surcharge from the stored
// total. The surcharge-unpaid flag is cleared by a surcharge payment date and
// by an empty payment date. `r` receives what was written. True when
// written; RECIBOS then stands on the record. The SEPA data, the period
// totals and the listing mark are never written.
bool writeReceipt(ui::UiPort& ui, store::Workspace& ws, ReceiptValues& r, const EditorState& state,
                  const SurchargeSchedule& schedule, const store::Sleeper& sleep = {});

// Whether saving `r` is to offer the cash-book entry: no payment date on
// opening, one now, payment in cash.
bool cashBookOffered(const ReceiptValues& r, const EditorState& state);
// The question of the offer.
std::string cashBookQuestion(const ReceiptValues& r);
// The CAJA row of a cash payment: date, amount, concept, income, client.
// False (after the tones and kCashBookLockMessage) when it cannot be appended.
bool appendCashBookEntry(ui::UiPort& ui, store::Workspace& ws, const ReceiptValues& r,
                         const store::Sleeper& sleep = {});
// The offer after a save: asked when cashBookOffered, the row appended on
// "Sí". True when a row was appended.
bool offerCashBook(ui::UiPort& ui, store::Workspace& ws, const ReceiptValues& r, const EditorState& state,
                   const store::Sleeper& sleep = {});

// RECIBOVARIOS: the changes of the bulk change; each applies only when set.
struct BulkPayment {
  std::optional<store::Date> fPago = std::nullopt;  // an empty date makes the receipts unpaid
  std::optional<double> recargo = std::nullopt;     // with IRecargo and ITotalyR from the stored total
  std::optional<store::Date> fLimite = std::nullopt;
};
// The heading: "Recibos del año " + year when `number` is empty (the browser
// shows all of the year), otherwise "Recibo " + number + "/" + year.
std::string bulkHeading(std::string_view year, std::string_view number);
// The count line: the count followed by " recibos seleccionados".
std::string bulkCount(size_t count);
std::string bulkQuestion();
// Applies `changes` to the records `records` of `recibos`, in that order,
// after asking (default No) when there is more than one. A record that
// cannot be locked is skipped after the tones and kBulkLockMessage; one whose
// total to pay would not fit is skipped with a message naming it. The area is
// committed and put back on its record. The receipts written, or nullopt
// when the user said no.
std::optional<int> updateSelectedReceipts(ui::UiPort& ui, store::WorkArea& recibos,
                                          const std::vector<uint32_t>& records, const BulkPayment& changes,
                                          const store::Sleeper& sleep = {});

// The text of a period for `Meses` and number, then the year (table text):
// "Enero/2013",
// "Primer semestre/2013", "Año 2013"; just the year for other combinations.
std::string periodConcept(int meses, int number, int year);

}  // namespace canalix::billing
