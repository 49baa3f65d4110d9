// The parts the Norma 19 and SEPA remittances share; see remittance.h.
#include "collection/remittance.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>

#include "output/cp1252.h"
#include "output/report.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "store/file_layer.h"
#include "store/work_folder.h"

namespace canalix::collection {

using output::ALLTRIM;
using output::PADR;

// Copies the current record's fields; the amount ITotalyR becomes whole cents so remittance totals
// are summed as integers.
RemittanceReceipt readRemittanceReceipt(const store::WorkArea& r) {
  RemittanceReceipt x;
  x.recno = r.RECNO();
  x.pago = int(r.getNumber("Pago"));
  x.cuenta = r.getText("Cuenta");
  x.nombre = r.getText("Nombre");
  x.numSocio = r.getText("NumSocio");
  x.nif = r.getText("Nif");
  x.numparcela = r.getText("Numparcela");
  x.numRecibo = r.getText("NumRecibo");
  x.ano = r.getText("Ano");
  x.concepto = r.getText("Concepto");
  x.cents = toCents(r.getNumber("ITotalyR"));
  x.actMetros = r.getNumber("ActMetros");
  x.antMetros = r.getNumber("AntMetros");
  x.consumo = r.getNumber("Consumo");
  x.fPago = r.getDate("FPago");
  x.tAdeudo = r.getText("TAdeudo");
  x.rMandato = r.getText("RMandato");
  x.bicBanco = r.getText("BICBanco");
  x.fMandato = r.getDate("FMandato");
  return x;
}

// Deleted records and numbers that were not read are dropped, and the order and repeats of
// `records` are kept: records {7, 3, 7} with 3 deleted give {7, 7}.
std::vector<RemittanceReceipt> readSelection(store::Workspace& ws, const std::vector<uint32_t>& records) {
  // Read in bulk (a record at a time is a round trip each on the network), kept in the order given.
  std::map<uint32_t, RemittanceReceipt> read;
  ws.area("RECIBOS").forRecords(records, [&](store::WorkArea& r) {
    if (!r.DELETED()) read.emplace(r.RECNO(), readRemittanceReceipt(r));
  });
  std::vector<RemittanceReceipt> out;
  for (const uint32_t n : records)
    if (const auto found = read.find(n); found != read.end()) out.push_back(found->second);
  return out;
}

// CR LF follows every record, including the last; an empty list gives an empty string.
std::string recordLines(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& r : records) bytes += r + "\r\n";
  return bytes;
}

// Debited means payment form 2 and an account that is not blank.
bool isDebited(const RemittanceReceipt& r) { return r.pago == 2 && !ALLTRIM(r.cuenta).empty(); }

// llround rounds halves away from zero: -0.125 becomes -12.5 cents and then -13.
int64_t toCents(double amount) { return int64_t(std::llround(amount * 100.0)); }

// Zero-padded to `width`; a negative value keeps its minus sign as the first character and pads
// the digits to width - 1: 1234 at width 10 gives "0000001234", -1234 gives "-000001234".
std::string centsField(int64_t cents, int width) {
  const std::string digits = std::to_string(cents < 0 ? -cents : cents);
  if (cents < 0) return "-" + output::PADL(digits, width - 1, '0');
  return output::PADL(digits, width, '0');
}

int Inclusion::count() const {
  int n = 0;
  for (const bool d : debited) n += d ? 1 : 0;
  return n;
}

// Singular for one receipt, otherwise the count with the plural verb: 3 gives "3 recibos ... ya
// tienen".
std::string paidQuestion(int paidCount) {
  const std::string which = paidCount == 1 ? "1 recibo con forma de pago adeudo en cuenta ya tiene"
                                           : std::to_string(paidCount) +
                                                 " recibos con forma de pago adeudo en cuenta ya tienen";
  return "Atención:\r\n" + which + " fecha de pago.\r\n\r\n¿ Quiere incluirlos también en el fichero?";
}

// Already paid means debited and with a payment date. The user is asked only when at least one
// exists, with No as the default. Yes clears every paid flag so all debited receipts go in; No
// takes the paid ones out of debited. Example: three debited receipts, the third with a date,
// answered No, give debited {1, 1, 0} and paid {0, 0, 1}.
Inclusion decideInclusion(ui::UiPort& ui, const std::vector<RemittanceReceipt>& receipts) {
  Inclusion inc;
  int paid = 0;
  for (const RemittanceReceipt& r : receipts) {
    inc.debited.push_back(isDebited(r));
    const bool isPaid = isDebited(r) && !r.fPago.empty();
    inc.paid.push_back(isPaid);
    paid += isPaid ? 1 : 0;
  }
  const bool includePaid = paid > 0 && ui.yesNo(paidQuestion(paid), kPaidQuestionTitle, ui::DefaultAnswer::kNo);
  for (size_t i = 0; i < receipts.size(); ++i) {
    if (includePaid) inc.paid[i] = false;
    if (inc.paid[i]) inc.debited[i] = false;
  }
  return inc;
}

