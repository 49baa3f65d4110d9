// The bank's returned direct debits (DEVOLUCIONES): the returns file of a
// SEPA remittance, in either of the two forms the banks send it, read and
// applied to the receipts.
//
//  - The flat form of Cuaderno 19-14: records of 600 characters laid out as
//    the remittance's (presenter 01, creditor header 02 with the creditor
//    identifier at 11-45, one 03 record per return, totals 04, 05 and 99),
//    each 03 record the debit as it was sent (end-to-end reference 11-45,
//    mandate 46-80, amount in cents 89-99, debtor IBAN 404-437, remittance
//    information 442-581) with the return in the positions the remittance
//    leaves blank: reason code 582-585 and return date 586-593 (YYYYMMDD).
//    The general total (99) must close the file and count its returns.
//  - The ISO 20022 customer payment status report, pain.002.001.xx: every
//    TxInfAndSts rejected (TxSts RJCT) is a return, with its reason
//    (StsRsnInf/Rsn/Cd), OrgnlEndToEndId and OrgnlTxRef (amount, creditor
//    scheme identifier, debtor account, remittance information).
//
// A return is matched to its receipt by the end-to-end reference the
// remittance wrote (parcel/number/year-document), else by the parcel and
// period of the remittance information together with the amount and the
// account. A matched return makes the receipt unpaid again (its payment date
// emptied under the record-lock idiom) and is kept in DEVOLUCI; a return
// already kept there is not applied again, so a file read twice marks nothing
// twice. Every return gives one results row saying what was done; a file
// that cannot be taken as a whole (unreadable, truncated, of another
// creditor, XML of another kind) gives one row saying why, and changes nothing.
//
// Texts are table text (Windows-1252) unless they say UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::collection {

inline constexpr std::string_view kReturnsTable = "DEVOLUCI";
inline constexpr std::string_view kReturnsChooserTitle = "Seleccionar el fichero de devoluciones del banco";
inline constexpr std::string_view kPain002Prefix = "urn:iso:std:iso:20022:tech:xsd:pain.002.001.";

// Results of a return (UTF-8).
inline constexpr std::string_view kReturnTaken = "Devolución anotada. Recibo pendiente de pago.";
inline constexpr std::string_view kReturnBefore = "Devolución anotada anteriormente - ";
inline constexpr std::string_view kReturnUnknownReceipt = "No anotada. Recibo desconocido.";
inline constexpr std::string_view kReturnUnpaid = "No anotada. El recibo ya está pendiente de pago.";
inline constexpr std::string_view kReturnCash = "No anotada. Recibo de pago en efectivo.";
inline constexpr std::string_view kReturnAmount = "No anotada. No coinciden los importes.";
inline constexpr std::string_view kReturnReason = "No anotada. Código de motivo desconocido: ";
inline constexpr std::string_view kReturnLocked = "No anotada. Recibo bloqueado por otro usuario.";
inline constexpr std::string_view kReturnNotKept = "Recibo pendiente; devolución sin guardar (tabla bloqueada).";

// The Spanish text of an ISO 20022 return reason code (UTF-8); empty when
// the code is not one of the published reasons of a direct-debit return.
std::string_view returnReasonText(std::string_view code);
// Every reason known, in code order: code and text (UTF-8).
std::vector<std::pair<std::string_view, std::string_view>> returnReasons();

// One return as the file gives it.
struct ReturnRecord {
  std::string endToEnd;     // the remittance's reference; may be empty
  std::string information;  // remittance information ("Recibo núm.: P/NN/AAAA")
  std::string iban;         // debtor account as an IBAN; may be empty
  std::string name;         // debtor name (UTF-8); may be empty
  std::string creditorId;   // when the record carries one
  std::string reason;       // ISO code
  int64_t cents = -1;       // -1 when not given
  store::Date returnDate;
};

// A returns file as read, before anything is applied.
struct ReturnsFile {
  std::string form;        // "Cuaderno 19-14" or "pain.002" (UTF-8); empty when unrecognised
  std::string creditorId;  // the file's creditor, when it names one
  std::vector<ReturnRecord> returns;
  std::string fault;       // UTF-8; when set the file is not taken at all
};

// Reads `bytes` as one form or the other (by their first characters).
ReturnsFile readReturnsFile(std::string_view bytes, store::Date today);

// One row of the results.
struct ReturnResult {
  ReturnRecord record;
  std::string parcela, numRecibo, ano;  // the receipt found, table text
  std::string numSocio, nombre;         // of the receipt
  std::string reasonText;               // UTF-8
  std::string observa;                  // UTF-8
  bool taken = false;                   // the receipt was made unpaid now
  bool before = false;                  // kept from an earlier reading
};
// The receipt's reference parcel/number/year, or blank when none was found.
std::string returnReference(const ReturnResult& r);

struct ReturnsRun {
  std::string fileName;  // UTF-8
  ReturnsFile file;
  std::vector<ReturnResult> rows;
  int taken() const;
};

// The community's creditor identifiers (one per stored suffix, over Nif19 or CoCif).
std::vector<std::string> communityCreditorIds(store::Workspace& ws);
// Whether `id` is the community's: the same country, check digits and
// national identifier (the business code may be any of its own).
bool isCommunityCreditor(const std::vector<std::string>& ours, std::string_view id);

// Reads `file` and applies its returns. Requires: RECIBOS, PARCELAS, FRECU2
// and DEVOLUCI open (ABREFI); RECIBOS keeps its order and record. The file is
// never changed. `today` is the reading's date.
ReturnsRun processReturnsFile(ui::UiPort& ui, store::Workspace& ws, const std::filesystem::path& file,
                              store::Date today, store::Sleeper sleep = {});

// The return kept for receipt (parcel, year, number) most recently, if any:
// its date and reason text (UTF-8) for the member's history.
struct KeptReturn {
  store::Date date;
  std::string reason;  // code
  std::string text;    // UTF-8
};
std::optional<KeptReturn> lastReturn(store::Workspace& ws, std::string_view numparcela, std::string_view ano,
                                     std::string_view numRecibo);

// The member history's note of the receipt `recibos` stands on (UTF-8):
// "Devuelto el " + date + " - " + code + " " + reason when it is unpaid and a
// return of it is kept; empty otherwise.
std::string returnNote(store::Workspace& ws, const store::WorkArea& recibos);

// The name of the results report of `fileName` (UTF-8).
std::string returnsReportName(std::string_view fileName);
// The results as a column report with the amounts totalled. False when nothing was drawn.
bool REPORTEDEVOLUCIONES(output::PageCanvas& job, ui::UiPort& ui, const ReturnsRun& run);

}  // namespace canalix::collection
