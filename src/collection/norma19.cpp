// The Norma 19 remittance file. Every record is 162 characters followed by
// CR LF, and the file ends with one byte 0x1A. Positions count from 1; a
// position no field names is a blank; texts are cut on the right.
//
//   record                 code  fields
//   presenter header       5180  5 tax id(9) 14 suffix(3) 17 issue date DDMMYY
//                                29 community name(40) 89 bank and branch of the credit account(8)
//   ordering-party header  5380  5 tax id 14 suffix 17 issue date 23 charge date
//                                29 community name(40) 69 credit account(20) 97 "01"
//   individual record      5680  5 tax id 14 suffix 25 NumSocio(4) 29 Nombre(40)
//                                69 Cuenta(20) 89 amount(10) 115 Concepto(25)
//                                141 "R." Numparcela(5) "/" NumRecibo(2) "/" Ano(4)
//   readings record        5681  5 tax id 14 suffix 69 "Lectura actual : " 86 ActMetros(8)
//                                94 "  Lectura anterior : " 115 AntMetros(8)
//                                123 "  Consumo : " 135 Consumo(8)
//   ordering-party total   5880  5 tax id 14 suffix 89 sum(10) 105 debits(10) 115 records of the party(10)
//   general total          5980  5 tax id 14 suffix 69 "0001" 89 sum(10) 105 debits(10) 115 records of the file(10)
//
// Amounts are cents filled with zeros to ten; counts zeros to ten; an
// empty date is six blanks. The layouts below are these tables.
#include "collection/norma19.h"

#include <cstdio>

#include "collection/xml_reader.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::collection {

using output::ALLTRIM;

