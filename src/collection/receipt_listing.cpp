// The receipt listing; see receipt_listing.h.
#include "collection/receipt_listing.h"

#include <unordered_set>

#include "config/configuration.h"
#include "members/area_standing.h"
#include "members/member_listings.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/report.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::collection {
namespace {

using output::CellValue;
using output::TRColumn;
using O = ReceiptListingOptions;

// Each switch pairs a logical field of the configuration record with its dialog caption and the
// options member it sets, so reading, storing and the dialog all walk this one table. Its order is
// the dialog's order only; the printed column order is fixed by listingColumns.
const std::vector<ReceiptListingSwitch> kColumns = {
    {"LNombreP4", "Nombre de la parcela", &O::parcelName},
    {"LNumeS4", "Número de socio", &O::memberNumber},
    {"LNombreS4", "Nombre del socio", &O::memberName},
    {"LAnte4", "Lectura anterior", &O::previousReading},
    {"LActu4", "Lectura última", &O::lastReading},
    {"LConsumo4", "Consumo", &O::consumption},
    {"LImporte4", "Total", &O::amount},
    {"LRecargo4", "Recargo", &O::surcharge},
    {"LTotal4", "Total + recargo", &O::total},
    {"LFPago4", "Fecha de pago", &O::paymentDate},
    {"LBlanco4", "Columna en blanco", &O::blank},
    {"LCuenta", "Cuenta bancaria", &O::account},
};
// The concept-amount switches, walked after kColumns by the read and store loops and shown as the
// dialog's second group.
const std::vector<ReceiptListingSwitch> kConcepts = {
    {"LIMante", "Mantenimiento", &O::maintenance},
    {"LIConsu", "Consumo", &O::consumptionAmount},
    {"LIConsuS1", "Consumo sobrepasado I", &O::excess1},
    {"LIConsuS2", "Consumo sobrepasado II", &O::excess2},
    {"LIAdicio1", "Adicional I", &O::additional1},
    {"LIAdicio2", "Adicional II", &O::additional2},
    {"LIAdicio3", "Adicional III", &O::additional3},
};

// Producer for the empty second line of a text column.
CellValue blankLine() { return CellValue(std::string()); }

// A text column: its value, then a blank second line.
TRColumn textColumn(const char* title, output::ValueProducer value, int size, const char* align) {
  TRColumn c;
  c.titles = {output::text(title)};
  // Two producers give every row of a text column two lines, the value and then a blank line;
  // amount columns have one.
  c.data = {std::move(value), blankLine};
  c.size = size;
  c.alignment = align;
  return c;
}

// An amount column, summed.
TRColumn amountColumn(const store::WorkArea& a, const char* title, const char* field, const char* picture) {
  TRColumn c;
  c.titles = {output::text(title)};
  c.data = {output::field(a, field)};
  c.pictures = {picture};
  c.total = true;
  c.alignment = "RIGHT";
  return c;
}

// The producer captures the area by reference and reads it when the report calls it, so it yields
// the record the area stands on at print time; the area must outlive the report. The cut is by
// bytes of table text, e.g. n = 20 keeps the first 20 characters of Parcela.
output::ValueProducer leftOf(const store::WorkArea& a, const char* field, size_t n) {
  return [&a, field, n] { return CellValue(a.getText(field).substr(0, n)); };
}

std::vector<TRColumn> listingColumns(const store::WorkArea& a, const O& o) {
  std::vector<TRColumn> columns;
  // The receipt number column is always first and has no switch: Numparcela, NumRecibo and Ano
  // joined by slashes.
  TRColumn first = textColumn(
      "Num.Recibo",
      [&a] { return CellValue(a.getText("Numparcela") + "/" + a.getText("NumRecibo") + "/" + a.getText("Ano")); },
      0, "CENTER");
  // Under double spacing the first column gets an empty second title line.
  if (o.doubleSpacing) first.titles.push_back(output::text(""));
  columns.push_back(std::move(first));
  if (o.parcelName) columns.push_back(textColumn("Parcela", leftOf(a, "Parcela", 20), 0, "LEFT"));
  if (o.memberNumber) columns.push_back(textColumn("Soc.", output::field(a, "NumSocio"), 0, "RIGHT"));
  if (o.memberName) columns.push_back(textColumn("Nombre del socio", leftOf(a, "Nombre", 25), 0, "LEFT"));
  // Builds a producer that formats a numeric reading with STR at width 8, shown as text and never
  // summed.
  auto reading = [&a](const char* field) {
    return [&a, field] { return CellValue(output::STR(a.getNumber(field), 8)); };
  };
  // The last reading prints before the previous reading, the reverse of the switches' order.
  if (o.lastReading) columns.push_back(textColumn("L.Ultima", reading("ActMetros"), 0, "RIGHT"));
  if (o.previousReading) columns.push_back(textColumn("L.Anterior", reading("AntMetros"), 0, "RIGHT"));
  // The amount columns follow in a fixed order: consumption, the seven concept amounts, then
  // total, surcharge and total plus surcharge; each picture sets the column's format and width.
  if (o.consumption) columns.push_back(amountColumn(a, "Consumo", "Consumo", "@E 99,999,999"));
  if (o.maintenance) columns.push_back(amountColumn(a, "I.Manten.", "IManteni", "@E 99,999.99"));
  if (o.consumptionAmount) columns.push_back(amountColumn(a, "I.Consumo", "IConsumo", "@E 99,999.99"));
  if (o.excess1) columns.push_back(amountColumn(a, "I.Cons.Sob.I", "ISobrepa1", "@E 99,999.99"));
  if (o.excess2) columns.push_back(amountColumn(a, "I.Cons.Sob.II", "ISobrepa2", "@E 99,999.99"));
  if (o.additional1) columns.push_back(amountColumn(a, "I.Adic.I", "IAdicio1", "@E 99,999.99"));
  if (o.additional2) columns.push_back(amountColumn(a, "I.Adic.II", "IAdicio2", "@E 99,999.99"));
  if (o.additional3) columns.push_back(amountColumn(a, "I.Adic.III", "IAdicio3", "@E 99,999.99"));
  if (o.amount) columns.push_back(amountColumn(a, "Total", "ITotal", "@E 999,999.99"));
  if (o.surcharge) columns.push_back(amountColumn(a, "Recargo", "IRecargo", "@E 9,999.99"));
  if (o.total) columns.push_back(amountColumn(a, "Total+Rec.", "ITotalyR", "@E 99,999.99"));
  // An unpaid receipt's payment date is left blank.
  if (o.paymentDate)
    columns.push_back(textColumn(
        "F.Pago",
        [&a] {
          const store::Date paid = a.getDate("FPago");
          return paid.empty() ? CellValue(std::string(10, ' ')) : CellValue(paid);
        },
        0, "CENTER"));
  // A column with no title and one data line of 15 blanks.
  if (o.blank) {
    TRColumn c;
    c.data = {[] { return CellValue(std::string(15, ' ')); }};
    columns.push_back(std::move(c));
  }
  if (o.account) {
    TRColumn c;
    c.titles = {output::text("Cuenta Bancaria")};
    c.data = {output::field(a, "Cuenta")};
    c.alignment = "CENTER";
    columns.push_back(std::move(c));
  }
  return columns;
}

}  // namespace

