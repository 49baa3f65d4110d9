// The member listing and the address pages; see member_listings.h.
#include "members/member_listings.h"

#include <algorithm>
#include <unordered_set>

#include "config/configuration.h"
#include "members/area_standing.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/report.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {
namespace {

using output::ALLTRIM;
using output::CellValue;
using output::Number;
using output::TRColumn;

// Pairs each logical configuration field with the ListingOptions switch it holds.
// readListingOptions and storeListingOptions walk this one table, so a switch added here is both
// read and written.
struct ColumnSwitch {
  const char* field;
  bool ListingOptions::*value;
};
constexpr ColumnSwitch kColumnSwitches[] = {
    {"LNume", &ListingOptions::number},   {"LNomb", &ListingOptions::name},
    {"LDni", &ListingOptions::nif},       {"LDomi", &ListingOptions::address},
    {"LLoca", &ListingOptions::town},     {"LProvin", &ListingOptions::province},
    {"LTele", &ListingOptions::phone},    {"LCuenta", &ListingOptions::account},
    {"LVotos", &ListingOptions::votes},   {"LSuperf", &ListingOptions::surface},
};

// The first `n` characters of a text field.
output::ValueProducer leftOf(const store::WorkArea& a, std::string field, size_t n) {
  // The producer keeps the area by reference and reads the current record each time it is called,
  // so the area must outlive the report. A text shorter than n comes back unpadded.
  return [&a, field = std::move(field), n] { return CellValue(a.getText(field).substr(0, n)); };
}

// Votes are kept as text; the listing shows and sums their number.
output::ValueProducer votesNumber(const store::WorkArea& a) {
  // VAL of the text, shown five wide with no decimals, as a Number so the column can be totalled.
  return [&a] { return CellValue(Number(output::VAL(a.getText("Votos")).value, 5, 0)); };
}

// How the member pays: the community's account, the member's account, cash.
std::string paymentText(const store::WorkArea& a) {
  // Pago 2 gives the member's Cuenta text, 3 gives cash; any other value, including 0 or 1, gives
  // the community account.
  switch (int(a.getNumber("Pago"))) {
    case 2:
      return a.getText("Cuenta");
    case 3:
      return output::cp1252FromUtf8("En metálico");
    default:
      return "Abono en cta. comunidad";
  }
}

TRColumn column(std::vector<std::string> titles, std::vector<output::ValueProducer> data, int size,
                const char* alignment = "", bool total = false) {
  TRColumn c;
  // Cleared first so the column carries only the title lines given here.
  c.titles.clear();
  for (std::string& t : titles) c.titles.push_back(output::text(std::move(t)));
  c.data = std::move(data);
  c.size = size;
  c.alignment = alignment;
  c.total = total;
  c.grid = true;
  return c;
}

// The columns of each layout. Member numbers take four letters: three cut
// the first digit of a four-digit number.
std::vector<TRColumn> layoutColumns(const store::WorkArea& a, const ListingOptions& o) {
  const auto number = [&](const char* title) {
    // Four wide and right-aligned, for every layout that shows the number.
    return column({title}, {[&a] { return CellValue(a.getText("NumSocio")); }}, 4, "RIGHT");
  };
  const auto name = [&] {
    return column({" Apellidos y Nombre o Razón Social"}, {leftOf(a, "Nombre", 30)}, 30);
  };
  const auto votes = [&] { return column({"Votos"}, {votesNumber(a)}, 5, "RIGHT", true); };
  const auto surface = [&] {
    return column({"Superf."}, {output::field(a, "Superficie")}, 7, "RIGHT", true);
  };
  std::vector<TRColumn> columns;
  switch (o.layout) {
    case ListingLayout::kVotes: {
      columns.push_back(number("Núm."));
      columns.push_back(name());
      columns.push_back(votes());
      columns.push_back(surface());
      // Room for the member's signature.
      TRColumn signature = column({""}, {[] { return CellValue(std::string(35, ' ')); }}, 35);
      signature.grid = false;
      columns.push_back(std::move(signature));
      break;
    }
    case ListingLayout::kColumns:
      // With double spacing the short title "Núm." is used, otherwise "Número".
      if (o.number) columns.push_back(number(o.doubleSpacing ? "Núm." : "Número"));
      if (o.name) columns.push_back(name());
      if (o.nif) columns.push_back(column({" NIF o CIF"}, {output::field(a, "Nif")}, 10, "CENTER"));
      if (o.address) columns.push_back(column({"    Domicilio"}, {leftOf(a, "Domicilio", 35)}, 35));
      if (o.town) columns.push_back(column({" Localidad"}, {leftOf(a, "Localidad", 15)}, 15));
      if (o.province) columns.push_back(column({" Provincia"}, {leftOf(a, "Provincia", 10)}, 10));
      if (o.phone) columns.push_back(column({"Teléfono"}, {output::field(a, "Telefono1")}, 10, "CENTER"));
      // The text comes from paymentText per record, cut to the column's 23 by the report.
      if (o.account)
        columns.push_back(column({"Forma Pago / Cta."}, {[&a] { return CellValue(paymentText(a)); }}, 23));
      if (o.votes) columns.push_back(votes());
      if (o.surface) columns.push_back(surface());
      break;
    // Each column here has two titles and two producers, one per printed line of a record.
    case ListingLayout::kTwoLines:
      columns.push_back(number("Núm."));
      columns.push_back(column(
          {" Apellidos y Nombre o Razón Social", "NIF o CIF - Votos - Superficie"},
          {leftOf(a, "Nombre", 30),
           [&a] {
             // Votos is joined as raw text, not through VAL. Superficie is formatted 7 wide with 2
             // decimals.
             return CellValue(a.getText("Nif") + "   -   " + a.getText("Votos") + "   - " +
                              output::STR(a.getNumber("Superficie"), 7, 2));
           }},
          32));
      columns.push_back(column({"Domicilio", "C.Postal - Localidad - Teléfono"},
                               {[&a] { return CellValue(ALLTRIM(a.getText("Domicilio"))); },
                                [&a] {
                                  // Cpostal is not trimmed; town is trimmed before the phone is
                                  // appended.
                                  return CellValue(a.getText("Cpostal") + "-" + ALLTRIM(a.getText("Localidad")) +
                                                   " - " + a.getText("Telefono1"));
                                }},
                               42));
      break;
  }
  // Double spacing: every record takes one more, empty, line.
  if (o.doubleSpacing && !columns.empty())
    columns.front().data.push_back([] { return CellValue(std::string()); });
  // Layout 2 with every switch off returns no columns at all.
  return columns;
}

bool setMarca(ui::UiPort& ui, store::WorkArea& socios, bool value, const store::Sleeper& sleep) {
  // Writes Marca under the record-lock idiom of ui::writeRecord; true only when the value was
  // written.
  return ui::writeRecord(ui, socios, [value](store::WorkArea& a) { a.put("Marca", value); }, {.sleep = sleep});
}

}  // namespace