namespace {

// Every layout lambda reads this one context. h is bound for the whole run. r is null until the
// first receipt, so only kIndividual and kReadings, laid after r is set, dereference it. sum,
// debits and the two record counts are filled by norma19Records before the totals are laid.
struct Row {
  const Norma19Header& h;
  const RemittanceReceipt* r = nullptr;
  int64_t sum = 0;
  int debits = 0;
  int partyRecords = 0;
  int fileRecords = 0;
};

// Each part is taken modulo 100 so it stays two digits; 7 March 2024 gives "070324". An empty date
// gives six blanks.
std::string ddmmyy(store::Date d) {
  if (d.empty()) return std::string(6, ' ');
  char b[16];
  std::snprintf(b, sizeof b, "%02d%02d%02d", output::DAY(d) % 100, output::MONTH(d) % 100, output::YEAR(d) % 100);
  return b;
}
// Pads the decimal count on the left with zeros to ten characters; 7 gives "0000000007".
std::string count10(int n) { return output::PADL(std::to_string(n), 10, '0'); }
std::string right8(double v) { return output::STR(v, 8); }

using F = FieldLayout<Row>;

// Each entry is a 1-based start position, a width and the text for it; layRecord places them into
// a record of kNorma19Width characters.
constexpr F kPresenter[] = {
    {1, 4, [](const Row&) { return std::string("5180"); }},
    {5, 9, [](const Row& c) { return c.h.cif; }},
    {14, 3, [](const Row& c) { return c.h.suffix; }},
    {17, 6, [](const Row& c) { return ddmmyy(c.h.issueDate); }},
    {29, 40, [](const Row& c) { return c.h.name; }},
    {89, 8, [](const Row& c) { return c.h.account; }},
};
constexpr F kPartyHeader[] = {
    {1, 4, [](const Row&) { return std::string("5380"); }},
    {5, 9, [](const Row& c) { return c.h.cif; }},
    {14, 3, [](const Row& c) { return c.h.suffix; }},
    {17, 6, [](const Row& c) { return ddmmyy(c.h.issueDate); }},
    {23, 6, [](const Row& c) { return ddmmyy(c.h.chargeDate); }},
    {29, 40, [](const Row& c) { return c.h.name; }},
    {69, 20, [](const Row& c) { return c.h.account; }},
    {97, 2, [](const Row&) { return std::string("01"); }},
};
// Laid once per debited receipt, with row.r pointing at that receipt.
constexpr F kIndividual[] = {
    {1, 4, [](const Row&) { return std::string("5680"); }},
    {5, 9, [](const Row& c) { return c.h.cif; }},
    {14, 3, [](const Row& c) { return c.h.suffix; }},
    {25, 4, [](const Row& c) { return c.r->numSocio; }},
    {29, 40, [](const Row& c) { return c.r->nombre; }},
    {69, 20, [](const Row& c) { return c.r->cuenta; }},
    {89, 10, [](const Row& c) { return centsField(c.r->cents, 10); }},
    {115, 25, [](const Row& c) { return c.r->concepto; }},
    {141, 2, [](const Row&) { return std::string("R."); }},
    {143, 5, [](const Row& c) { return c.r->numparcela; }},
    {148, 1, [](const Row&) { return std::string("/"); }},
    {149, 2, [](const Row& c) { return c.r->numRecibo; }},
    {151, 1, [](const Row&) { return std::string("/"); }},
    {152, 4, [](const Row& c) { return c.r->ano; }},
};
// Follows its individual record only when the header asks for readings, and reads the same row.r.
constexpr F kReadings[] = {
    {1, 4, [](const Row&) { return std::string("5681"); }},
    {5, 9, [](const Row& c) { return c.h.cif; }},
    {14, 3, [](const Row& c) { return c.h.suffix; }},
    {69, 17, [](const Row&) { return std::string("Lectura actual : "); }},
    {86, 8, [](const Row& c) { return right8(c.r->actMetros); }},
    {94, 21, [](const Row&) { return std::string("  Lectura anterior : "); }},
    {115, 8, [](const Row& c) { return right8(c.r->antMetros); }},
    {123, 12, [](const Row&) { return std::string("  Consumo : "); }},
    {135, 8, [](const Row& c) { return right8(c.r->consumo); }},
};
constexpr F kPartyTotal[] = {
    {1, 4, [](const Row&) { return std::string("5880"); }},
    {5, 9, [](const Row& c) { return c.h.cif; }},
    {14, 3, [](const Row& c) { return c.h.suffix; }},
    {89, 10, [](const Row& c) { return centsField(c.sum, 10); }},
    {105, 10, [](const Row& c) { return count10(c.debits); }},
    {115, 10, [](const Row& c) { return count10(c.partyRecords); }},
};
constexpr F kGeneralTotal[] = {
    {1, 4, [](const Row&) { return std::string("5980"); }},
    {5, 9, [](const Row& c) { return c.h.cif; }},
    {14, 3, [](const Row& c) { return c.h.suffix; }},
    {69, 4, [](const Row&) { return std::string("0001"); }},
    {89, 10, [](const Row& c) { return centsField(c.sum, 10); }},
    {105, 10, [](const Row& c) { return count10(c.debits); }},
    {115, 10, [](const Row& c) { return count10(c.fileRecords); }},
};

}  // namespace

std::vector<std::string> norma19Records(const Norma19Header& h, const std::vector<RemittanceReceipt>& debited) {
  // r stays null for the presenter and party headers, which read only the header.
  Row row{h};
  std::vector<std::string> out{layRecord(kNorma19Width, kPresenter, row), layRecord(kNorma19Width, kPartyHeader, row)};
  for (const RemittanceReceipt& r : debited) {
    row.r = &r;
    out.push_back(layRecord(kNorma19Width, kIndividual, row));
    if (h.readings) out.push_back(layRecord(kNorma19Width, kReadings, row));
    // The totals are accumulated after the receipt's records are laid. debits counts receipts, not
    // the readings records.
    row.sum += r.cents;
    ++row.debits;
  }
  // With 3 receipts and no readings, out holds 2 + 3 = 5. That is 4 records after the presenter,
  // plus the party total still to come, so partyRecords is 5. fileRecords is 5 + 2 = 7, counting
  // both totals. With readings, out holds 8, giving 8 and 10.
  row.partyRecords = int(out.size());  // all but the presenter, and the party's total to come
  row.fileRecords = int(out.size()) + 2;
  out.push_back(layRecord(kNorma19Width, kPartyTotal, row));
  out.push_back(layRecord(kNorma19Width, kGeneralTotal, row));
  return out;
}

