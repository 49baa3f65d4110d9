// The SEPA data of a bank account that DATOSADICIONALESCUENTA edits on the
// current record of SOCIOS or RECIBOS (`BICBanco`, `RMandato`, `FMandato`,
// `TAdeudo`), their defaults, and the creditor data shown beside them.
//
// Texts are table text (Windows-1252) unless said otherwise.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "members/identifiers.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::members {

// Shown in the BIC field when the BIC table has no row for the account's bank.
inline constexpr std::string_view kBicNotFound = "No encuentro";

// The four sequence types, in the order of the drop-down list (UTF-8).
const std::vector<std::string>& sequenceEntries();

struct SepaData {
  std::string iban;      // CALCULARIBAN of the account and the account, 24 characters
  std::string bic;       // 11 characters, or kBicNotFound
  std::string mandate;   // 35 characters
  store::Date date;      // date the mandate was signed
  std::string sequence;  // "RCUR", "FRST", "FNAL" or "OOFF"
};

// The BIC of the bank of `account` (its first four digits) from the BIC
// table, or kBicNotFound.
std::string bicOfAccount(store::Workspace& ws, std::string_view account);

// Whether `bic` is no BIC: blank, or kBicNotFound in any case, whole or cut
// to the field's 11 characters.
bool isNoBic(std::string_view bic);
// A BIC typed by the user: 8 or 11 characters (ISO 9362), or none at all.
Verdict checkBic(std::string_view bic);

// The default mandate reference: NumSocio with its blanks, "ADSEPA" and Nif.
std::string defaultMandate(std::string_view numSocio, std::string_view nif);

// The values the dialog opens with for the record `area` stands on: each
// stored one, or its default when empty (a BIC left at kBicNotFound by an
// older save counts as empty).
SepaData sepaDataOf(store::Workspace& ws, const store::WorkArea& area, std::string_view account,
                    store::Date today);

// Writes BICBanco, RMandato, FMandato and TAdeudo into the record `area`
// stands on, under the record-lock idiom. A BIC still at kBicNotFound is
// written as blanks: it is no BIC, and would otherwise go to the bank.
bool saveSepaData(ui::UiPort& ui, store::WorkArea& area, const SepaData& data,
                  const store::Sleeper& sleep = {});

// The six creditor fields shown (UTF-8): name, tax identifier, address,
// postal code, town and province of the configuration; when any is empty the
// first two say so and the rest are blank.
std::array<std::string, 6> creditorFields(store::Workspace& ws);

}  // namespace canalix::members