std::string selectedCountText(size_t count) { return std::to_string(count) + " socios seleccionados"; }

// Layout is not read, so it stays kVotes, the ListingOptions default; the font also keeps its
// default.
ListingOptions readListingOptions(store::Workspace& ws, store::Date today) {
  const store::WorkArea& f = config::configurationRecord(ws);
  ListingOptions o;
  o.title = f.getText("LTitu");
  o.date = today;
  o.doubleSpacing = f.getLogical("LDoble");
  o.rowLines = f.getLogical("LFila");
  o.preview = f.getLogical("PrevisuC");
  for (const ColumnSwitch& s : kColumnSwitches) o.*s.value = f.getLogical(s.field);
  return o;
}

bool storeListingOptions(ui::UiPort& ui, store::Workspace& ws, const ListingOptions& o,
                         const store::Sleeper& sleep) {
  return ui::writeRecord(
      ui, config::configurationRecord(ws),
      [&o](store::WorkArea& f) {
        // The title is padded to the field's 40 characters.
        f.put("LTitu", output::PADR(o.title, 40));
        f.put("LDoble", o.doubleSpacing);
        f.put("LFila", o.rowLines);
        f.put("PrevisuC", o.preview);
        for (const ColumnSwitch& s : kColumnSwitches) f.put(s.field, o.*s.value);
      },
      {.sleep = sleep});
}