std::string norma19File(const std::vector<std::string>& records) {
  return recordLines(records) + '\x1A';
}

// FRECU2 is moved to record 1, its configuration record. RECIBOS is read where it stands and is
// not moved. With NumRecibo "03" and year 2024, the name is "R03A2024".
Norma19Options norma19Defaults(store::Workspace& ws, int year) {
  store::WorkArea& f = ws.area("FRECU2");
  store::WorkArea& r = ws.area("RECIBOS");
  f.DBGOTO(1);
  Norma19Options o;
  o.fileName = "R" + r.getText("NumRecibo") + "A" + output::STR(double(year), 4);
  o.folder = ALLTRIM(f.getText("Ruta19"));
  // An empty folder falls back to "A:". A blank Abono19 falls back to CoCuen1, and a blank Subfijo
  // falls back to "001".
  if (o.folder.empty()) o.folder = "A:";
  o.showListing = f.getLogical("VerFi19");
  o.includeReadings = f.getLogical("Incluir");
  o.chargeDate = r.getDate("FCargo");
  o.issueDate = r.getDate("FEmision");
  o.account = f.getText("Abono19");
  if (ALLTRIM(o.account).empty()) o.account = f.getText("CoCuen1");
  o.suffix = f.getText("Subfijo");
  if (ALLTRIM(o.suffix).empty()) o.suffix = "001";
  return o;
}

namespace {

// Without asking, or when the file does not exist, writing is allowed. exists with an error_code
// does not throw; an error counts as not existing. The question defaults to No.
bool mayWrite(ui::UiPort& ui, const std::filesystem::path& destination, std::string_view folder, bool ask) {
  std::error_code ec;
  if (!ask || !std::filesystem::exists(destination, ec)) return true;
  return ui.yesNo(overwriteQuestion(output::utf8FromCp1252(destination.filename().string()), output::utf8FromCp1252(folder)),
                  "Seleccione una opción", ui::DefaultAnswer::kNo);
}

}  // namespace

// The out parameter reads kRefused for the three alerts, then becomes kCancelled once the checks
// pass. An empty returned path then means either kind of refusal, and the caller returns
// `refused`.
std::filesystem::path checkRemittance(ui::UiPort& ui, size_t selected, std::string_view fileName,
                                      std::string_view extension, std::string_view folder, std::string_view account,
                                      std::string_view noAccount, bool askOverwrite, RemittanceResult& refused) {
  refused = RemittanceResult::kRefused;
  if (selected == 0) {
    ui.alert(kNoSelection, kAttention2);
    return {};
  }
  if (ALLTRIM(folder).empty()) {
    ui.alert(kNoFolder, kAttention2);
    return {};
  }
  if (ALLTRIM(account).empty()) {
    ui.alert(noAccount, kAttention2);
    return {};
  }
  std::string name = ALLTRIM(fileName);
  // A name that already ends in the extension (any case) keeps it as it is.
  const bool hasExtension = name.size() > extension.size() &&
                            output::UPPER(name.substr(name.size() - extension.size())) == extension;
  const std::filesystem::path destination =
      destinationFolder(folder) / (hasExtension ? name : name + std::string(extension));
  refused = RemittanceResult::kCancelled;
  if (!mayWrite(ui, destination, folder, askOverwrite)) return {};
  return destination;
}

std::string notGeneratedMessage(std::string_view fileName) {
  return "El fichero " + std::string(fileName) + " no ha sido generado. Debe señalar, al menos, un recibo.";
}

