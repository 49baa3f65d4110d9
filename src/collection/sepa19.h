// NORMA19SEPA: the SEPA core direct-debit remittance of the selected
// receipts in the flat form of the Spanish banking association's Cuaderno
// 19-14 (version "19143", records of 600 characters).
//
// The remittance's data (SepaRemittance: the creditor, the presenter, the
// dates and one SepaDebit per debited receipt with its amount, mandate and
// BIC) are resolved apart from any byte layout, so that another form of the
// file can be written from the same values; sepaFlatRecords lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/norma19.h"
#include "collection/remittance.h"

namespace canalix::collection {

inline constexpr int kSepaWidth = 600;
inline constexpr std::string_view kSepaNoAccount =
    "Debe indicar el número de la cuenta bancaria de abono para los recibos";
// The sequence type and mandate date sent when the receipt and its member have none.
inline constexpr std::string_view kDefaultSequence = "RCUR";

// One debit: what the bank needs to collect one receipt.
struct SepaDebit {
  std::string endToEnd;     // Numparcela/NumRecibo/Ano-Nif, trimmed
  std::string mandate;      // mandate reference, 35
  std::string sequence;     // RCUR, FRST, FNAL or OOFF
  int64_t cents = 0;
  store::Date mandateDate;  // the date the mandate was signed
  std::string bic;          // debtor's BIC, 11
  std::string name;         // debtor's name
  std::string account;      // the 20-character account (CCC)
  std::string ibanPrefix;   // "ES" and its two check digits
  std::string information;  // remittance information: "Recibo núm.: " and the receipt
};

// The whole remittance: one presenter, one creditor, one collection date.
struct SepaRemittance {
  std::string presenterId;    // creditor identifier over the presenter's tax id, 35
  std::string presenterName;
  store::Date creationDate;
  std::string creationTime;   // HHMMSS
  std::string bank, branch;   // of the credit account
  std::string creditorId;     // 35
  std::string creditorName;
  std::string creditorIban;   // prefix and account, trimmed
  std::string creditorBic;    // of the credit account's bank; empty when unknown (XML only)
  store::Date collectionDate;
  std::vector<SepaDebit> debits;
  int64_t total() const;
};

// The records of the flat file (without line ends): presenter, creditor
// header, the debits, the three totals.
std::vector<std::string> sepaFlatRecords(const SepaRemittance& s);
// The file's bytes: each record and CR LF, nothing after the last.
std::string sepaFlatFile(const std::vector<std::string>& records);

// What the dialog NORMA19SEPA holds (table text).
struct SepaOptions {
  std::string fileName;  // without ".Q19"
  std::string folder;
  bool showListing = false;
  store::Date collectionDate, creationDate;
  std::array<std::string, 3> accounts, suffixes;
  int chosen = 1;  // 1 to 3
  std::string creditorName, creditorNif, presenterName, presenterNif;
  std::string creationTime;  // HHMMSS; empty: the clock's
  bool xml = false;          // the ISO 20022 XML (pain.008) instead of the flat file
};

// The two forms of the file the dialog offers (UTF-8).
inline constexpr std::string_view kSepaFlatChoice = "Fichero plano (Cuaderno 19-14)";
inline constexpr std::string_view kSepaXmlChoice = "XML ISO 20022 (pain.008)";

// The dialog's defaults from the configuration and the receipt RECIBOS
// stands on, with `today` as both dates.
SepaOptions sepaDefaults(store::Workspace& ws, store::Date today);
// The default account choice: the stored one (1 when 0), overridden by the
// highest account whose bank is `bankCode`.
int defaultAccountChoice(const std::array<std::string, 3>& accounts, int stored, std::string_view bankCode);

// The creditor's part of the remittance from the dialog's values.
SepaRemittance sepaCreditor(const SepaOptions& o);

// The members and banks a remittance looks up, opened once for all its receipts.
class SepaLookup {
 public:
  explicit SepaLookup(store::Workspace& ws);
  ~SepaLookup();
  SepaLookup(const SepaLookup&) = delete;
  SepaLookup& operator=(const SepaLookup&) = delete;

  store::Workspace& workspace() const { return ws_; }
  // SOCIOS on its member-number order, in an area of its own; null when closed.
  store::WorkArea* members() const;
  // The BIC table's BIC for the account's bank, or members::kBicNotFound.
  std::string bic(std::string_view account);

 private:
  store::Workspace& ws_;
  struct Areas;
  std::unique_ptr<Areas> areas_;
  std::map<std::string, std::string> bics_;
};

// The debit of receipt `r`, its mandate data from the receipt, else from its
// member in SOCIOS, else the defaults (the member's default reference,
// "RCUR", 31-10-2009); the BIC from the receipt, the member or the BIC
// table (a stored "No encuentro" counts as none). Nullopt with `missingBic`
// set (UTF-8) when no BIC is found.
std::optional<SepaDebit> sepaDebitOf(SepaLookup& lookup, const RemittanceReceipt& r, std::string& missingBic);

// NORMA19SEPA after Aceptar; as NORMA19. A debited receipt without a BIC
// stops the remittance with its message; receipts not debited are not looked up.
// With `xml` set the file is NAME.XML in pain.008.001.02 (sepa_xml.h), from
// the same values; a debited receipt whose account gives no IBAN then stops
// it as well, since the XML carries the IBAN alone.
RemittanceResult NORMA19SEPA(ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records,
                             const SepaOptions& options, const RemittanceRun& run = {});

}  // namespace canalix::collection