// Both accessors return the file's static tables, valid for the program's whole run.
const std::vector<ReceiptListingSwitch>& receiptListingColumns() { return kColumns; }
const std::vector<ReceiptListingSwitch>& receiptListingConcepts() { return kConcepts; }

// The date is never read from the record: it always comes from `today`. The font is not read
// either and keeps the struct's default.
ReceiptListingOptions readReceiptListingOptions(store::Workspace& ws, store::Date today) {
  const store::WorkArea& f = config::configurationRecord(ws);
  O o;
  o.title = f.getText("LTitu4");
  o.date = today;
  o.doubleSpacing = f.getLogical("LDoble4");
  o.grid = f.getLogical("LFila4");
  o.preview = f.getLogical("PrevisuC4");
  // `o.*s.value` is a pointer-to-member access, so each switch writes its own bool in `o`.
  for (const auto* list : {&kColumns, &kConcepts})
    for (const ReceiptListingSwitch& s : *list) o.*s.value = f.getLogical(s.field);
  return o;
}

bool storeReceiptListingOptions(ui::UiPort& ui, store::Workspace& ws, const O& o, const store::Sleeper& sleep) {
  return ui::writeRecord(
      ui, config::configurationRecord(ws),
      [&o](store::WorkArea& f) {
        // The title is padded to 40 characters. Date and font are not written, so they are not
        // kept between runs.
        f.put("LTitu4", output::PADR(o.title, 40));
        f.put("LDoble4", o.doubleSpacing);
        f.put("LFila4", o.grid);
        f.put("PrevisuC4", o.preview);
        for (const auto* list : {&kColumns, &kConcepts})
          for (const ReceiptListingSwitch& s : *list) f.put(s.field, o.*s.value);
      },
      {.sleep = sleep});
}