// With nothing debited, the user is told and nothing is written; listing.end is not reached.
// Otherwise the records and listing lines go through a WorkTables named "HACIDIS" before
// placement.
RemittanceResult writeRemittance(ui::UiPort& ui, store::Workspace& ws, const std::filesystem::path& destination,
                                 std::string_view folder, int debited, const std::vector<std::string>& records,
                                 int width, std::string_view terminator, Listing& listing, int64_t total,
                                 bool showListing, const RemittanceRun& run, const std::string* xml) {
  if (debited == 0) {
    ui.info(notGeneratedMessage(output::utf8FromCp1252(destination.filename().string())), "Información");
    return RemittanceResult::kNothingDebited;
  }
  listing.end(total);
  WorkTables work("HACIDIS", width);
  for (const std::string& r : records) work.addRecord(r);
  for (const std::string& l : listing.lines()) work.addListing(l);
  // With XML, the written text is parsed back. The validator returns an empty string on success
  // and an error message otherwise. Without XML, the exported records plus `terminator` are
  // written.
  const Placed placed =
      xml ? placeRemittance(ws.env(), destination, *xml,
                            [](const std::string& written) {
                              XmlElement root;
                              std::string error;
                              return parseXml(written, root, error) ? std::string()
                                                                    : "el fichero grabado no es un XML válido: " + error;
                            })
          : placeRemittance(ws.env(), destination, work.exportRecords() + std::string(terminator));
  if (!placed.ok) {
    // Two falling tones come before the stop message when the file could not be placed.
    ui.tone(400, 200);
    ui.tone(200, 200);
    ui.stop(placed.error, "¡¡¡ Atención !!!");
    return RemittanceResult::kNotWritten;
  }
  announce(ui, run.announcer,
           Announcement{destination.filename().string(), output::utf8FromCp1252(ALLTRIM(folder)), showListing,
                        output::utf8FromCp1252(work.exportListing())});
  return RemittanceResult::kWritten;
}

RemittanceResult NORMA19(ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records,
                         const Norma19Options& o, const RemittanceRun& run) {
  RemittanceResult refused;
  const std::filesystem::path destination = checkRemittance(ui, records.size(), o.fileName, ".N19", o.folder, o.account,
                                                            kNorma19NoAccount, run.askOverwrite, refused);
  // The checks run before the configuration is written, so a refused or cancelled run leaves
  // FRECU2 unchanged.
  if (destination.empty()) return refused;

  store::WorkArea& f = ws.area("FRECU2");
  f.DBGOTO(1);
  // The chosen options are written into the configuration record through ui::writeRecord, so the
  // next norma19Defaults offers them again.
  ui::writeRecord(ui, f, [&](store::WorkArea& f) {
    f.put("VerFi19", o.showListing);
    f.put("Ruta19", ALLTRIM(o.folder));
    f.put("Abono19", o.account);
    f.put("Subfijo", o.suffix);
    f.put("Incluir", o.includeReadings);
  }, {.sleep = run.sleep});

  // The tax id and name are read from FRECU2 after the write, and the suffix and account come from
  // the options just saved.
  const Norma19Header h{f.getText("CoCif"), o.suffix, f.getText("CoNombre"), o.account, o.issueDate, o.chargeDate,
                        o.includeReadings};
  const std::vector<RemittanceReceipt> receipts = readSelection(ws, records);
  const Inclusion inc = decideInclusion(ui, receipts);

  Listing listing;
  // The community name is cut to the 40 characters the records give it.
  listing.begin(h.name.substr(0, 40));
  std::vector<RemittanceReceipt> debited;
  int64_t sum = 0;
  // Every selected receipt goes into the listing with its debited and paid marks. Only debited
  // ones reach the records and the sum, which is in cents.
  for (size_t i = 0; i < receipts.size(); ++i) {
    listing.receipt(receipts[i], inc.debited[i], inc.paid[i]);
    if (!inc.debited[i]) continue;
    debited.push_back(receipts[i]);
    sum += receipts[i].cents;
  }
  return writeRemittance(ui, ws, destination, o.folder, int(debited.size()), norma19Records(h, debited), kNorma19Width,
                         "\x1A", listing, sum, o.showListing, run);
}

}  // namespace canalix::collection