// --- Listing ---------------------------------------------------------------------

namespace {
// A line of dashes as wide as the listing.
std::string rule() { return std::string(kListingWidth, '-'); }
// The cents are shown as units with two decimals, without surrounding blanks.
std::string amountText(int64_t cents) { return ALLTRIM(output::STR(double(cents) / 100.0, 12, 2)); }
// Keeps at most `width` bytes from the start; shorter text is left as it is.
std::string cut(std::string_view text, size_t width) { return std::string(text.substr(0, std::min(width, text.size()))); }
}  // namespace

void Listing::begin(std::string_view heading) {
  lines_.push_back(rule());
  lines_.push_back(cut("  " + std::string(heading), kListingWidth));
  lines_.push_back(rule());
}

void Listing::receipt(const RemittanceReceipt& r, bool debited, bool alreadyPaid) {
  // The name is cut to 40 bytes before trimming, so long names stay aligned with the amounts.
  std::string line = "  " + ALLTRIM(cut(r.nombre, 40));
  if (debited)
    line += " - " + amountText(r.cents);
  else if (alreadyPaid)
    line += output::cp1252FromUtf8(kAlreadyPaid) + output::DTOC(r.fPago);
  else
    line += output::cp1252FromUtf8(kNotIncluded);
  lines_.push_back(cut(line, kListingWidth));
}

void Listing::end(int64_t totalCents) {
  lines_.push_back(rule());
  lines_.push_back(" Importe total :  " + amountText(totalCents));
  lines_.push_back(rule());
}

std::string Listing::text() const {
  std::string out;
  for (const std::string& l : lines_) out += l + "\r\n";
  return out;
}

// --- Work tables ---------------------------------------------------------------------

WorkTables::WorkTables(std::string_view recordsTable, int recordWidth)
    : folder_(store::privateWorkFolder()), recordsAlias_(recordsTable), listingAlias_(std::string(recordsTable) + "2") {
  // A workspace of its own over the private work folder, so these tables never meet the program's
  // open areas.
  ws_ = std::make_unique<store::Workspace>(folder_);
  // Two tables with a single character field Datos: records at `recordWidth`, and the listing
  // under the same alias plus "2" at listing width ("REMLIS" gives "REMLIS2").
  for (const auto& [alias, width] : {std::pair{recordsAlias_, recordWidth}, std::pair{listingAlias_, kListingWidth}}) {
    ws_->DBCREATE(alias + ".DBF", {{"Datos", 'C', width, 0}});
    ws_->DBUSEAREA(true, alias + ".DBF", alias, false, false, store::OpenIndex::kNone);
  }
}

WorkTables::~WorkTables() {
  // The areas are closed before their files are removed; removal failures are ignored through
  // `ec`.
  ws_->DBCLOSEALL();
  std::error_code ec;
  for (const std::string& alias : {recordsAlias_, listingAlias_}) std::filesystem::remove(folder_ / (alias + ".DBF"), ec);
}

void WorkTables::addRecord(std::string_view record) {
  store::WorkArea& a = ws_->area(recordsAlias_);
  // Each line is committed as it is added; only records, not listing lines, are counted in
  // records_.
  a.DBAPPEND();
  a.put("Datos", std::string(record));
  a.DBCOMMIT();
  ++records_;
}

void WorkTables::addListing(std::string_view line) {
  store::WorkArea& a = ws_->area(listingAlias_);
  a.DBAPPEND();
  a.put("Datos", std::string(line));
  a.DBCOMMIT();
}

std::string WorkTables::exportTable(const std::string& alias) {
  store::WorkArea& a = ws_->area(alias);
  std::vector<std::string> rows;
  // No index is opened on these tables, so rows come out in the order they were added, each padded
  // to the field width.
  for (a.DBGOTOP(); !a.Eof(); a.DBSKIP()) rows.push_back(a.getText("Datos"));
  return recordLines(rows);
}

std::string WorkTables::exportRecords() { return exportTable(recordsAlias_); }

std::string WorkTables::exportListing() {
  // The listing's lines are shown as written, without the blanks that fill the field.
  std::string out;
  store::WorkArea& a = ws_->area(listingAlias_);
  for (a.DBGOTOP(); !a.Eof(); a.DBSKIP()) out += output::RTRIM(a.getText("Datos")) + "\r\n";
  return out;
}

