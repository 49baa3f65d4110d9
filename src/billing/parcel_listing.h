// The parcel listing of the parcels browser (IMPREPAR, REPORTEPAR): the
// options kept in the configuration record, the marking of the selected
// parcels, and the report in its three layouts (1 reading sheet, 2 notes
// sheet, 3 the chosen columns) through the report engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/page_canvas.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::billing {

inline constexpr std::string_view kListingTitle = "Imprimir Listado de parcelas seleccionadas";
inline constexpr std::string_view kListingDocument = "Listado de PARCELAS";

struct ListingOptions {
  int layout = 3;
  std::string title;  // LTitu2, table text
  store::Date date;
  bool doubleSpacing = false;  // LDoble2
  bool grid = false;           // LFila2
  bool preview = true;         // PrevisuC2
  // LNumeS, LNombre, LNumeP, LNombreP, LSuperfi, LIdconta, LFlecan, Lman, LFlecul, Lmul, LConsumo, LBlanco
  bool column[12] = {true, true, true, true, true, true, false, true, false, true, true, false};
};
// The names of the twelve column switches, in listing order.
const char* const* listingColumnFields();

ListingOptions readListingOptions(store::Workspace& ws);
// Stores the options under the record-lock idiom.
bool storeListingOptions(ui::UiPort& ui, store::Workspace& ws, const ListingOptions& options,
                         const store::Sleeper& sleep = {});

// Marks `records` of PARCELAS (the current parcel when empty); a parcel that
// cannot be locked is left out after the lock message. The parcels marked.
int markParcels(ui::UiPort& ui, store::WorkArea& parcelas, std::vector<uint32_t> records,
                const store::Sleeper& sleep = {});
// Clears `Marca` on every visible parcel; the area goes back to its record.
void clearMarks(ui::UiPort& ui, store::WorkArea& parcelas, const store::Sleeper& sleep = {});

// REPORTEPAR: the listing of the marked parcels in the area's order.
void REPORTEPAR(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, const ListingOptions& options);

}  // namespace canalix::billing
