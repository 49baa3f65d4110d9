// The receipt listing (IMPRIMELISTADO, report REPORTEREC): a column report of
// the selected receipts whose columns the user chooses, its options kept in
// the configuration record.
//
// The listing prints the receipts this copy of the program marked, in the
// receipts table's order and scope. Marca is set before the listing and
// cleared after it, as other copies expect, but the listing does not read it
// back: another copy marking or clearing receipts at the same time can neither
// add receipts to this listing nor take them out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::collection {

inline constexpr std::string_view kReceiptListingTitle = "Imprimir Listado de recibos seleccionados";
inline constexpr std::string_view kReceiptListingDocument = "Listado de RECIBOS";

struct ReceiptListingOptions {
  std::string title;              // LTitu4, 40 characters (table text)
  store::Date date;               // printed with the title; today when the dialog opens
  bool doubleSpacing = false;     // LDoble4
  bool grid = false;              // LFila4: the report's cell view
  bool preview = true;            // PrevisuC4
  // The optional columns, in the order the flags are kept.
  bool parcelName = false;        // LNombreP4
  bool memberNumber = false;      // LNumeS4
  bool memberName = false;        // LNombreS4
  bool previousReading = false;   // LAnte4
  bool lastReading = false;       // LActu4
  bool consumption = false;       // LConsumo4
  bool amount = false;            // LImporte4
  bool surcharge = false;         // LRecargo4
  bool total = false;             // LTotal4
  bool paymentDate = false;       // LFPago4
  bool blank = false;             // LBlanco4
  bool account = false;           // LCuenta
  // The concept amounts.
  bool maintenance = false;       // LIMante
  bool consumptionAmount = false; // LIConsu
  bool excess1 = false;           // LIConsuS1
  bool excess2 = false;           // LIConsuS2
  bool additional1 = false;       // LIAdicio1
  bool additional2 = false;       // LIAdicio2
  bool additional3 = false;       // LIAdicio3
  output::PrintFont font{"MS Sans Serif", 10, false};
};

// One switch of the listing: its field in the configuration record, its
// caption in the dialog (UTF-8) and its member of the options.
struct ReceiptListingSwitch {
  const char* field;
  const char* caption;
  bool ReceiptListingOptions::*value;
};
// The column switches, then the concept switches, as the dialog shows them.
const std::vector<ReceiptListingSwitch>& receiptListingColumns();
const std::vector<ReceiptListingSwitch>& receiptListingConcepts();

// The options as the configuration record keeps them, dated `today`.
ReceiptListingOptions readReceiptListingOptions(store::Workspace& ws, store::Date today);
// Writes every option under the record-lock idiom. True when written.
bool storeReceiptListingOptions(ui::UiPort& ui, store::Workspace& ws, const ReceiptListingOptions& options,
                                const store::Sleeper& sleep = {});

// REPORTEREC: the listing of the receipts `listed` on `job`, in the order and
// scope of `recibos`; `preview` says whether the job is a preview (title and
// header differ). The area comes back to its record. False when the user
// declined a report too wide for the page.
bool REPORTEREC(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, store::WorkArea& recibos,
                const ReceiptListingOptions& options, const std::vector<uint32_t>& listed);

// The listing as the dialog runs it once the user chose to print: `records`
// marked, the report of those marked, the marks of the scope cleared.
bool printReceiptListing(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws,
                         const ReceiptListingOptions& options, const std::vector<uint32_t>& records,
                         const store::Sleeper& sleep = {});

}  // namespace canalix::collection