// --- Placing the file ------------------------------------------------------------------

Placed placeRemittance(store::FileLayer& env, const std::filesystem::path& destination, const std::string& bytes,
                       const PlacedCheck& verify) {
  // The system error text is added only for a nonzero rc, so the code's own checks, reported as 0,
  // give the message alone.
  const auto fail = [&](std::string_view what, int rc) {
    return Placed{false, "El fichero " + destination.filename().string() + " no ha podido grabarse en la carpeta " +
                             destination.parent_path().string() + ":\r\n" + std::string(what) +
                             (rc ? std::string(" (") + std::strerror(rc) + ")" : std::string())};
  };
  // The file is first made whole in the work folder, where it is read back.
  const std::filesystem::path work = store::privateWorkFolder() / destination.filename();
  // If the work copy cannot be written, nothing in the destination folder has been touched yet.
  if (const int rc = store::writeFileAside(env, work, bytes); rc != 0) return fail("no se pudo escribir la copia de trabajo", rc);

  // The temporary name sits in the destination folder, so the final rename stays within one
  // folder: REMESA.TXT under process 4242 becomes ~REMESA.TXT.4242.tmp.
  const std::filesystem::path temp = destination.parent_path() /
                                     ("~" + destination.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
  int fd = -1;
  int rc = env.open(temp, true, true, fd);
  if (rc != 0) {
    std::error_code ec;
    // The work copy is dropped on this failure as on every other.
    std::filesystem::remove(work, ec);
    return fail("no se pudo crear el fichero en la carpeta", rc);
  }
  uint64_t size = 0;
  // Each step runs only if the previous one succeeded, and rc keeps the first failure.
  rc = env.write(fd, 0, bytes.data(), bytes.size());
  if (rc == 0) rc = env.sync(fd);
  if (rc == 0) rc = env.size(fd, size);
  // The handle is closed whatever happened above.
  env.close(fd);
  std::string what = "no se pudo escribir el fichero";
  // A file of the wrong length fails with both sizes named in the message.
  if (rc == 0 && size != bytes.size()) {
    what = "el fichero grabado tiene " + std::to_string(size) + " bytes en lugar de " + std::to_string(bytes.size());
    rc = -1;
  }
  if (rc == 0 && verify) {
    // What stands on the disk is read back and checked before it gets its name.
    std::string written(bytes.size(), '\0');
    size_t got = 0;
    int fd2 = -1;
    rc = env.open(temp, false, false, fd2);
    if (rc == 0) {
      rc = env.read(fd2, 0, written.data(), written.size(), got);
      env.close(fd2);
    }
    what = "no se pudo leer el fichero grabado";
    if (rc == 0) {
      // Trimmed to the bytes actually read, so a short file reaches `verify` short; an empty
      // answer from `verify` accepts the file.
      written.resize(got);
      what = verify(written);
      if (!what.empty()) rc = -1;
    }
  }
  if (rc == 0) {
    // The temporary gets the final name only after every write and check has passed.
    rc = env.rename(temp, destination);
    what = "no se pudo dar nombre al fichero";
  }
  if (rc == 0) env.syncDir(destination.parent_path());
  std::error_code ec;
  // The work copy is removed on success and failure alike.
  std::filesystem::remove(work, ec);
  if (rc != 0) {
    // On failure the temporary is removed, so no part-written file stays in the folder.
    env.remove(temp);
    return fail(what, rc > 0 ? rc : 0);
  }
  return Placed{true, {}};
}

// A bare drive root ("C:", "C:\" or "C:/", after trimming) is replaced by HOME, or by the current
// folder when HOME is not set; any other text is used as given, trimmed.
std::filesystem::path destinationFolder(std::string_view folder) {
  std::string f = ALLTRIM(folder);
  const bool driveRoot = f.size() >= 2 && f.size() <= 3 && f[1] == ':' &&
                         (f.size() == 2 || f[2] == '\\' || f[2] == '/');
  if (driveRoot) {
    const char* home = std::getenv("HOME");
    return home ? std::filesystem::path(home) : std::filesystem::current_path();
  }
  return std::filesystem::path(f);
}

std::string overwriteQuestion(std::string_view name, std::string_view folder) {
  return "Atención:\r\nEl fichero " + std::string(name) + " ya existe en la\r\ncarpeta " + std::string(folder) +
         "\r\n\r\n¿ Quiere sobreescribirlo con los recibos seleccionados?";
}

std::string generatedMessage(const Announcement& a) {
  return "El fichero " + a.fileName + " ha sido generado y grabado en la carpeta:\r\n" + std::string(20, ' ') + a.folder;
}

void announce(ui::UiPort& ui, const Announcer& announcer, const Announcement& a) {
  // The listing goes to the announcer only when one is set and the announcement asks for it;
  // otherwise a plain information message is shown.
  if (announcer && a.showListing) {
    announcer(a);
    return;
  }
  ui.info(generatedMessage(a), "Información");
}

}  // namespace canalix::collection

