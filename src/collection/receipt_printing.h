// What the receipts' print dialog (IMPRIMIR) works on besides the form: the
// receipt selection it is handed, its title and count, and its four flags
// kept in the configuration record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::collection {

// One receipt of the selection: the key the browser shows for it (UTF-8)
// and its record number in RECIBOS.
struct SelectedReceipt {
  std::string key;
  uint32_t record = 0;
};

// The dialog's flags: preview the receipts (`PreviRe`), preview the yearly
// summaries (`PreviCu`), preview the labels (`PrevisuC`), sender on the
// labels (`Remite`).
struct PrintFlags {
  bool receipts = false;
  bool summaries = false;
  bool labels = false;
  bool sender = false;
  bool operator==(const PrintFlags&) const = default;
};

// The flags as the configuration record holds them. Requires: FRECU2 open.
PrintFlags readPrintFlags(store::Workspace& ws);
// Stores the flags under the record-lock idiom (tones and the lock message
// on a refused lock, nothing stored). True when stored.
bool savePrintFlags(ui::UiPort& ui, store::Workspace& ws, const PrintFlags& flags, const store::Sleeper& sleep = {});

// The selection the dialog prints: `selection`, or when it is empty the
// receipt `recibos` stands on, keyed by its trimmed `Numparcela` + " - " +
// `Parcela` (nothing when `recibos` is at end of file).
std::vector<SelectedReceipt> selectionToPrint(const std::vector<SelectedReceipt>& selection,
                                              const store::WorkArea& recibos);

// The dialog's title: "Recibos del año " + `Ano` for the filter "Todos",
// otherwise "Recibo " + `NumRecibo` + "/" + `Ano` of the current receipt.
std::string printDialogTitle(std::string_view filter, const store::WorkArea& recibos);
// "N recibos seleccionados".
std::string selectedCountText(std::size_t count);

// The record numbers of a selection, in its order.
std::vector<uint32_t> selectionRecords(const std::vector<SelectedReceipt>& selection);

}  // namespace canalix::collection
