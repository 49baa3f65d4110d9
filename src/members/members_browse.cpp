/*
 * Holds the members browser's logic apart from its widgets: a selection of members kept as two
 * parallel lists (texts and record numbers), the order tabs and the typed search, the filter of
 * inactive members and its stored setting, the narrowing of PARCELAS to the current member and of
 * RECIBOS to the current parcel, the totals of the information line, the button states and the
 * texts that name a record for deletion. linkParcels and linkReceipts set scopes, and memberLine
 * and parcelLine then add up whatever those scopes leave visible, so the links must be made before
 * the lines are built.
 */
#include "members/members_browse.h"

#include <algorithm>

#include "config/configuration.h"
#include "members/area_standing.h"
#include "output/cp1252.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {
namespace {

// Each tab gives the label shown, the index tag ORDEN selects and the search prompt; the payment
// tab has an empty prompt.
constexpr OrderTab kMemberTabs[] = {
    {"Apellidos o Razón Social ", "NOMBRE", "Buscar por Apellidos o Razón Social :"},
    {"Número", "NUMSOCIO", "Buscar por Número :"},
    {"N.I.F.", "NIF", "Buscar por NIF o CIF :"},
    {"Localidad + Domicilio", "LOCALIDAD", "Buscar por Localidad :"},
    {"Forma de pago", "PAGO", ""},
};

constexpr int kNumSocioWidth = 4;

// Puts `area` on order `tag`, scoped to the keys beginning with `key`, on its first record.
void scopeTo(store::WorkArea& area, std::string_view tag, const std::string& key) {
  // Both scope bounds take the same key, and DBGOTOP comes after them so that the first record is
  // taken within the new scope.
  area.DBSETORDER(area.orderNumber(std::string(tag)));
  area.ORDSCOPE(0, store::Value(key));
  area.ORDSCOPE(1, store::Value(key));
  area.DBGOTOP();
}

std::string numberAndName(const std::string& number, const std::string& name) {
  return output::ALLTRIM(number) + " - " + output::ALLTRIM(name);
}

}  // namespace

// --- Member selection -----------------------------------------------------------

void MemberSelection::add(const store::WorkArea& socios) {
  // Table text, fields as stored and joined by "-"; entries_ and records_ grow together, so one
  // index names the same member in both.
  entries_.push_back(socios.getText(numberField_) + "-" + socios.getText(nameField_));
  records_.push_back(socios.RECNO());
}

void MemberSelection::toggle(const store::WorkArea& socios) {
  if (socios.Eof()) return;
  const auto at = std::find(records_.begin(), records_.end(), socios.RECNO());
  if (at == records_.end()) return add(socios);
  // The entry's index is taken from the iterator before records_.erase invalidates it, so both
  // lists lose the same position.
  entries_.erase(entries_.begin() + (at - records_.begin()));
  records_.erase(at);
}

void MemberSelection::toggleAll(store::WorkArea& socios) {
  // With any member selected the key clears everything; otherwise it adds each record the area
  // shows in its current order, filter and scope, and no duplicate can arise because the lists
  // start empty.
  if (!empty()) return clear();
  Standing keep(socios);
  for (socios.DBGOTOP(); !socios.Eof(); socios.DBSKIP()) add(socios);
}

void MemberSelection::clear() {
  entries_.clear();
  records_.clear();
}

bool MemberSelection::contains(uint32_t recno) const {
  return std::find(records_.begin(), records_.end(), recno) != records_.end();
}

std::string selectionTitle(size_t count, std::string_view tableName) {
  // Only a count above 1 is plural, so 0 reads "0 Socios seleccionados"; any table other than
  // PARCELAS or RECIBOS gets the member nouns.
  const bool plural = count > 1;
  std::string_view noun = plural ? " Socios seleccionados" : " Socio seleccionado";
  if (tableName == "PARCELAS") noun = plural ? " Parcelas seleccionadas" : " Parcela seleccionada";
  if (tableName == "RECIBOS") noun = plural ? " Recibos seleccionados" : " Recibo seleccionado";
  return std::to_string(count) + std::string(noun);
}