namespace canalix::collection {

std::vector<uint32_t> periodDebitReceipts(store::Workspace& ws, int year, std::string_view number) {
  store::WorkArea& r = ws.area("RECIBOS");
  r.DBSETORDER(r.orderNumber("ANO4"));
  // The period key is the 4-digit year plus the number padded to two zeros: 2024 and "3" give
  // "202403".
  const std::string period = output::STR(double(year), 4) + output::PADL(number, 2, '0');
  r.ORDSCOPE(0, period);
  // Equal lower and upper scopes limit the ANO4 order to that one period.
  r.ORDSCOPE(1, period);
  // The period's keys from the index, its records read in bulk.
  const std::vector<uint32_t> out = r.visibleRecords([](store::WorkArea& a) { return int(a.getNumber("Pago")) == 2; });
  r.ORDSCOPE(0, std::nullopt);
  r.ORDSCOPE(1, std::nullopt);
  // The scope is cleared and the table goes to the top, leaving RECIBOS in the ANO4 order at its
  // first record.
  r.DBGOTOP();
  return out;
}

int fillDemoBics(store::Workspace& ws) {
  // The public BICs of the banks whose accounts the demonstration uses.
  static constexpr std::pair<std::string_view, std::string_view> kBics[] = {
      {"3023", "BCOEESMM023"}, {"2100", "CAIXESBBXXX"}, {"0049", "BSCHESMMXXX"}, {"0182", "BBVAESMMXXX"},
      {"3058", "CCRIESMMXXX"}, {"0081", "BSABESBBXXX"}, {"2038", "CAHMESMMXXX"}, {"0487", "GBMNESMMXXX"},
  };
  store::WorkArea& bic = ws.area("BIC");
  int added = 0;
  for (const auto& [code, value] : kBics) {
    bool held = false;
    // Each code is looked for by a scan of the whole BIC table, comparing trimmed codes.
    for (bic.DBGOTOP(); !bic.Eof() && !held; bic.DBSKIP()) held = ALLTRIM(bic.getText("Codigo")) == code;
    // Codes already held or failed appends are skipped, so a second run adds 0.
    if (held || !bic.DBAPPEND()) continue;
    bic.put("Codigo", std::string(code));
    bic.put("Bic", std::string(value));
    bic.DBRUNLOCK();
    bic.DBCOMMIT();
    ++added;
  }
  // Returns how many codes were added.
  return added;
}

}  // namespace canalix::collection

namespace canalix::collection {

void LISTADOREMESA(output::PageCanvas& job, ui::UiPort& ui, const Announcement& a) {
  WorkTables table("REMLIS", 1);
  // The listing is converted to CP1252 before splitting, to match the table's text.
  const std::string listing = output::cp1252FromUtf8(a.listing);
  // Split at CR LF: "A\r\nB\r\n" and "A\r\nB" both give the lines A and B, since a trailing CR LF
  // adds no empty line.
  for (size_t at = 0; at < listing.size();) {
    size_t end = listing.find("\r\n", at);
    if (end == std::string::npos) end = listing.size();
    table.addListing(listing.substr(at, end - at));
    at = end + 2;
  }
  output::ReportHeading heading;
  heading.titleLines = {output::text("Listado de la remesa " + a.fileName),
                        output::text("Carpeta: " + a.folder + "   Fecha: " + output::DTOC(output::DATE()))};
  heading.fonts = {output::PrintFont{"Liberation Mono", 9}, output::PrintFont{"Arial", 12, true}};
  heading.documentName = "Remesa " + a.fileName;
  const std::unique_ptr<output::TReport> report = output::RPTBEGIN(job, ui, heading);
  store::WorkArea& area = table.listingArea();
  output::TRColumn column;
  column.data = {output::field(area, "Datos")};
  // One left-aligned column as wide as the listing, which prints each stored line as it is.
  column.size = kListingWidth;
  column.alignment = "LEFT";
  output::RPTADDCOLUMN(*report, std::move(column));
  output::RPTEND(*report);
  report->pageTotals = false;
  // The report reads the listing table from its first line.
  area.DBGOTOP();
  report->Activate(area);
}

}  // namespace canalix::collection