std::vector<uint32_t> markMembers(ui::UiPort& ui, store::WorkArea& socios, const std::vector<uint32_t>& records,
                                  const store::Sleeper& sleep) {
  // Held for the whole walk so the area ends where it started, as the header states.
  Standing standing(socios);
  std::vector<uint32_t> marked;
  for (uint32_t recno : records) {
    socios.DBGOTO(recno);
    // A record number past the table lands on Eof and is skipped without a message.
    if (socios.Eof()) continue;
    // Only written records enter marked, in the given order. A number repeated in records is
    // marked and listed twice.
    if (setMarca(ui, socios, true, sleep)) marked.push_back(recno);
  }
  return marked;
}

void clearMarks(ui::UiPort& ui, store::WorkArea& socios, const store::Sleeper& sleep) {
  Standing standing(socios);
  // Walks only what the active order and filter show. A marked member hidden by the filter keeps
  // its mark.
  for (socios.DBGOTOP(); !socios.Eof(); socios.DBSKIP())
    if (socios.getLogical("Marca")) setMarca(ui, socios, false, sleep);
}

bool REPORTETRA(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, store::WorkArea& socios,
                const ListingOptions& o, const std::vector<uint32_t>& listed) {
  Standing standing(socios);
  const std::string community = output::utf8FromCp1252(communityData(ws).name);
  const std::string title =
      output::utf8FromCp1252(ALLTRIM(o.title)) + (ALLTRIM(o.title).empty() ? "" : " ") + output::DTOC(o.date);

  output::ReportHeading heading;
  heading.titleLines = {output::text(title)};
  // An empty community name becomes a single blank, so the header line always has text.
  heading.headerLines = {output::text(community.empty() ? std::string(" ") : community)};
  heading.fonts = {o.font};
  heading.documentName = std::string(kListingDocument);
  auto report = output::RPTBEGIN(job, ui, std::move(heading));
  output::TReport* r = report.get();
  // The footer reads r->nPage when each page is drawn, three wide.
  r->footerLines = {[r] { return "Página: " + output::STR(r->nPage, 3); }};
  for (TRColumn& c : layoutColumns(socios, o)) output::RPTADDCOLUMN(*r, std::move(c));
  output::RPTEND(*r);
  if (o.rowLines) {
    r->CellView();
    // The signature column of the votes sheet stays without rules.
    if (o.layout == ListingLayout::kVotes) r->columns.back()->grid = false;
  }

  // A set gives constant-time lookups. Printing follows the area's order, not the order of listed.
  const std::unordered_set<uint32_t> wanted(listed.begin(), listed.end());
  socios.DBGOTOP();
  // Records not in listed are skipped by the condition. The result is false when the user declines
  // a report too wide for the page.
  return r->Activate(socios, [&] { return wanted.count(socios.RECNO()) > 0; });
}

bool printMemberListing(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, store::WorkArea& socios,
                        const ListingOptions& options, const std::vector<uint32_t>& records,
                        const store::Sleeper& sleep) {
  // The same mark, report and clear sequence IMPRECLI runs, without the dialog.
  const std::vector<uint32_t> marked = markMembers(ui, socios, records, sleep);
  const bool printed = REPORTETRA(job, ui, ws, socios, options, marked);
  clearMarks(ui, socios, sleep);
  return printed;
}

// --- Postal addresses ------------------------------------------------------------

AddressOptions readAddressOptions(store::Workspace& ws) {
  const store::WorkArea& f = config::configurationRecord(ws);
  return {f.getLogical("PrevisuC"), f.getLogical("Remite")};
}

MemberPrintOptions readMemberPrintOptions(store::Workspace& ws) {
  const store::WorkArea& f = config::configurationRecord(ws);
  // RutaDoc is trimmed on the right only.
  return {output::RTRIM(f.getText("RutaDoc")), f.getLogical("PrevisuC"), f.getLogical("Remite"),
          f.getLogical("PreWord")};
}

