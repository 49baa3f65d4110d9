// canalix-cli import-readings and generate: the reading import with the
// writing of the readings into the parcels, and the bulk generation of a
// period's receipts, with the questions of the screens answered by flags.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "billing/readings_import.h"
#include "billing/receipt_generation.h"
#include "cli_verbs.h"
#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "store/table_orders.h"
#include "terminal_port.h"
#include "verb_directory.h"

namespace canalix::cli {

namespace fs = std::filesystem;

namespace {

// A terminal that answers yes, except the ledger question, which takes the
// verb's flag; the notices of every parcel are left out.
class VerbPort : public TerminalPort {
 public:
  // The base port is built with kYes, so every question not caught by yesNo below is answered yes.
  explicit VerbPort(bool postLedger) : TerminalPort(Questions::kYes), postLedger_(postLedger) {}
  // The match is on the question's text: any question mentioning "Contabilidad" gets the
  // --post-ledger flag instead of yes.
  bool yesNo(std::string_view text, std::string_view title, ui::DefaultAnswer answer) override {
    if (text.find("Contabilidad") != std::string_view::npos) return postLedger_;
    return TerminalPort::yesNo(text, title, answer);
  }
  // Notices and progress steps are dropped, while alerts are counted and still printed by the base
  // port.
  void notice(std::string_view) override {}
  void progressStep(int, std::string_view) override {}
  void alert(std::string_view text, std::string_view title) override {
    ++alerts;
    TerminalPort::alert(text, title);
  }
  int alerts = 0;

 private:
  bool postLedger_;
};

// Only 1 to 9 decimal digits are accepted, so std::stoi cannot overflow (999999999 fits an int). A
// sign, a blank or an empty text gives nullopt, and "0042" gives 42.
std::optional<int> wholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoi(text);
}

// The directory of a verb prepared as start-up prepares it, its tables open
// and PARCELAS shown as the parcels browser shows it.
std::unique_ptr<VerbDirectory> openPrepared(const std::string& dir) {
  // An empty usage text is passed. The result is null when the directory does not open or start-up
  // preparation fails.
  std::unique_ptr<VerbDirectory> d = openVerbDirectory({dir}, "");
  if (!d || !prepareAsStartUp(*d)) return nullptr;
  store::ABREFI(d->ws);
  store::WorkArea& parcelas = d->ws.area("PARCELAS");
  // The order NUMPARCELA is set, then the inactive-parcel filter is applied as configured, then
  // the record moves to the top. The import and generation therefore start on the first visible
  // parcel.
  parcelas.DBSETORDER(parcelas.orderNumber("NUMPARCELA"));
  billing::applyParcelFilter(parcelas, billing::showsInactiveParcels(d->ws));
  parcelas.DBGOTOP();
  return d;
}

}  // namespace

int importReadingsVerb(const Args& args) {
  const char* usage = "uso: canalix-cli import-readings DIRECTORIO FICHERO --number N";
  Args rest;
  std::optional<int> number;
  // --number consumes the next argument only when one follows. A trailing --number falls into
  // rest, and the usage check below then rejects it. The value must be 1 to 9999.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--number" && i + 1 < args.size()) {
      number = wholeNumber(args[++i]);
      if (!number || *number < 1 || *number > 9999) return fail("número de lectura no válido: " + args[i]);
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2 || !number) return fail(usage);
  const fs::path file = fs::absolute(rest[1]);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return fail("no existe el fichero de lecturas " + file.string());
  std::unique_ptr<VerbDirectory> d = openPrepared(rest[0]);
  if (!d) return 1;
  VerbPort port(false);
  // The file is passed as its directory and its bare name, together with the reading number.
  const billing::ImportChoice choice{file.parent_path(), file.filename().string(), *number};
  const std::unique_ptr<billing::ReadingsTable> table = billing::importReadings(port, d->ws, choice);
  if (!table) return 1;
  // The imported count is printed before the zero check, so a file without readings of that number
  // still reports its count before failing.
  std::printf("%s\n", billing::importedCount(table->count(), *number).c_str());
  if (table->count() == 0) return fail("el fichero no tiene lecturas de la lectura número " + std::to_string(*number));
  // An empty optional is printed as 0, and both an empty optional and zero written give exit code
  // 1.
  const std::optional<int> written = billing::GRABARLECTURAS(port, d->ws, *table, *number, {});
  std::printf("Lecturas anotadas en parcelas: %d\n", written.value_or(0));
  return written && *written > 0 ? 0 : 1;
}

