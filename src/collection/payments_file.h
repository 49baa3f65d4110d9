// The bank's payments file (FICHEROPAGOS): the payments members made at the
// bank counter with the bar-code stub of their receipt. Each payment record
// starts with the marker "6070" and three blanks, anywhere in the text; its
// fields are read at fixed positions from the marker, only inside the text,
// and checked before anything is matched: digits, real dates, an amount that
// fits, a complete reference and the community's issuer in the record. A
// record that fails gets a results row saying why and touches no receipt.
//
// A valid payment is matched to its receipt by year, receipt number and
// parcel; when the amounts agree and the receipt is unpaid its payment date
// is written. Every record gives one row of the results table HACIDIS,
// recreated in the data folder at every run.
//
// Texts are table text (Windows-1252) unless they say UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "output/report.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::collection {

inline constexpr std::string_view kPaymentMarker = "6070   ";
inline constexpr std::string_view kPaymentWorkFile = "TRATAFI.CON";
inline constexpr std::string_view kPaymentsTable = "HACIDIS";
inline constexpr std::string_view kAttention = "¡¡¡ Atención !!!";
inline constexpr std::string_view kNoPaymentsFile = "No ha seleccionado ningún fichero.";
inline constexpr std::string_view kForeignPaymentsFile =
    "La emisora de este fichero no se corresponde con esta Comunidad o no se trata de un fichero de pagos. "
    "Por favor, elija otro fichero.";
inline constexpr std::string_view kNoIssuer =
    "Falta el CIF de la Comunidad en la configuración: sin él no se puede comprobar la emisora del fichero de pagos.";
inline constexpr std::string_view kPaymentsChooserTitle = "Seleccionar el fichero de pagos a tratar ";

// Results of a payment (Observa), UTF-8.
inline constexpr std::string_view kPaidNow = "Fecha de pago anotada.";
inline constexpr std::string_view kPaidBefore = "Anotada anteriormente - ";
inline constexpr std::string_view kAmountsDiffer = "No anotada. No coinciden los importes.";
inline constexpr std::string_view kReceiptLocked = "No anotada. Recibo bloqueado por otro usuario.";
inline constexpr std::string_view kNoParcel = "SOCIO NO ENCONTRADO EN PARCELAS";

// One payment record as read from the text: every field as its characters
// stand (blank where the text ends first), and what is wrong with it.
struct PaymentRecord {
  size_t offset = 0;  // of the marker in the text
  std::string issuerZone;  // positions 8-22, where the record carries the issuer
  std::string entidad, sucursal, fechaP, importe, fechaLP, referencia;
  // Checked values, set when the record is valid.
  store::Date paymentDate, identifierDate;
  int64_t cents = 0;
  std::string fault;  // empty when valid; otherwise the row's result, UTF-8
  bool valid() const { return fault.empty(); }
};

// The record length read from the marker's first character.
inline constexpr size_t kPaymentRecordLength = 89;

// Every payment record of `text` in order, each read and checked against
// the community's issuer code `issuer` (8 characters).
std::vector<PaymentRecord> readPaymentRecords(std::string_view text, std::string_view issuer);

// A date DDMMYY as read (year 20YY); empty when not six digits of a real day.
store::Date paymentFileDate(std::string_view ddmmyy);

// One row of the results table.
struct PaymentResult {
  PaymentRecord record;
  std::string parcela, mes, ano;  // from the reference
  std::string numSocio = "0000";
  std::string nombre;  // table text
  std::string observa;  // UTF-8
  std::optional<double> written;  // the amount written to a receipt
};

struct PaymentsRun {
  enum class Outcome { kDone, kNoIssuer, kForeign, kUnreadable };
  Outcome outcome = Outcome::kDone;
  std::string issuer;
  std::vector<PaymentResult> rows;
  bool done() const { return outcome == Outcome::kDone; }
};

// The community's issuer code: characters 2 to 9 of its tax identifier
// (blank-padded to 8); empty when the tax identifier is blank.
std::string communityIssuer(std::string_view coCif);

// Reads the payments file `file` through the working copy in the private
// work folder, checks it is this community's, recreates HACIDIS in the data
// folder and writes the payment dates, one results row per record. Messages
// (refusal, unreadable file, locks) go to `ui`. The chosen file is never
// changed. Requires: FRECU2, PARCELAS and RECIBOS open (ABREFI). The receipts
// are sought over the whole table, whatever scope or filter RECIBOS has; both
// areas come back with their orders, scopes, filters and records.
PaymentsRun processPaymentsFile(ui::UiPort& ui, store::Workspace& ws, const std::filesystem::path& file,
                                store::Sleeper sleep = {});

// The result row's texts as the results list and the command line show them (UTF-8).
std::string paymentReference(const PaymentResult& r);  // parcel/receipt/year

// The name of the results report of the payments file `fileName` (UTF-8).
std::string paymentsReportName(std::string_view fileName);

// REPORTEPAGOS: the results table HACIDIS of the data folder as a column
// report with the amounts totalled. `fileDate` is the last row's payment
// date. False when nothing was drawn.
bool REPORTEPAGOS(output::PageCanvas& job, ui::UiPort& ui, store::Workspace& ws, std::string_view fileName,
                  store::Date fileDate, std::string_view issuer, size_t records);

// The column helpers of the results reports (payments, returns): a column of
// one title over `data`, and a text field of `area` cut to `n` characters.
void addResultsColumn(output::TReport& report, const char* title, output::ValueProducer data, int size, bool total,
                      const char* alignment);
output::ValueProducer cutField(const store::WorkArea& area, const char* field, size_t n);
// The footer "Página: " + page number of a results report.
void pageFooter(output::TReport& report);

// BORRAPAGO: stores the delete flag in the configuration (lock idiom) and,
// when it is set, deletes `file` and says so. False when the file could not
// be deleted (the message says why).
bool BORRAPAGO(ui::UiPort& ui, store::Workspace& ws, bool remove, const std::filesystem::path& file);

}  // namespace canalix::collection
