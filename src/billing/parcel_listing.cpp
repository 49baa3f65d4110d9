// The parcel listing.
#include "billing/parcel_listing.h"

#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/report.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::billing {

namespace {

// The index of each name is its index in ListingOptions::column and its place in the custom layout
// of REPORTEPAR.
constexpr const char* kColumnFields[12] = {"LNumeS",   "LNombre", "LNumeP", "LNombreP", "LSuperfi", "LIdconta",
                                           "LFlecan", "Lman",    "LFlecul", "Lmul",     "LConsumo", "LBlanco"};

output::TRColumn column(const std::string& title, output::ValueProducer data, const std::string& picture,
                        const std::string& alignment, bool total, bool doubleSpacing) {
  output::TRColumn c;
  c.titles = {output::text(title)};
  c.data = {std::move(data)};
  // With double spacing, a second producer yielding an empty string follows the data.
  if (doubleSpacing) c.data.push_back([] { return output::CellValue(std::string()); });
  if (!picture.empty()) c.pictures = {picture};
  c.alignment = alignment;
  c.total = total;
  c.grid = true;
  return c;
}

// Yields a cell of `n` spaces, used for columns left blank for writing by hand.
output::ValueProducer blanks(int n) {
  return [n] { return output::CellValue(std::string(size_t(n), ' ')); };
}

}  // namespace

// Points at the fixed 12-entry array; callers must not read past index 11.
const char* const* listingColumnFields() { return kColumnFields; }

ListingOptions readListingOptions(store::Workspace& ws) {
  const store::WorkArea& f = config::configurationRecord(ws);
  ListingOptions o;
  o.title = f.getText("LTitu2");
  o.date = output::DATE();
  o.doubleSpacing = f.getLogical("LDoble2");
  o.grid = f.getLogical("LFila2");
  o.preview = f.getLogical("PrevisuC2");
  for (int i = 0; i < 12; ++i) o.column[i] = f.getLogical(kColumnFields[i]);
  return o;
}

// Stores the title, flags and column choices through the locking write and returns its result; the
// listing date is not stored.
bool storeListingOptions(ui::UiPort& ui, store::Workspace& ws, const ListingOptions& o, const store::Sleeper& sleep) {
  return ui::writeRecord(
      ui, config::configurationRecord(ws),
      [&](store::WorkArea& f) {
        f.put("LTitu2", o.title);
        f.put("LDoble2", o.doubleSpacing);
        f.put("LFila2", o.grid);
        f.put("PrevisuC2", o.preview);
        for (int i = 0; i < 12; ++i) f.put(kColumnFields[i], o.column[i]);
      },
      {.sleep = sleep});
}

// With no records given, only the current record is marked, and nothing when at end of file.
// Returns the writes that succeeded and restores the record.
int markParcels(ui::UiPort& ui, store::WorkArea& parcelas, std::vector<uint32_t> records, const store::Sleeper& sleep) {
  const uint32_t recno = parcelas.RECNO();
  if (records.empty() && !parcelas.Eof()) records.push_back(recno);
  int marked = 0;
  for (uint32_t r : records) {
    parcelas.DBGOTO(r);
    if (ui::writeRecord(ui, parcelas, [](store::WorkArea& p) { p.put("Marca", true); }, {.sleep = sleep})) ++marked;
  }
  parcelas.DBGOTO(recno);
  return marked;
}

// Only records whose Marca is set are written.
void clearMarks(ui::UiPort& ui, store::WorkArea& parcelas, const store::Sleeper& sleep) {
  const uint32_t recno = parcelas.RECNO();
  const bool eof = parcelas.Eof();
  for (parcelas.DBGOTOP(); !parcelas.Eof(); parcelas.DBSKIP())
    if (parcelas.getLogical("Marca"))
      ui::writeRecord(ui, parcelas, [](store::WorkArea& p) { p.put("Marca", false); }, {.sleep = sleep});
  // When the area was at end of file it goes to LASTREC()+1, so it stays there.
  parcelas.DBGOTO(eof ? parcelas.LASTREC() + 1 : recno);
}