int generateVerb(const Args& args) {
  const char* usage =
      "uso: canalix-cli generate DIRECTORIO --year AAAA --number NN [--dates EMISION[,CARGO[,LIMITE]]] "
      "[--general-meter N] [--electricity IMPORTE] [--post-ledger]";
  Args rest;
  billing::GenerationChoice choice;
  bool postLedger = false;
  std::string number;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--year" && hasValue) {
      const std::optional<int> y = wholeNumber(args[++i]);
      if (!y) return fail("año no válido: " + args[i]);
      choice.year = *y;
    } else if (a == "--number" && hasValue) {
      number = args[++i];
    } else if (a == "--dates" && hasValue) {
      const std::string list = args[++i];
      store::Date* targets[] = {&choice.fEmision, &choice.fCargo, &choice.fLimite};
      size_t start = 0;
      for (store::Date* target : targets) {
        if (start > list.size()) break;
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string text = list.substr(start, end - start);
        if (!text.empty()) {
          *target = billing::readingDate(text);
          if (target->empty()) return fail("fecha no válida: " + text + " (use DD-MM-AAAA)");
        }
        start = end + 1;
      }
    } else if ((a == "--general-meter" || a == "--electricity") && hasValue) {
      // The value returned by VAL is taken as it stands, without a check of the text.
      const double v = output::VAL(args[++i]).value;
      (a == "--general-meter" ? choice.generalMeter : choice.electricityBill) = v;
    } else if (a == "--post-ledger") {
      postLedger = true;
    } else {
      rest.push_back(a);
    }
  }
  // A year of 0, which is what "--year 0" gives, is treated as missing.
  if (rest.size() != 1 || choice.year == 0 || number.empty()) return fail(usage);
  // A one-character number is padded to two characters ("3" becomes "03"), and longer numbers are
  // kept as typed.
  if (number.size() == 1) number = "0" + number;
  choice.number = number;
  if (choice.fEmision.empty()) choice.fEmision = output::DATE();
  std::unique_ptr<VerbDirectory> d = openPrepared(rest[0]);
  if (!d) return 1;
  VerbPort port(postLedger);
  if (!billing::FECHAIGUAL(port, d->ws)) return 1;
  std::string periodText;
  store::WorkArea& f = config::configurationRecord(d->ws);
  // The same validations as the generation screen are used. VALIDANUMRECIBO also fills periodText
  // from the configuration's Meses, and periodText becomes the receipts' concept.
  if (!billing::VALIDAANO(port, d->ws, std::to_string(choice.year), number, 2) ||
      !billing::VALIDANUMRECIBO(port, d->ws, number, std::to_string(choice.year), int(f.getNumber("Meses")), periodText))
    return 1;
  choice.concepto = periodText;
  // choice.surcharge is set from the limit date and the configuration's SinRConR.
  billing::VALIDAFRECARGO(choice.fLimite, int(f.getNumber("SinRConR")), choice.surcharge);
  const billing::GenerationResult result = billing::GENERAREC(port, d->ws, choice, "", {});
  if (result.refused) return 1;
  std::printf("Recibos generados: %d", result.generated);
  if (result.resumed > 0) std::printf(" (y %d ya emitidos por una generación interrumpida)", result.resumed);
  std::printf("\n");
  if (postLedger) std::printf("Apuntes en Contabilidad: %d\n", result.ledgerEntries);
  // Exit 0 requires that no receipt was left unbilled, unclosed or unposted and that the
  // generation was not cancelled.
  return result.notBilled.empty() && result.notClosed.empty() && result.notPosted.empty() && !result.cancelled ? 0 : 1;
}

}  // namespace canalix::cli