// --- Orders and search -------------------------------------------------------------

std::span<const OrderTab> memberOrderTabs() { return kMemberTabs; }

std::string_view ORDEN(store::WorkArea& area, std::span<const OrderTab> tabs, size_t tab) {
  // A tab out of range gives an empty label and leaves the area's order and record unchanged.
  if (tab >= tabs.size()) return {};
  area.DBSETORDER(area.orderNumber(std::string(tabs[tab].tag)));
  area.DBGOTOP();
  return tabs[tab].label;
}

bool LOCATOR(store::WorkArea& area, std::string_view typed) {
  // No search in natural order (0) or for empty text.
  if (typed.empty() || area.INDEXORD() == 0) return false;
  std::string key = output::UPPER(typed);
  // Member numbers are stored right-aligned in four, so "12" is sought as "  12".
  if (area.INDEXORD() == area.orderNumber("NUMSOCIO") && key.size() < kNumSocioWidth)
    key = output::PADL(key, kNumSocioWidth);
  const uint32_t before = area.RECNO();
  const bool wasEof = area.Eof();
  if (area.DBSEEK(store::Value(key), false) && !area.Eof()) return true;
  // A failed search puts the area back: past the last record if it was at end of file, otherwise
  // on the record it stood on.
  area.DBGOTO(wasEof ? area.LASTREC() + 1 : before);
  return false;
}

// Five digits, zero-filled, keeping only the last five: 42 gives "00042", 123456 gives "23456".
std::string counterText(uint32_t count) { return output::PADL(std::to_string(count % 100000), 5, '0'); }

std::string PONNUMERO(store::WorkArea& area) { return counterText(area.visibleCount()); }

// --- Inactive members -----------------------------------------------------------

void applyInactiveFilter(store::WorkArea& socios, bool show) {
  // Showing inactive members removes the filter completely.
  if (show) return socios.DBCLEARFILTER();
  // Looked up once: the filter runs for every member when the list is counted.
  const int inactivo = socios.fieldIndex("Inactivo");
  socios.DBSETFILTER([inactivo](store::WorkArea& a) { return !std::get<bool>(a.get(inactivo)); }, "!SOCIOS->Inactivo");
}

bool storeShowInactive(ui::UiPort& ui, store::Workspace& ws, bool show, const store::Sleeper& sleep) {
  store::WorkArea& frecu2 = config::configurationRecord(ws);
  // The setting is written into Inactivo of the configuration record under the lock idiom; false
  // when the write is refused.
  return ui::writeRecord(ui, frecu2, [show](store::WorkArea& f) { f.put("Inactivo", show); },
                         {.sleep = sleep});
}

// --- Linked lists ----------------------------------------------------------------

void linkParcels(store::WorkArea& socios, store::WorkArea& parcelas) {
  // At end of file the member number reads blank: no parcel has a blank holder
  // number that a browser would want to show under no member.
  const std::string key = socios.Eof() ? std::string("\x01") : socios.getText("NumSocio");
  scopeTo(parcelas, "NUMSOCIO", key);
}

void linkReceipts(store::WorkArea& parcelas, store::WorkArea& recibos) {
  // As with parcels, a blank key at end of file would match receipts whose Numparcela is blank.
  const std::string key = parcelas.Eof() ? std::string("\x01") : parcelas.getText("Numparcela");
  scopeTo(recibos, "NUMPARCELA", key);
}

void addReceipt(ReceiptAmounts& amounts, double totalyR, double recargo, bool hasPayDate,
                bool surchargeOwed) {
  // Every receipt counts as issued; only one with a pay date counts as paid, less its surcharge
  // when LRecargo is set: total 105, surcharge 5 and LRecargo give issued 105 and paid 100.
  amounts.issued += totalyR;
  if (!hasPayDate) return;
  amounts.paid += totalyR - (surchargeOwed ? recargo : 0.0);
}

