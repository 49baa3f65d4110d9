// canalix-cli n19 and sepa: the remittance of the direct-debit receipts of
// one period, written to OUT by the operations of the receipts browser's
// dialogs with the dialogs' defaults (the configuration's credit account,
// suffixes and creditor data). A file already at OUT is replaced; receipts
// already paid are left out unless --pagados is given. sepa --xml writes the
// ISO 20022 form (pain.008.001.02) instead of the flat file.
#include <charconv>
#include <cstdio>

#include "cli_verbs.h"
#include "print_verbs.h"
#include "collection/norma19.h"
#include "collection/sepa19.h"
#include "output/date_format.h"
#include "store/table_orders.h"
#include "terminal_port.h"
#include "verb_directory.h"

namespace canalix::cli {
namespace {

struct PeriodArgs {
  std::string dir;
  int year = 0;
  std::string number;
  std::filesystem::path out;
  bool includePaid = false;
  bool xml = false;  // sepa --xml: the ISO 20022 file
  std::filesystem::path listingPdf;  // --listado PDF
};

std::optional<PeriodArgs> parsePeriod(const Args& args, std::string_view verb) {
  PeriodArgs p;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--year" && i + 1 < args.size()) {
      const std::string& y = args[++i];
      if (std::from_chars(y.data(), y.data() + y.size(), p.year).ec != std::errc() || p.year < 1900 || p.year > 2999)
        p.year = 0;
    } else if (args[i] == "--number" && i + 1 < args.size()) {
      p.number = args[++i];
    } else if (args[i] == "--listado" && i + 1 < args.size()) {
      std::error_code ec;
      p.listingPdf = std::filesystem::absolute(args[++i], ec);
    } else if (args[i] == "--pagados") {
      p.includePaid = true;
    } else if (args[i] == "--xml" && verb == "sepa") {
      p.xml = true;
    } else {
      rest.push_back(args[i]);
    }
  }
  int n = 0;
  const bool numberOk = p.number.size() <= 2 && !p.number.empty() &&
                        std::from_chars(p.number.data(), p.number.data() + p.number.size(), n).ec == std::errc() &&
                        n >= 1 && n <= 12;
  if (rest.size() != 2 || p.year == 0 || !numberOk) {
    fail("uso: canalix-cli " + std::string(verb) + " DIRECTORIO --year AÑO --number NN FICHERO [--pagados] [--listado PDF]" +
         (verb == "sepa" ? " [--xml]" : ""));
    return std::nullopt;
  }
  p.number = (n < 10 ? "0" : "") + std::to_string(n);
  p.dir = rest[0];
  std::error_code ec;
  p.out = std::filesystem::absolute(rest[1], ec);
  return p;
}

template <class Options, class Run>
int remittanceVerb(const Args& args, std::string_view verb, Options (*defaults)(store::Workspace&), Run run) {
  const std::optional<PeriodArgs> p = parsePeriod(args, verb);
  if (!p) return 1;
  const std::unique_ptr<VerbDirectory> d = openVerbDirectory({p->dir}, std::string(verb) + " DIRECTORIO");
  if (!d || !prepareAsStartUp(*d)) return 1;
  store::ABREFI(d->ws);
  const std::vector<uint32_t> records = collection::periodDebitReceipts(d->ws, p->year, p->number);
  if (records.empty())
    return fail("no hay recibos con forma de pago adeudo en cuenta del periodo " + p->number + "/" +
                std::to_string(p->year));
  d->ws.area("RECIBOS").DBGOTO(records.front());
  Options o = defaults(d->ws);
  o.fileName = p->out.filename().string();
  o.folder = p->out.parent_path().string();
  if constexpr (requires { o.xml; }) o.xml = p->xml;
  TerminalPort port(p->includePaid ? TerminalPort::Questions::kYes : TerminalPort::Questions::kDefault);
  collection::RemittanceRun how{.askOverwrite = false};
  int listed = 0;
  if (!p->listingPdf.empty()) {
    // The announcement carries the listing; the message is given as well.
    how.announcer = [&](const collection::Announcement& a) {
      port.info(collection::generatedMessage(a), "Información");
      listed = printToPdf("Remesa " + a.fileName,
                          [&](output::PageCanvas& job) { collection::LISTADOREMESA(job, port, a); }, p->listingPdf);
    };
    o.showListing = true;
  }
  const collection::RemittanceResult result = run(port, d->ws, records, o, how);
  return result == collection::RemittanceResult::kWritten ? listed : 1;
}

}  // namespace

int n19Verb(const Args& args) {
  return remittanceVerb(
      args, "n19", +[](store::Workspace& ws) { return collection::norma19Defaults(ws, 0); },
      [](ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& r, collection::Norma19Options o,
         const collection::RemittanceRun& run) {
        // The name's default carries the working year; here the file is OUT.
        return collection::NORMA19(ui, ws, r, o, run);
      });
}

int sepaVerb(const Args& args) {
  return remittanceVerb(
      args, "sepa", +[](store::Workspace& ws) { return collection::sepaDefaults(ws, output::DATE()); },
      [](ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& r, const collection::SepaOptions& o,
         const collection::RemittanceRun& run) { return collection::NORMA19SEPA(ui, ws, r, o, run); });
}

}  // namespace canalix::cli
