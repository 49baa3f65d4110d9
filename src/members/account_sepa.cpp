// The SEPA data of an account: defaults, the BIC from the bank code, the
// creditor data and the save.
#include "members/account_sepa.h"

#include "config/configuration.h"
#include "members/bank_codes.h"
#include "members/member_own_area.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {
namespace {

using output::ALLTRIM;
using output::PADR;

constexpr int kBicWidth = 11;
constexpr int kMandateWidth = 35;
constexpr int kSequenceWidth = 4;
constexpr std::string_view kDefaultSequence = "RCUR";

// Whether a BIC is none: blank, the text shown when the bank was not found,
// or that text as an earlier save cut it to the field.
// The comparison ignores case: the BIC field upper-cases what is typed.
bool noBic(std::string_view bic) {
  // Both sides are upper-cased, so a typed "no encuentro" counts as no BIC just as the stored text
  // does.
  const std::string trimmed = output::UPPER(ALLTRIM(bic));
  const std::string notFound = output::UPPER(kBicNotFound);
  // kBicNotFound has 12 characters, so an 11-wide field that saved it holds "NO ENCUENTR" once
  // upper-cased. That cut form is matched here too, and no-BIC values are never mistaken for a
  // real code.
  return trimmed.empty() || trimmed == notFound || trimmed == notFound.substr(0, kBicWidth);
}

}  // namespace

bool isNoBic(std::string_view bic) { return noBic(bic); }

// No BIC at all is accepted. Otherwise only the trimmed length is checked, so "ABCDESMM" (8) and
// "ABCDESMMXXX" (11) pass, while 9 or 10 characters fail with the Spanish reason.
Verdict checkBic(std::string_view bic) {
  if (noBic(bic)) return {};
  const size_t length = ALLTRIM(bic).size();
  if (length == 8 || length == 11) return {};
  return {false, "El código BIC debe tener 8 u 11 caracteres."};
}

const std::vector<std::string>& sequenceEntries() {
  static const std::vector<std::string> entries = {
      "RCUR-Adeudo de una serie recurrente",
      "FRST-Primer adeudo de una serie recurrente",
      "FNAL-Último adeudo de una serie recurrente",
      "OOFF-Adeudo operación pago único",
  };
  return entries;
}

std::string bicOfAccount(store::Workspace& ws, std::string_view account) {
  // The bank code is the first four characters of the trimmed account; an account shorter than
  // that cannot be looked up.
  const std::string bank = ALLTRIM(account).substr(0, 4);
  if (bank.size() < 4) return std::string(kBicNotFound);
  OwnArea own(ws, OwnArea::tableFile(ws, "BIC"), "SEPA$BIC", true);
  store::WorkArea* table = own.get();
  // A missing BIC table gives the not-found text instead of an error.
  if (!table) return std::string(kBicNotFound);
  table->DBSETORDER(0);
  // The table is scanned in natural order, and the first row with this code and a non-blank Bic
  // wins. Rows with a blank Bic are skipped, so a later duplicate row can still supply the code.
  for (table->DBGOTOP(); !table->Eof(); table->DBSKIP()) {
    if (ALLTRIM(table->getText("Codigo")) != bank) continue;
    const std::string bic = table->getText("Bic");
    if (!ALLTRIM(bic).empty()) return PADR(bic, kBicWidth);
  }
  return std::string(kBicNotFound);
}

std::string defaultMandate(std::string_view numSocio, std::string_view nif) {
  // NumSocio is not trimmed, so its blanks stay: NumSocio "  12" and Nif "X" give "  12ADSEPAX",
  // padded to 35.
  return PADR(std::string(numSocio) + "ADSEPA" + std::string(nif), kMandateWidth);
}

SepaData sepaDataOf(store::Workspace& ws, const store::WorkArea& area, std::string_view account,
                    store::Date today) {
  SepaData d;
  d.iban = CALCULARIBAN(account) + PADR(account, 20);
  const std::string bic = area.getText("BICBanco");
  // A stored no-BIC, including an older save's cut "No encuentr", is replaced by a fresh lookup in
  // the BIC table.
  d.bic = noBic(bic) ? bicOfAccount(ws, account) : PADR(bic, kBicWidth);
  const std::string mandate = area.getText("RMandato");
  d.mandate = ALLTRIM(mandate).empty() ? defaultMandate(area.getText("NumSocio"), area.getText("Nif"))
                                       : PADR(mandate, kMandateWidth);
  d.date = area.getDate("FMandato");
  // A mandate with no signing date opens on today's date.
  if (d.date.empty()) d.date = today;
  const std::string sequence = ALLTRIM(area.getText("TAdeudo"));
  d.sequence = sequence.empty() ? std::string(kDefaultSequence) : sequence;
  return d;
}

bool saveSepaData(ui::UiPort& ui, store::WorkArea& area, const SepaData& data, const store::Sleeper& sleep) {
  // A BIC that is none is written as 11 blanks, so the not-found text never reaches the record.
  const std::string bic = noBic(data.bic) ? std::string(kBicWidth, ' ') : PADR(data.bic, kBicWidth);
  const auto assign = [&](store::WorkArea& a) {
    a.put("BICBanco", bic);
    a.put("RMandato", PADR(data.mandate, kMandateWidth));
    a.put("FMandato", data.date);
    // The sequence is cut and padded to exactly 4 characters, so a longer text such as
    // "RCUR-Adeudo" is stored as "RCUR".
    a.put("TAdeudo", PADR(data.sequence.substr(0, kSequenceWidth), kSequenceWidth));
  };
  ui::LockRequest request;
  request.sleep = sleep;
  return ui::writeRecord(ui, area, assign, request);
}

// The six fields are read in display order, trimmed and converted from Windows-1252 to UTF-8. At
// the first empty one the loop stops and returns the two message lines instead.
std::array<std::string, 6> creditorFields(store::Workspace& ws) {
  const store::WorkArea& frecu2 = config::configurationRecord(ws);
  std::array<std::string, 6> fields;
  const char* names[] = {"CoNombre", "CoCif", "CoDomi", "CoCpostal", "CoLoca", "CoProvin"};
  for (size_t i = 0; i < fields.size(); ++i) {
    fields[i] = output::utf8FromCp1252(ALLTRIM(frecu2.getText(names[i])));
    if (fields[i].empty())
      return {"Todos los datos del acreedor deben tener contenido",
              "Por favor, revise la pestaña SEPA de Datos más frecuentes",
              "",
              "",
              "",
              ""};
  }
  return fields;
}

}  // namespace canalix::members