ReceiptAmounts receiptAmounts(store::WorkArea& recibos) {
  Standing keep(recibos);
  ReceiptAmounts amounts;
  for (recibos.DBGOTOP(); !recibos.Eof(); recibos.DBSKIP())
    addReceipt(amounts, recibos.getNumber("ITotalyR"), recibos.getNumber("IRecargo"),
               !recibos.getDate("FPago").empty(), recibos.getLogical("LRecargo"));
  // Rounding the finished sums to cents removes the binary residue of adding many amounts with
  // decimals.
  amounts.issued = output::ROUND(amounts.issued, 2);
  amounts.paid = output::ROUND(amounts.paid, 2);
  return amounts;
}

ParcelTotals parcelTotals(store::WorkArea& parcelas) {
  Standing keep(parcelas);
  ParcelTotals totals;
  for (parcelas.DBGOTOP(); !parcelas.Eof(); parcelas.DBSKIP()) {
    totals.surface += parcelas.getNumber("Superficie");
    ++totals.count;
  }
  totals.surface = output::ROUND(totals.surface, 2);
  return totals;
}

// --- Information line ----------------------------------------------------------------

std::string amountText(double amount) {
  // An amount that rounds to zero cents is shown as empty text, not as "0.00".
  return output::ROUND(amount, 2) == 0 ? std::string() : output::STR(amount, 8, 2);
}

InformationLine memberLine(store::WorkArea& socios, store::WorkArea& parcelas) {
  InformationLine line;
  if (!socios.Eof()) line.member = numberAndName(socios.getText("NumSocio"), socios.getText("Nombre"));
  const ParcelTotals totals = parcelTotals(parcelas);
  // A zero total becomes blanks of the number's width, so the fields of the line keep their width.
  line.surface = totals.surface == 0 ? output::SPACE(7) : output::STR(totals.surface, 7, 2);
  line.parcels = totals.count == 0 ? output::SPACE(2) : output::STR(double(totals.count), 2);
  return line;
}

void parcelLine(InformationLine& line, store::WorkArea& parcelas, store::WorkArea& recibos) {
  line.parcel.clear();
  line.notActive = false;
  if (!parcelas.Eof()) {
    line.parcel = numberAndName(parcelas.getText("Numparcela"), parcelas.getText("Parcela"));
    // A parcel marked NoRecibo is the one the line flags as not active.
    line.notActive = parcelas.getLogical("NoRecibo");
  }
  const ReceiptAmounts amounts = receiptAmounts(recibos);
  line.issued = amountText(amounts.issued);
  line.paid = amountText(amounts.paid);
  line.pending = amountText(amounts.pending());
}

// --- Button states ------------------------------------------------------------------

ButtonStates buttonStates(bool hasMember, bool hasParcel, bool hasReceipt, bool altaReci, bool selection) {
  ButtonStates s;
  s.viewSelection = selection;
  if (!hasMember) {
    // Without a current member no member action can run and no parcel or receipt can be created.
    s.memberEdit = s.memberDelete = s.memberNotes = s.memberPrint = false;
    s.selectAll = s.selectCurrent = false;
    s.parcelNew = s.receiptNew = false;
  }
  if (!hasParcel) s.parcelEdit = s.parcelDelete = s.receiptNew = false;
  if (!hasReceipt) s.receiptEdit = s.receiptDelete = s.receiptPrint = false;
  // The creation of single receipts is a permission of the configuration; it
  // never opens a receipt without a parcel to bill.
  s.receiptNew = altaReci && hasMember && hasParcel;
  return s;
}

// --- Deletion ------------------------------------------------------------------------

std::string memberDescription(const store::WorkArea& socios) {
  // Table text is turned into UTF-8 for the message; the fields keep their padding.
  return output::utf8FromCp1252("Socio " + socios.getText("NumSocio") + " - " + socios.getText("Nombre"));
}

std::string parcelDescription(const store::WorkArea& parcelas) {
  return output::utf8FromCp1252("Parcela: " + parcelas.getText("Parcela"));
}

std::string receiptDescription(const store::WorkArea& recibos) {
  return output::utf8FromCp1252("Recibo: " + recibos.getText("Numparcela") + "/" +
                                recibos.getText("NumRecibo") + "/" + recibos.getText("Ano") + "-" +
                                recibos.getText("Parcela"));
}

}  // namespace canalix::members
