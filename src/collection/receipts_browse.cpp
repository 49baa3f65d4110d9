// The receipts browser's rules; see receipts_browse.h.
#include "collection/receipts_browse.h"

#include <algorithm>

#include "output/number_format.h"
#include "output/text_format.h"

namespace canalix::collection {

using output::ALLTRIM;

std::string receiptKey(const store::WorkArea& r) {
  // The fields are untrimmed, so two keys are equal only when all three fields match at full
  // width.
  return r.getText("NumRecibo") + "-" + r.getText("Numparcela") + "-" + r.getText("Parcela");
}

// The lookup is by key, not record number. keys_ and records_ are parallel, so the same index is
// erased from both; appended entries keep the order of toggling.
void ReceiptSelection::toggle(const store::WorkArea& r) {
  if (r.Eof()) return;
  const std::string key = keyOf_(r);
  const auto found = std::find(keys_.begin(), keys_.end(), key);
  if (found != keys_.end()) {
    records_.erase(records_.begin() + (found - keys_.begin()));
    keys_.erase(found);
    return;
  }
  keys_.push_back(key);
  records_.push_back(r.RECNO());
}

void ReceiptSelection::toggleAll(ui::UiPort& ui, store::WorkArea& r, SelectAll which) {
  // The direct-debit toggle skips the limit; ORDKEYCOUNT counts the keys of the current order and
  // scope.
  if (which != SelectAll::kDirectDebit && r.ORDKEYCOUNT() > kSelectionLimit) {
    ui.info(kLimitMessage, "Información");
    return;
  }
  // A selection that holds anything is just emptied, whichever toggle was used.
  if (!empty()) {
    clear();
    return;
  }
  addEvery(r, [which](const store::WorkArea& a) {
    // Unpaid means an empty FPago; direct debit means Pago equal to 2.
    return which == SelectAll::kEvery || (which == SelectAll::kUnpaid && a.getDate("FPago").empty()) ||
           (which == SelectAll::kDirectDebit && int(a.getNumber("Pago")) == 2);
  });
}

void ReceiptSelection::addEvery(store::WorkArea& r, const std::function<bool(const store::WorkArea&)>& take) {
  const uint32_t kept = r.RECNO();
  // Starting empty, no record can already be held, since each record is visited once per walk, so
  // the linear contains lookups are skipped.
  const bool fresh = empty();  // nothing to look up
  for (r.DBGOTOP(); !r.Eof(); r.DBSKIP()) {
    if (!take(r) || (!fresh && contains(r.RECNO()))) continue;
    keys_.push_back(keyOf_(r));
    records_.push_back(r.RECNO());
  }
  // Returns the area to the record it stood on before the walk.
  r.DBGOTO(kept);
}

void ReceiptSelection::clear() {
  keys_.clear();
  records_.clear();
}

void ReceiptSelection::remove(uint32_t recno) {
  // Removal is by record number; the key at the same index goes with it.
  const auto found = std::find(records_.begin(), records_.end(), recno);
  if (found == records_.end()) return;
  keys_.erase(keys_.begin() + (found - records_.begin()));
  records_.erase(found);
}

bool ReceiptSelection::contains(uint32_t recno) const {
  return std::find(records_.begin(), records_.end(), recno) != records_.end();
}

std::span<const members::OrderTab> receiptOrderTabs() {
  static constexpr members::OrderTab kTabs[] = {
      {"Número Contador/Parcela ", "ANO4", ""}, {"Número Socio ", "ANO5", ""},      {"Nombre Socio", "ANO6", ""},
      {"Nombre Parcela", "ANO7", ""},           {"Unidades de Medida", "ANO8", ""}, {" Consumo", "ANO9", ""},
  };
  return kTabs;
}

namespace {
// STR pads the year to width 4, e.g. 987 becomes " 987", so the key prefix always has four
// characters.
std::string year4(int year) { return output::STR(double(year), 4); }
void scope(store::WorkArea& r, const std::string& key) {
  // The top and bottom of the scope are set to the same key.
  r.ORDSCOPE(0, key);
  r.ORDSCOPE(1, key);
}
}  // namespace

void FILTRADO(store::WorkArea& r, int year, bool allOfYear, std::string_view number) {
  scope(r, allOfYear ? year4(year) : year4(year) + std::string(number));
  r.DBGOTOP();
}

void ORDENRE(store::WorkArea& r, size_t tab, int year, bool allOfYear) {
  // The number is read before the order changes; at end of file two blanks are used.
  const std::string number = r.Eof() ? std::string("  ") : r.getText("NumRecibo");
  r.DBSETORDER(r.orderNumber(std::string(receiptOrderTabs()[tab].tag)));
  FILTRADO(r, year, allOfYear, number);
}

std::string openReceipts(store::WorkArea& r, int year) {
  // Both scope ends are cleared so DBGOBOTTOM reaches the last key of the whole table in ANO4
  // order; that record's NumRecibo then scopes the year.
  r.ORDSCOPE(0, std::nullopt);
  r.ORDSCOPE(1, std::nullopt);
  r.DBSETORDER(r.orderNumber("ANO4"));
  r.DBGOBOTTOM();
  const std::string number = r.Eof() ? std::string("  ") : r.getText("NumRecibo");
  FILTRADO(r, year, false, number);
  return number;
}

std::string statusLine(const store::WorkArea& r, store::WorkArea& socios) {
  std::string member = " - ";
  if (!r.Eof()) {
    // When the member is not found, the member number comes from the receipt.
    socios.DBSEEK(r.getText("NumSocio"));
    member = ALLTRIM(socios.Eof() ? r.getText("NumSocio") : socios.getText("NumSocio")) + " - " +
             ALLTRIM(socios.getText("Nombre"));
  }
  return r.getText("Numparcela") + "/" + r.getText("NumRecibo") + "/" + r.getText("Ano") + "  -  " +
         ALLTRIM(r.getText("Parcela")) + std::string(6, ' ') + member;
}

Summary RESUMEN(store::WorkArea& r, bool allOfYear) {
  Summary s;
  const uint32_t kept = r.RECNO();
  s.title = allOfYear ? "Resumen del año " + r.getText("Ano")
                      : "Resumen del recibo " + r.getText("NumRecibo") + "/" + r.getText("Ano");
  bool first = true;
  for (r.DBGOTOP(); !r.Eof(); r.DBSKIP()) {
    // Only the first receipt of the walk sets the unit name.
    if (first) s.unitName = ALLTRIM(r.getText("UnidadSu"));
    first = false;
    const double amount = r.getNumber("ITotal");
    const double surcharge = r.getNumber("IRecargo");
    const bool paid = !r.getDate("FPago").empty();
    // A paid receipt with LRecargo set counts its amount as paid but its surcharge as pending.
    // E.g. paid, LRecargo true, surcharge 5: paid.amount grows by its amount, pending.surcharge by
    // 5 and pending.withSurcharge by 1.
    const bool owed = paid && r.getLogical("LRecargo");
    // withSurcharge counts receipts whose surcharge is above zero.
    const int hasSurcharge = surcharge > 0 ? 1 : 0;
    s.all.amount += amount;
    s.all.surcharge += surcharge;
    ++s.all.receipts;
    s.all.withSurcharge += hasSurcharge;
    Column& amountColumn = paid ? s.paid : s.pending;
    amountColumn.amount += amount;
    ++amountColumn.receipts;
    Column& surchargeColumn = paid && !owed ? s.paid : s.pending;
    surchargeColumn.surcharge += surcharge;
    surchargeColumn.withSurcharge += hasSurcharge;
    s.units += r.getNumber("Superficie");
  }
  // The walk moved the area, so it returns to the record it stood on.
  r.DBGOTO(kept);
  return s;
}

}  // namespace canalix::collection