bool storeMemberPrintOptions(ui::UiPort& ui, store::Workspace& ws, const MemberPrintOptions& o,
                             const store::Sleeper& sleep) {
  return ui::writeRecord(
      ui, config::configurationRecord(ws),
      [&o](store::WorkArea& f) {
        // Padded to the field's 100 characters.
        f.put("RutaDoc", output::PADR(o.document, 100));
        f.put("PrevisuC", o.preview);
        f.put("Remite", o.sender);
        f.put("PreWord", o.showWord);
      },
      {.sleep = sleep});
}

std::string addressName(const store::WorkArea& a) {
  const bool company = a.getText("Sexo") == "E";
  std::string name;
  // A company whose table has no Razon field, or whose Razon is blank, falls back to Nombre.
  if (company && a.fieldIndex("Razon") >= 0) {
    name = ALLTRIM(a.getText("Razon"));
  } else if (!company) {
    // Blank parts are skipped, so Nomb "Ana", Ape1 "" and Ape2 "Ruiz" give "Ana Ruiz".
    for (const char* part : {"Nomb", "Ape1", "Ape2"}) {
      const std::string p = ALLTRIM(a.getText(part));
      if (p.empty()) continue;
      if (!name.empty()) name += ' ';
      name += p;
    }
  }
  return name.empty() ? ALLTRIM(a.getText("Nombre")) : name;
}

std::string postalTown(std::string_view cpostal, std::string_view town, std::string_view province) {
  // The postal code is used as given. "28001", "Madrid " and "" give "28001-Madrid"; province
  // "Madrid" adds " (Madrid)".
  std::string line = std::string(cpostal) + "-" + ALLTRIM(town);
  const std::string p = ALLTRIM(province);
  if (!p.empty()) line += " (" + p + ")";
  return line;
}

CommunityData communityData(store::Workspace& ws) {
  const store::WorkArea& f = config::configurationRecord(ws);
  const auto t = [&f](const char* field) { return ALLTRIM(f.getText(field)); };
  // The values follow the member order of CommunityData: name, address, cpostal, town, province,
  // phone, email.
  return {t("CoNombre"), t("CoDomi"), t("CoCpostal"), t("CoLoca"), t("CoProvin"), t("CoTele"), t("CoMail")};
}

void IMPRESENAS(output::PageCanvas& job, store::Workspace& ws, std::string_view table,
                const std::vector<uint32_t>& records, bool sender) {
  store::WorkArea& area = ws.area(std::string(table));
  Standing standing(area);
  const CommunityData co = communityData(ws);
  const output::PrintFont small{"Arial", 8};
  const output::PrintFont normal{"Arial", 10};
  const auto say = [&job](double row, double col, const std::string& cp1252, const output::PrintFont& font) {
    job.CmSay(row, col, output::utf8FromCp1252(cp1252), &font);
  };
  // The A4 page size is set once, before the first page.
  job.SetSize(output::kA4WidthTenthsMm, output::kA4LengthTenthsMm);
  for (uint32_t recno : records) {
    area.DBGOTO(recno);
    // A missing record gets no page.
    if (area.Eof()) continue;
    job.StartPage();
    if (sender) {
      say(1.2, 1.2, co.name, small);
      say(1.6, 1.2, co.address, small);
      say(2.0, 1.2, postalTown(co.cpostal, co.town, co.province), small);
      if (!co.phone.empty()) say(2.4, 1.2, "Tfnos.: " + co.phone, small);
      if (!co.email.empty()) say(2.8, 1.2, "E-mail : " + co.email, small);
    }
    // The address block starts at column 11.2, with the member number at column 18 on the first
    // row.
    say(6.2, 11.2, area.getText("Tratami"), normal);
    say(6.2, 18, area.getText("NumSocio"), normal);
    say(6.8, 11.2, addressName(area), normal);
    say(7.3, 11.2, area.getText("Domicilio"), normal);
    say(7.8, 11.2, postalTown(area.getText("Cpostal"), area.getText("Localidad"), area.getText("Provincia")),
        normal);
    job.EndPage();
  }
}

std::vector<uint32_t> visibleMembers(store::WorkArea& socios) {
  Standing standing(socios);
  std::vector<uint32_t> records;
  // The records come in the area's active order, filtered as the browser shows them.
  for (socios.DBGOTOP(); !socios.Eof(); socios.DBSKIP()) records.push_back(socios.RECNO());
  return records;
}

}  // namespace canalix::members