// The heading depends on preview: a preview shows title and date on one title line with the
// community's name below, a printout shows the title and then "Fecha: " with the date.
bool REPORTEREC(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, store::WorkArea& recibos,
                const O& o, const std::vector<uint32_t>& listed) {
  members::Standing standing(recibos);
  // The stored title is table text; it is trimmed and converted to UTF-8 before printing.
  const std::string title = output::utf8FromCp1252(output::ALLTRIM(o.title));
  const std::string date = output::DTOC(o.date);
  output::ReportHeading heading;
  if (o.preview) {
    const std::string community = output::utf8FromCp1252(members::communityData(ws).name);
    heading.titleLines = {output::text(title + " " + date)};
    // An empty community name becomes a single blank, so the header line still holds text.
    heading.headerLines = {output::text(community.empty() ? std::string(" ") : community)};
  } else {
    heading.titleLines = {output::text(title)};
    heading.headerLines = {output::text("Fecha: " + date)};
  }
  heading.fonts = {o.font};
  heading.documentName = std::string(kReceiptListingDocument);
  heading.titleAlign = "LEFT";
  auto report = output::RPTBEGIN(job, ui, std::move(heading));
  output::TReport* r = report.get();
  // The footer captures the report and reads nPage each time it is drawn, giving that page's
  // number at width 3.
  r->footerLines = {[r] { return "Página: " + output::STR(r->nPage, 3); }};
  // Columns are added in the order listingColumns built them and moved into the report.
  for (TRColumn& c : listingColumns(recibos, o)) output::RPTADDCOLUMN(*r, std::move(c));
  output::RPTEND(*r);
  if (o.grid) {
    r->CellView();
    // The blank column, last but the account, stays without rules.
    if (o.blank) r->columns[r->columns.size() - (o.account ? 2 : 1)]->grid = false;
  }
  // The report walks `recibos` in its own order and scope and prints a record only if its number
  // is in this set, so the order of `listed` does not matter, duplicates collapse and listed
  // records outside the scope never print.
  const std::unordered_set<uint32_t> wanted(listed.begin(), listed.end());
  recibos.DBGOTOP();
  return r->Activate(recibos, [&] { return wanted.count(recibos.RECNO()) > 0; });
}

// The records are marked first and only the numbers markMembers returns are listed; the marks are
// cleared whether or not the report printed, and its result is returned afterwards.
bool printReceiptListing(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, const O& options,
                         const std::vector<uint32_t>& records, const store::Sleeper& sleep) {
  store::WorkArea& recibos = ws.area("RECIBOS");
  const std::vector<uint32_t> marked = members::markMembers(ui, recibos, records, sleep);
  const bool printed = REPORTEREC(job, ui, ws, recibos, options, marked);
  members::clearMarks(ui, recibos, sleep);
  return printed;
}

}  // namespace canalix::collection
