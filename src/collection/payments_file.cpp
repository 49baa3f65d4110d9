/*
 * Turns a bank payments file into written payment dates and a results table. The file is copied to
 * a working copy and split into records at each marker, and each record's fixed-position fields
 * are read and checked. A valid record is matched to its parcel in PARCELAS and its receipt in
 * RECIBOS, and the receipt's payment date is written when the amounts agree and it is unpaid.
 * Every record appends one row to HACIDIS, and the working copy is saved with each processed
 * marker overwritten. REPORTEPAGOS later prints HACIDIS.
 */
#include "collection/payments_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "collection/area_place.h"
#include "collection/receipt_form.h"
#include "collection/remittance.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/report.h"
#include "output/text_format.h"
#include "store/catalogue.h"
#include "store/julian.h"
#include "store/work_folder.h"
#include "ui/record_lock_idiom.h"

namespace canalix::collection {
namespace {

// The fields of a payment record: first position (from the marker's first
// character, 1) and width.
struct PaymentField {
  // First position, counted from 1 at the marker's first character; for example entidad at 23 is
  // read from index 22 of the record body.
  int first;
  int width;
  std::string PaymentRecord::*text;
};

// The last field, referencia, spans positions 77 to 89, which is why a record of
// kPaymentRecordLength (89) characters holds every field; positions 55 to 76 are not read.
constexpr PaymentField kPaymentLayout[] = {
    {8, 15, &PaymentRecord::issuerZone},  // the record's issuer part, not read otherwise
    {23, 4, &PaymentRecord::entidad},
    {27, 4, &PaymentRecord::sucursal},
    {31, 6, &PaymentRecord::fechaP},
    {37, 12, &PaymentRecord::importe},
    {49, 6, &PaymentRecord::fechaLP},
    {77, 13, &PaymentRecord::referencia},
};

// The amounts the results table and RECIBOS hold: at most 999999.99.
constexpr int64_t kLargestCents = 99999999;

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What is wrong with the record whose fields are read; empty when nothing.
std::string checkRecord(PaymentRecord& r, std::string_view issuer, bool complete) {
  // The checks run in order and the first failure is the record's result; paymentDate and cents
  // are set only after the checks before them have passed.
  if (!complete) return "No anotada. Registro incompleto.";
  // The 8-character issuer may stand anywhere in the 15-character issuer zone.
  if (r.issuerZone.find(issuer) == std::string::npos) return "No anotada. La emisora no es la de la Comunidad.";
  if (!allDigits(r.entidad) || !allDigits(r.sucursal)) return "No anotada. Entidad o sucursal no válida.";
  r.paymentDate = paymentFileDate(r.fechaP);
  if (r.paymentDate.empty()) return "No anotada. Fecha de pago no válida.";
  if (!allDigits(r.importe)) return "No anotada. Importe no válido.";
  // The field has at most 12 digits, so the value always fits in int64_t before the size check.
  r.cents = std::stoll(r.importe);
  if (r.cents > kLargestCents) return "No anotada. Importe demasiado grande.";
  if (!allDigits(r.referencia)) return "No anotada. Referencia no válida.";
  // identifierDate is read before fechaLP is checked: six zeros pass the digit check but give an
  // empty date, so such a record stays valid with no identifier date.
  r.identifierDate = paymentFileDate(r.fechaLP);  // read as printed; an unknown due date prints as 000000
  if (!allDigits(r.fechaLP)) return "No anotada. Fecha límite no válida.";
  return {};
}

std::string readWhole(const std::filesystem::path& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  // ok is false when the file cannot be opened, or when the stream reports a read error; an empty
  // file reads as an empty text with ok true.
  ok = bool(in);
  if (!ok) return {};
  std::ostringstream text;
  text << in.rdbuf();
  ok = !in.bad();
  return text.str();
}

void matchPayment(ui::UiPort& ui, store::Workspace& ws, PaymentResult& row, const store::Sleeper& sleep) {
  const PaymentRecord& p = row.record;
  store::WorkArea& parcelas = ws.area("PARCELAS");
  parcelas.DBSETORDER(parcelas.orderNumber("NUMPARCELA"));
  // The found record's Numparcela must equal the parcel exactly; otherwise the row names no parcel
  // and keeps its default member number.
  if (parcelas.DBSEEK(store::Value(row.parcela)) && parcelas.getText("Numparcela") == row.parcela) {
    row.numSocio = parcelas.getText("NumSocio");
    row.nombre = parcelas.getText("Nombre");
  } else {
    row.nombre = std::string(kNoParcel);
  }
  store::WorkArea& recibos = ws.area("RECIBOS");
  recibos.DBSETORDER(recibos.orderNumber("ANO4"));
  // For reference 0042307202400, parcela 00423, mes 07 and ano 2024 give the key 20240700423,
  // compared against Ano, NumRecibo and Numparcela of the found receipt.
  const std::string key = row.ano + row.mes + row.parcela;  // the whole key: no prefix can match
  if (!recibos.DBSEEK(store::Value(key)) || recibos.getText("Ano") + recibos.getText("NumRecibo") +
                                                    recibos.getText("Numparcela") != key)
    return;
  // With no receipt found the result stays empty; otherwise the checks stop at the first amount
  // mismatch, earlier payment, or lock failure.
  if (toCents(recibos.getNumber("ITotalyR")) != p.cents) {
    row.observa = std::string(kAmountsDiffer);
    return;
  }
  const store::Date paid = recibos.getDate("FPago");
  if (!paid.empty()) {
    row.observa = std::string(kPaidBefore) + formDate(paid);
    return;
  }
  // The payment date is written under the record-lock idiom, waiting through `sleep` between
  // retries; only a successful write records the amount as written.
  if (ui::writeRecord(ui, recibos, [&](store::WorkArea& a) { a.put("FPago", p.paymentDate); },
                     ui::LockRequest{.sleep = sleep})) {
    row.observa = std::string(kPaidNow);
    row.written = double(p.cents) / 100.0;
  } else {
    row.observa = std::string(kReceiptLocked);
  }
}

void appendResult(store::WorkArea& t, const std::string& issuer, const PaymentResult& row) {
  const PaymentRecord& p = row.record;
  // Every record gets a row with its raw characters; the checked values are added only for a valid
  // record, and IMPORTETA only when a receipt was written.
  t.DBAPPEND();
  t.put("EMISORA", issuer);
  t.put("ENTIDAD", p.entidad);
  t.put("SUCURSAL", p.sucursal);
  t.put("FECHAP", p.fechaP);
  t.put("IMPORTE", p.importe);
  t.put("FECHALP", p.fechaLP);
  t.put("REFERENCIA", p.referencia);
  if (p.valid()) {
    t.put("FECHAPT", p.paymentDate);
    t.put("IMPORTET", double(p.cents) / 100.0);
    t.put("FECHALPT", p.identifierDate);
  }
  if (row.written) t.put("IMPORTETA", *row.written);
  t.put("PARCELAT", row.parcela);
  t.put("MEST", row.mes);
  t.put("ANOT", row.ano);
  t.put("NumSocio", row.numSocio);
  t.put("Nombre", row.nombre);
  t.put("Observa", output::cp1252FromUtf8(row.observa));
  t.DBRUNLOCK();
}

}  // namespace

store::Date paymentFileDate(std::string_view ddmmyy) {
  // The year is always 20YY: 290224 gives 29 February 2024, while 300224 fails validYmd and gives
  // an empty date.
  if (ddmmyy.size() != 6 || !allDigits(ddmmyy)) return {};
  const int day = std::stoi(std::string(ddmmyy.substr(0, 2)));
  const int month = std::stoi(std::string(ddmmyy.substr(2, 2)));
  const int year = 2000 + std::stoi(std::string(ddmmyy.substr(4, 2)));
  if (!store::validYmd(year, month, day)) return {};
  return store::makeDate(year, month, day);
}

std::vector<PaymentRecord> readPaymentRecords(std::string_view text, std::string_view issuer) {
  std::vector<size_t> markers;
  // Markers are found anywhere in the text, searching again from one character past each hit.
  for (size_t at = text.find(kPaymentMarker); at != std::string_view::npos; at = text.find(kPaymentMarker, at + 1))
    markers.push_back(at);
  std::vector<PaymentRecord> records;
  for (size_t i = 0; i < markers.size(); ++i) {
    PaymentRecord r;
    r.offset = markers[i];
    // The record ends where the text ends or the next record begins.
    const size_t end = i + 1 < markers.size() ? markers[i + 1] : text.size();
    const std::string_view body = text.substr(r.offset, end - r.offset);
    for (const PaymentField& f : kPaymentLayout) {
      const size_t first = size_t(f.first - 1);
      // A field that starts past the body is blank, and one that runs past it is cut short; such a
      // record fails as incomplete anyway.
      r.*f.text = first < body.size() ? std::string(body.substr(first, size_t(f.width))) : std::string();
    }
    // A body is complete when it has at least 89 characters up to the next marker or the end of
    // the text.
    r.fault = checkRecord(r, issuer, body.size() >= kPaymentRecordLength);
    records.push_back(std::move(r));
  }
  return records;
}

std::string communityIssuer(std::string_view coCif) {
  const std::string cif = output::ALLTRIM(coCif);
  if (cif.size() < 2) return {};
  // After trimming, an identifier of fewer than two characters gives no issuer; otherwise the
  // first character is dropped and up to eight more are kept, blank-padded, so X1234567 gives
  // 1234567 followed by a blank.
  return output::PADR(std::string_view(cif).substr(1, 8), 8);
}

std::string paymentReference(const PaymentResult& r) { return r.parcela + "/" + r.mes + "/" + r.ano; }

PaymentsRun processPaymentsFile(ui::UiPort& ui, store::Workspace& ws, const std::filesystem::path& file,
                                store::Sleeper sleep) {
  PaymentsRun run;
  run.issuer = communityIssuer(ws.area("FRECU2").getText("CoCif"));
  if (run.issuer.empty()) {
    // Without an issuer no record could pass its issuer check, so nothing is read.
    ui.alert(kNoIssuer, kAttention);
    run.outcome = PaymentsRun::Outcome::kNoIssuer;
    return run;
  }
  // The working copy: the chosen file itself is never changed.
  const std::filesystem::path work = store::privateWorkFolder() / std::string(kPaymentWorkFile);
  std::error_code ec;
  // The copy replaces any earlier working copy; a failed copy or read ends the run as unreadable.
  std::filesystem::copy_file(file, work, std::filesystem::copy_options::overwrite_existing, ec);
  bool readOk = false;
  std::string text = ec ? std::string() : readWhole(work, readOk);
  if (ec || !readOk) {
    ui.tone(400, 300);
    ui.alert("Error de apertura del fichero " + file.filename().string());
    run.outcome = PaymentsRun::Outcome::kUnreadable;
    return run;
  }
  std::vector<PaymentRecord> records = readPaymentRecords(text, run.issuer);
  // The file is refused only when no record at all carries the issuer; otherwise the records
  // without it become rows carrying their fault.
  if (std::none_of(records.begin(), records.end(),
                   [&](const PaymentRecord& r) { return r.issuerZone.find(run.issuer) != std::string::npos; })) {
    ui.alert(kForeignPaymentsFile, kAttention);
    std::filesystem::remove(work, ec);
    run.outcome = PaymentsRun::Outcome::kForeign;
    return run;
  }
  store::WorkArea& frecu = ws.area("FRECU2");
  ui::writeRecord(
      ui, frecu,
      [&](store::WorkArea& f) {
        // The absolute path is stored as 150-character table text, from which FICHEROPAGOS starts
        // the next chooser.
        f.put("RutaPagos", output::PADR(output::cp1252FromUtf8(std::filesystem::absolute(file, ec).string()), 150));
      },
      ui::LockRequest{.sleep = sleep});

  const store::CatalogueTable* layout = store::findWorkTable(kPaymentsTable, store::WorkUse::kPayments);
  const std::string alias = std::string(kPaymentsTable);
  // HACIDIS is closed if open and created anew, so each run's table holds only this file's rows.
  if (ws.used(alias)) ws.area(alias).DBCLOSEAREA();
  ws.DBCREATE(layout->fileName(), layout->structure());
  ws.DBUSEAREA(true, layout->fileName(), alias, false, false, store::OpenIndex::kNone);
  store::WorkArea& results = ws.area(alias);
  {
    AreaPlace keepParcels(ws.area("PARCELAS"));
    // The receipts are matched over the whole table: the screen's scope and
    // filter are lifted meanwhile and given back afterwards.
    store::WorkArea& recibos = ws.area("RECIBOS");
    AreaPlace keepReceipts(recibos);
    recibos.DBCLEARFILTER();
    // Both the top and bottom scopes are cleared.
    recibos.ORDSCOPE(0, std::nullopt);
    recibos.ORDSCOPE(1, std::nullopt);
    for (PaymentRecord& r : records) {
      // The marker is overwritten in the working copy so it is not read again.
      text.replace(r.offset + 1, 7, "BORRADO");
      PaymentResult row;
      row.record = r;
      const std::string& ref = r.referencia;
      // A valid reference has 13 digits, so its three parts are full; only an invalid row can get
      // short or empty parts.
      row.parcela = ref.substr(0, std::min<size_t>(5, ref.size()));
      row.mes = ref.size() > 5 ? ref.substr(5, 2) : std::string();
      row.ano = ref.size() > 7 ? ref.substr(7, 4) : std::string();
      if (r.valid()) {
        matchPayment(ui, ws, row, sleep);
      } else {
        row.nombre.clear();
        row.observa = r.fault;
      }
      appendResult(results, run.issuer, row);
      run.rows.push_back(std::move(row));
    }
  }
  results.DBCOMMIT();
  results.DBCLOSEAREA();
  // The working copy is rewritten with the marked text; a write failure sounds three tones and
  // shows a message, but the run still counts as done.
  std::ofstream out(work, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    for (int i = 0; i < 3; ++i) ui.tone(400, 200);
    ui.alert("Error cerrando el fichero " + file.filename().string());
  }
  return run;
}

std::string paymentsReportName(std::string_view fileName) {
  return "Listado de pagos del fichero " + std::string(fileName);
}

bool REPORTEPAGOS(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, std::string_view fileName,
                  store::Date fileDate, std::string_view issuer, size_t records) {
  const store::CatalogueTable* layout = store::findWorkTable(kPaymentsTable, store::WorkUse::kPayments);
  // A separate alias opens the HACIDIS that processPaymentsFile created and closed; when it cannot
  // be opened, nothing is drawn and false is returned.
  const std::string alias = "HACIDISR";
  if (!ws.DBUSEAREA(true, layout->fileName(), alias, false, false, store::OpenIndex::kNone)) return false;
  store::WorkArea& area = ws.area(alias);
  output::ReportHeading heading;
  heading.documentName = paymentsReportName(fileName);
  heading.titleLines = {output::text("Fecha del fichero: " + output::DTOC(fileDate))};
  heading.headerLines = {output::text(paymentsReportName(fileName) + " de la emisora " + std::string(issuer) +
                                      " ( " + std::to_string(records) + " recibos ) ")};
  heading.fonts = {output::PrintFont{"Arial", 9, false}};  // at 10 points the columns pass a landscape sheet
  auto report = output::RPTBEGIN(job, ui, std::move(heading));
  output::TReport* r = report.get();
  pageFooter(*r);
  auto text = [&area](const char* f, size_t n) { return cutField(area, f, n); };
  auto column = [r](const char* title, output::ValueProducer data, int size, bool total, const char* align) {
    addResultsColumn(*r, title, std::move(data), size, total, align);
  };
  column("Entid.", output::field(area, "ENTIDAD"), 4, false, "CENTER");
  column("Sucurs.", output::field(area, "SUCURSAL"), 4, false, "CENTER");
  column("F.Pago", output::field(area, "FECHAPT"), 8, false, "CENTER");
  column("Importe", output::field(area, "IMPORTET"), 10, true, "RIGHT");
  column("Anotado", output::field(area, "IMPORTETA"), 10, true, "RIGHT");
  // The reference is rebuilt from its stored parts as parcel/receipt/year, as paymentReference
  // does.
  column("Referencia",
         [&area] {
           return output::CellValue(area.getText("PARCELAT") + "/" + area.getText("MEST") + "/" + area.getText("ANOT"));
         },
         10, false, "CENTER");
  column("Socio", output::field(area, "NumSocio"), 4, false, "");
  column("Nombre", text("Nombre", 35), 25, false, "LEFT");
  column("Observaciones", text("Observa", 37), 27, false, "LEFT");
  output::RPTEND(*r);
  r->CellView();
  area.DBGOTOP();
  const bool drawn = r->Activate(area);
  area.DBCLOSEAREA();
  return drawn;
}

void addResultsColumn(output::TReport& report, const char* title, output::ValueProducer data, int size, bool total,
                      const char* alignment) {
  output::TRColumn c;
  c.titles = {output::text(title)};
  c.data = {std::move(data)};
  c.size = size;
  c.total = total;
  c.alignment = alignment;
  output::RPTADDCOLUMN(report, std::move(c));
}

output::ValueProducer cutField(const store::WorkArea& area, const char* field, size_t n) {
  // The producer keeps a reference to `area`, so the area must outlive it.
  return [&area, field, n] { return output::CellValue(area.getText(field).substr(0, n)); };
}

void pageFooter(output::TReport& report) {
  output::TReport* r = &report;
  // The page number is read each time a footer is drawn, so every page shows its own number, three
  // characters wide.
  r->footerLines = {[r] { return "Página: " + output::STR(r->nPage, 3); }};
}

bool BORRAPAGO(ui::UiPort& ui, store::Workspace& ws, bool remove, const std::filesystem::path& file) {
  // The flag is stored whether or not the file is deleted.
  ui::writeRecord(ui, ws.area("FRECU2"), [&](store::WorkArea& f) { f.put("BorraPago", remove); });
  if (!remove) return true;
  std::error_code ec;
  // A file that is already gone makes remove return false, which is reported like any other
  // failure.
  if (!std::filesystem::remove(file, ec) || ec) {
    ui.alert("No se ha podido borrar el fichero " + file.filename().string(), kAttention);
    return false;
  }
  ui.info("El fichero " + file.filename().string() + " ha sido borrado");
  return true;
}

}  // namespace canalix::collection