void REPORTEPAR(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, const ListingOptions& o) {
  store::WorkArea& p = ws.area("PARCELAS");
  const std::string community = output::utf8FromCp1252(output::ALLTRIM(config::configurationRecord(ws).getText("CoNombre")));
  output::ReportHeading h;
  h.titleLines = {output::text(output::utf8FromCp1252(output::ALLTRIM(o.title)) + " " + output::DTOC(o.date))};
  h.headerLines = {output::text(community)};
  h.documentName = std::string(kListingDocument);
  auto report = output::RPTBEGIN(job, ui, h);
  output::TReport* r = report.get();
  // The lambda reads `nPage` at print time, so each page shows its own number.
  r->footerLines = {[r] { return "Página: " + output::STR(r->nPage, 3); }};
  const bool d = o.doubleSpacing;
  const auto add = [&](output::TRColumn c) { output::RPTADDCOLUMN(*r, std::move(c)); };
  // These two columns are built once and reused by every layout. Here the parcel name is cut to 15
  // characters; the custom layout cuts it to 25.
  const auto numparcela = column("Núm.", output::field(p, "Numparcela"), "", "RIGHT", false, d);
  const auto nombreParcela = column(" Nombre parcela", [&p] {
    return output::CellValue(p.getText("Parcela").substr(0, 15));
  }, "", "LEFT", false, d);
  // Layout 1 is the number, the name and six 9-space columns. Layout 2 is the number, the name and
  // one 60-space column. Any other layout uses the flags in `o.column`.
  if (o.layout == 1) {
    add(numparcela);
    add(nombreParcela);
    for (int i = 0; i < 6; ++i) add(column("", blanks(9), "", "LEFT", false, d));
  } else if (o.layout == 2) {
    add(numparcela);
    add(nombreParcela);
    add(column("", blanks(60), "", "LEFT", false, d));
  } else {
    if (o.column[0]) add(column("Soc.", output::field(p, "NumSocio"), "", "RIGHT", false, d));
    if (o.column[1])
      add(column("Nombre socio", [&p] { return output::CellValue(p.getText("Nombre").substr(0, 25)); }, "", "LEFT",
                 false, d));
    if (o.column[2]) add(numparcela);
    if (o.column[3])
      add(column(" Nombre parcela", [&p] { return output::CellValue(p.getText("Parcela").substr(0, 25)); }, "",
                 "LEFT", false, d));
    // Only Superficie and Consumo are totalled.
    if (o.column[4]) add(column("Unid.Med.", output::field(p, "Superficie"), "", "RIGHT", true, d));
    if (o.column[5])
      add(column(" Ident.Contador", [&p] { return output::CellValue(output::RTRIM(p.getText("ContadorId"))); }, "",
                 "LEFT", false, d));
    if (o.column[6]) add(column("Anterior", output::field(p, "AntFecha"), "", "CENTER", false, d));
    if (o.column[7]) add(column("Lec.Anterior", output::field(p, "AntMetros"), "99999999", "RIGHT", false, d));
    if (o.column[8]) add(column("Ultima", output::field(p, "ActFecha"), "", "CENTER", false, d));
    if (o.column[9]) add(column("Lec.Ultima", output::field(p, "ActMetros"), "99999999", "RIGHT", false, d));
    if (o.column[10]) add(column("Consumo", output::field(p, "Consumo"), "99999999", "RIGHT", true, d));
    if (o.column[11]) {
      output::TRColumn blank = column("", blanks(25), "", "LEFT", false, d);
      // The trailing blank column is printed without its grid.
      blank.grid = false;
      add(std::move(blank));
    }
  }
  output::RPTEND(*r);
  if (o.grid) r->CellView();
  // Every record is visited from the top, but only marked parcels are printed; the caller's record
  // is restored afterwards.
  const uint32_t recno = p.RECNO();
  p.DBGOTOP();
  r->Activate(p, [&p] { return p.getLogical("Marca"); });
  p.DBGOTO(recno);
}

}  // namespace canalix::billing
