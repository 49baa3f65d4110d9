// The rules of the members browser (BROWSOCIOS) that need no window: the
// member selection (SELECLI, SELECLIT), the order tabs (ORDEN) with their
// search labels, the incremental search (LOCATOR), the record counter
// (PONNUMERO), the title of the selection viewer (VERSELEFI), the linking of
// the parcels and receipts lists to the current member and parcel, the
// information line with the three amounts of a parcel's receipts, the
// button states and the show-inactive choice kept in the configuration.
//
// Texts are table text (Windows-1252) unless they say UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::members {

inline constexpr std::string_view kBrowserHelpTopic = "04. Socios";

// --- Member selection ---------------------------------------------------------

// The members chosen for listings, in the order they were chosen: each entry
// is NumSocio, "-" and Nombre, with the member's record number beside it.
class MemberSelection {
 public:
  // The entries are made of `numberField`, "-" and `nameField`; the parcels
  // browser keeps its parcels in one made with "Numparcela" and "Parcela".
  explicit MemberSelection(std::string numberField = "NumSocio", std::string nameField = "Nombre")
      : numberField_(std::move(numberField)), nameField_(std::move(nameField)) {}
  // SELECLI: adds the member `socios` stands on at the end, or removes it
  // when it is already chosen. Nothing at end of file.
  void toggle(const store::WorkArea& socios);
  // SELECLIT: clears a selection that is not empty; otherwise adds every
  // visible member from the top of the active order to its end. The area
  // comes back to the record it stood on.
  void toggleAll(store::WorkArea& socios);
  void clear();

  bool contains(uint32_t recno) const;
  bool empty() const { return records_.empty(); }
  size_t size() const { return records_.size(); }
  const std::vector<std::string>& entries() const { return entries_; }
  const std::vector<uint32_t>& records() const { return records_; }

 private:
  void add(const store::WorkArea& socios);
  std::vector<std::string> entries_;
  std::vector<uint32_t> records_;
  std::string numberField_, nameField_;
};

// VERSELEFI's title (UTF-8): the count and " Socios seleccionados", or
// " Socio seleccionado" for one; "PARCELAS" and "RECIBOS" name theirs.
std::string selectionTitle(size_t count, std::string_view tableName);

// --- Orders and search ---------------------------------------------------------

// One order tab (UTF-8 texts); an empty label leaves the label as it was.
struct OrderTab {
  std::string_view tab;
  std::string_view tag;
  std::string_view label;
};

// The tabs of "SOCIOS", in the order they are shown; the first is the
// browser's opening order.
std::span<const OrderTab> memberOrderTabs();

// ORDEN: puts `area` on the order of tab `tab` and on its first record.
// Returns the tab's search label (empty: keep the current one).
std::string_view ORDEN(store::WorkArea& area, std::span<const OrderTab> tabs, size_t tab);

// LOCATOR: seeks `typed` in capitals in the active order. The area goes to
// the first record whose key begins with it; when none does (or `typed` is
// empty) it stays where it stood and false is returned. Member numbers are
// right-aligned in their key, so in that order the digits typed are
// right-aligned to the key's width before the seek.
bool LOCATOR(store::WorkArea& area, std::string_view typed);

// PONNUMERO: the visible records of `area` (keys in the active order within
// scopes and filter) as five digits with leading zeros. The area keeps its place.
std::string PONNUMERO(store::WorkArea& area);
// The counter's text for `count` records: five digits, leading zeros.
std::string counterText(uint32_t count);

// --- Inactive members ---------------------------------------------------------

// Shows every member (`show`) or only the members whose Inactivo is false.
void applyInactiveFilter(store::WorkArea& socios, bool show);
// Stores the choice in Inactivo of FRECU2 under the record-lock idiom (on a
// refused lock the tones and the message; the caller's filter stays). True
// when written.
bool storeShowInactive(ui::UiPort& ui, store::Workspace& ws, bool show, const store::Sleeper& sleep = {});

// --- Linked lists ---------------------------------------------------------------

// Puts PARCELAS on its order NUMSOCIO scoped to the member `socios` stands
// on (an empty scope at end of file), on its first parcel.
void linkParcels(store::WorkArea& socios, store::WorkArea& parcelas);
// Puts RECIBOS on its order NUMPARCELA (newest year first) scoped to the
// parcel `parcelas` stands on, on its first receipt.
void linkReceipts(store::WorkArea& parcelas, store::WorkArea& recibos);

// The three amounts of a parcel's receipts.
struct ReceiptAmounts {
  double issued = 0;  // the sum of ITotalyR
  double paid = 0;    // ITotalyR of the receipts with FPago, less IRecargo where LRecargo
  double pending() const { return issued - paid; }
};
// Adds one receipt to `amounts`.
void addReceipt(ReceiptAmounts& amounts, double totalyR, double recargo, bool hasPayDate, bool surchargeOwed);
// The amounts of the receipts `recibos` shows (its scope); it keeps its place.
ReceiptAmounts receiptAmounts(store::WorkArea& recibos);

// The surface and number of the parcels `parcelas` shows; it keeps its place.
struct ParcelTotals {
  double surface = 0;
  int count = 0;
};
ParcelTotals parcelTotals(store::WorkArea& parcelas);

// --- Information line -------------------------------------------------------------

// The texts of the information line (table text); blanks where a value is
// zero or there is no record.
struct InformationLine {
  std::string member;                 // trimmed number, " - ", trimmed name
  std::string surface;                // 7 characters, 2 decimals; blank when zero
  std::string parcels;                // 2 characters; blank when zero
  std::string parcel;                 // trimmed number, " - ", trimmed name
  bool notActive = false;             // "NO ACTIVA": the parcel's NoRecibo
  std::string issued, paid, pending;  // 8 characters, 2 decimals; empty when zero (caption hidden)
};
InformationLine memberLine(store::WorkArea& socios, store::WorkArea& parcelas);
// The parcel's part of the line: parcel, "NO ACTIVA" and the amounts.
void parcelLine(InformationLine& line, store::WorkArea& parcelas, store::WorkArea& recibos);
// An amount as the line shows it: 8 characters, 2 decimals; empty when zero.
std::string amountText(double amount);

// --- Button states --------------------------------------------------------------------

struct ButtonStates {
  bool memberEdit = true, memberDelete = true, memberNotes = true, memberPrint = true;
  bool selectAll = true, selectCurrent = true, viewSelection = false;
  bool parcelNew = true, parcelEdit = true, parcelDelete = true;
  bool receiptNew = true, receiptEdit = true, receiptDelete = true, receiptPrint = true;
  bool operator==(const ButtonStates&) const = default;
};
// The states after a change, for a visible member, a parcel of that member, a
// receipt of that parcel, the configuration's AltaReci and a selection.
ButtonStates buttonStates(bool hasMember, bool hasParcel, bool hasReceipt, bool altaReci, bool selection);

// --- Deletion ---------------------------------------------------------------------

// The descriptions (UTF-8) BORRAREGISTRO shows for the current record.
std::string memberDescription(const store::WorkArea& socios);
std::string parcelDescription(const store::WorkArea& parcelas);
std::string receiptDescription(const store::WorkArea& recibos);

}  // namespace canalix::members
