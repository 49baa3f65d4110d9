// NORMA19: the Spanish domestic direct-debit remittance (banking
// association's Cuaderno 19, records of 162 characters) of the selected
// receipts. The records are built from the remittance's values alone
// (norma19Records), and the operation (NORMA19) reads the receipts, writes
// the work tables, places the file and announces it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collection/remittance.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::collection {

inline constexpr int kNorma19Width = 162;
inline constexpr std::string_view kNorma19Warning = "A partir del 01-02-2014 debe usarse la norma bancaria C19.14 - Adeudos SEPA.";
inline constexpr std::string_view kNorma19WarningTitle = "¡¡¡ Atención !!!!";
inline constexpr std::string_view kNorma19NoAccount = "Debe indicar el número de la cuenta bancaria de abono de la Comunidad";

// The ordering party's values of a Norma 19 file.
struct Norma19Header {
  std::string cif;        // CoCif, 9
  std::string suffix;     // 3
  std::string name;       // CoNombre
  std::string account;    // credit account, 20
  store::Date issueDate;
  store::Date chargeDate;
  bool readings = false;  // the readings record after each individual record
};

// The records of the file (without line ends) for the debited receipts
// `debited`, in order: both headers, each receipt's individual record (and
// readings record), both totals.
std::vector<std::string> norma19Records(const Norma19Header& h, const std::vector<RemittanceReceipt>& debited);
// The file's bytes: each record, CR LF; then 0x1A.
std::string norma19File(const std::vector<std::string>& records);

// What the dialog NORMA19 holds (table text).
struct Norma19Options {
  std::string fileName;  // without ".N19"
  std::string folder;
  bool showListing = false;
  bool includeReadings = false;
  store::Date chargeDate, issueDate;
  std::string account, suffix;
};

// The dialog's defaults from the configuration record and the receipt
// RECIBOS stands on; `year` is the working year.
Norma19Options norma19Defaults(store::Workspace& ws, int year);

// How a remittance ended.
enum class RemittanceResult { kRefused, kCancelled, kNothingDebited, kNotWritten, kWritten };

// How the operation asks and answers beyond the UI port.
struct RemittanceRun {
  Announcer announcer = {};   // VERFICHERO with the listing; empty: a message
  bool askOverwrite = true;   // false: an existing file is replaced without asking
  store::Sleeper sleep = {};  // the configuration lock's retries
};

// NORMA19 after Aceptar: the checks and messages, the overwrite question,
// the options stored in FRECU2, the file of the debited receipts of
// `records` placed at the destination and announced. RECIBOS keeps its record.
RemittanceResult NORMA19(ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records,
                         const Norma19Options& options, const RemittanceRun& run = {});

// The checks shared by both remittances, in order: a selection, a folder, a
// credit account (`noAccount` otherwise), and the overwrite question. The
// destination path, or empty after the message or the user's No (`refused`
// says which).
std::filesystem::path checkRemittance(ui::UiPort& ui, size_t selected, std::string_view fileName,
                                      std::string_view extension, std::string_view folder, std::string_view account,
                                      std::string_view noAccount, bool askOverwrite, RemittanceResult& refused);
// The end shared by both: with no debited receipt the not-generated message;
// otherwise the records and the listing through the work tables, the file
// (the records, then `terminator`) placed at the destination and announced,
// or the reason it could not be written. With `xml` the file is that
// document instead of the records, placed only when it reads back well formed.
RemittanceResult writeRemittance(ui::UiPort& ui, store::Workspace& ws, const std::filesystem::path& destination,
                                 std::string_view folder, int debited, const std::vector<std::string>& records,
                                 int width, std::string_view terminator, Listing& listing, int64_t total,
                                 bool showListing, const RemittanceRun& run, const std::string* xml = nullptr);
// The message when no receipt was debited (UTF-8).
std::string notGeneratedMessage(std::string_view fileName);

}  // namespace canalix::collection
