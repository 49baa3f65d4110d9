// The rules of the receipts browser (RECIBOSTODOS) that need no window: the
// receipt selection with its select-all toggles and their 4000 limit, the
// filter and the order tabs as scopes of RECIBOS, the status line, and the
// figures of the period summary (RESUMEN).
//
// Texts are table text (Windows-1252) unless they say UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "members/members_browse.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::collection {

inline constexpr uint32_t kSelectionLimit = 4000;
inline constexpr std::string_view kLimitMessage = "No se pueden seleccionar más de 4000 registros.";

// The filter literals (UTF-8).
inline constexpr std::string_view kFilterNumber = "Nº recibo";
inline constexpr std::string_view kFilterAll = "Todos";

// The selection key of the receipt `recibos` stands on: NumRecibo, "-",
// Numparcela, "-" and Parcela untrimmed.
std::string receiptKey(const store::WorkArea& recibos);

// Which receipts a select-all toggle takes.
enum class SelectAll { kEvery, kDirectDebit, kUnpaid };

class ReceiptSelection {
 public:
  using KeyOf = std::string (*)(const store::WorkArea& recibos);
  // The entries' keys are made by `keyOf`; the pending receipts screen keeps
  // its selection with the year in the key.
  explicit ReceiptSelection(KeyOf keyOf = receiptKey) : keyOf_(keyOf) {}
  // SELEREC: adds the current receipt at the end, or removes it.
  void toggle(const store::WorkArea& recibos);
  // Appends every receipt of the area's scope and filter that `take` accepts
  // and the selection does not hold yet, in the active order. The area
  // keeps its record.
  void addEvery(store::WorkArea& recibos, const std::function<bool(const store::WorkArea&)>& take);
  // SELERECT, SELERECP, SELERECR: a selection that is not empty is emptied;
  // an empty one takes every receipt of the scope that `which` names, in the
  // active order. SELERECT and SELERECR first refuse a scope of more than
  // 4000 receipts with kLimitMessage, changing nothing. The area keeps its record.
  void toggleAll(ui::UiPort& ui, store::WorkArea& recibos, SelectAll which);
  void clear();
  // Removes record `recno` wherever it stands.
  void remove(uint32_t recno);

  bool contains(uint32_t recno) const;
  bool empty() const { return records_.empty(); }
  size_t size() const { return records_.size(); }
  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<uint32_t>& records() const { return records_; }

 private:
  KeyOf keyOf_;
  std::vector<std::string> keys_;
  std::vector<uint32_t> records_;
};

// The order tabs (UTF-8) and their tags.
std::span<const members::OrderTab> receiptOrderTabs();

// FILTRADO: scopes RECIBOS to the year (width 4), followed under "Nº recibo"
// by `number`, and goes to the top.
void FILTRADO(store::WorkArea& recibos, int year, bool allOfYear, std::string_view number);
// ORDENRE: the order of tab `tab`, then the filter again on the receipt
// number the area stood on.
void ORDENRE(store::WorkArea& recibos, size_t tab, int year, bool allOfYear);
// Opening: order ANO4, the last receipt's number of `year`... of the table in
// key order, scoped to the year and that number; the number chosen.
std::string openReceipts(store::WorkArea& recibos, int year);

// The status line: Numparcela/NumRecibo/Ano, "  -  ", the trimmed Parcela,
// six blanks, the trimmed member number, " - " and the member's trimmed name
// (SOCIOS is positioned on the receipt's member).
std::string statusLine(const store::WorkArea& recibos, store::WorkArea& socios);

// The summary's figures over the receipts of the scope.
struct Column {
  double amount = 0, surcharge = 0;
  int receipts = 0, withSurcharge = 0;
  double total() const { return amount + surcharge; }
};
struct Summary {
  std::string title;  // UTF-8
  Column all, paid, pending;
  double units = 0;
  std::string unitName;  // trimmed UnidadSu of the first receipt
};
// RESUMEN: walks the scope from the top; the area keeps its record.
Summary RESUMEN(store::WorkArea& recibos, bool allOfYear);

}  // namespace canalix::collection
