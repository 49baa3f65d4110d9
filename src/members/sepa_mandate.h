// IMPRIMIRMANDATO and FUSIONPDF: the SEPA direct-debit mandate of a member,
// made by filling the community's PDF form "SEPA.PDF" (text fields c1 to
// c100, in the data directory) with the SEPA data on screen, the creditor's
// data and the member's, through the form filler pdftk.
//
// The form data go in XFDF, written in UTF-8 and declared so, every value
// escaped: a name such as "GARCÍA & HIJOS <S.L.>" reaches the form as it is.
// The work files ("SEPA.XML", "entrada.pdf", "datos.xml") are made in the
// process's private work folder, so two copies of the program never share
// them, and the filler's exit status and its output file are checked: a
// mandate that was not made is said so, with the filler's own words.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "members/account_sepa.h"
#include "store/julian.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::members {

inline constexpr std::string_view kMandateForm = "SEPA.PDF";
inline constexpr int kMandateFields = 100;

// The values of fields c1 to c100 (index 0 is c1), UTF-8: the mandate
// reference, the creditor's identifier and address, "ESPAÑA", the debtor
// (`member`: SOCIOS or RECIBOS) and address, "ESPAÑA", the BIC and the IBAN
// one character per field, the date `today` and the creditor's town.
// `creditor` is what the SEPA dialog shows (creditorFields). A BIC that is no
// BIC ("No encuentro", blanks) leaves its eleven fields blank.
std::array<std::string, kMandateFields> mandateFields(const SepaData& sepa, const std::array<std::string, 6>& creditor,
                                                      const store::WorkArea& member, store::Date today);

// The XFDF form data of `fields` for the form `formName`, one element a line.
std::string mandateXfdf(const std::array<std::string, kMandateFields>& fields, std::string_view formName);

struct MandateSetup {
  std::filesystem::path dataDir;     // where "SEPA.PDF" is
  std::filesystem::path workFolder;  // the process's private work folder
  std::filesystem::path filler;      // pdftk; empty: found on PATH
  std::string time;                  // "hh:mm:ss", naming the output "salida" + hhmmss + ".pdf"
  int timeoutSeconds = 120;
};

// FUSIONPDF: fills the form with `fields` and returns the filled mandate (in
// the work folder); nullopt, with the reason told to the user, when the form
// or the filler is missing or the filler failed.
std::optional<std::filesystem::path> FUSIONPDF(ui::UiPort& ui, const MandateSetup& setup,
                                               const std::array<std::string, kMandateFields>& fields);

// IMPRIMIRMANDATO: the mandate of the record `member` stands on with the
// SEPA data `sepa` (as on screen) and the creditor data of the
// configuration, then `open` hands it to the user (the desktop's viewer).
// Refused with a message while the creditor data are incomplete. Returns the
// mandate made, or nullopt.
std::optional<std::filesystem::path> IMPRIMIRMANDATO(ui::UiPort& ui, store::Workspace& ws,
                                                     const store::WorkArea& member, const SepaData& sepa,
                                                     store::Date today, const MandateSetup& setup,
                                                     const std::function<bool(const std::filesystem::path&)>& open);

}  // namespace canalix::members
