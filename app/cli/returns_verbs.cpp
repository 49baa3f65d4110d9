// canalix-cli returns: the bank's returns file read as the receipts browser's
// "Devoluciones" reads it. One line per return with what was done; with
// --listado the results report is also written to a PDF. A file refused as a
// whole is an error (exit 1); returns refused one by one are not.
#include <cstdio>

#include "cli_verbs.h"
#include "collection/returns_file.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "print_verbs.h"
#include "store/table_orders.h"
#include "terminal_port.h"
#include "verb_directory.h"

namespace canalix::cli {

int returnsVerb(const Args& args) {
  const std::string usage = "uso: canalix-cli returns DIRECTORIO FICHERO [--listado PDF]";
  std::vector<std::string> rest;
  std::filesystem::path pdf;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--listado" && i + 1 < args.size()) {
      std::error_code ec;
      pdf = std::filesystem::absolute(args[++i], ec);
    } else if (args[i].rfind("--", 0) == 0) {
      return fail("opción desconocida: " + args[i] + "\n" + usage);
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2) return fail(usage);
  const std::filesystem::path file = rest[1];
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail("no existe el fichero de devoluciones " + file.string());
  const std::unique_ptr<VerbDirectory> d = openVerbDirectory({rest[0]}, usage);
  if (!d || !prepareAsStartUp(*d)) return 1;
  store::ABREFI(d->ws);
  TerminalPort port;
  const collection::ReturnsRun run = collection::processReturnsFile(port, d->ws, file, output::DATE());
  if (!run.file.fault.empty()) return fail(run.file.fault);
  std::printf("Fichero %s (%s), acreedor %s: %zu devoluciones, %d anotadas\n", run.fileName.c_str(),
              run.file.form.c_str(), run.file.creditorId.c_str(), run.file.returns.size(), run.taken());
  for (const collection::ReturnResult& r : run.rows) {
    const std::string amount =
        r.record.cents >= 0 ? output::ALLTRIM(output::STR(double(r.record.cents) / 100.0, 12, 2)) : std::string();
    std::printf("%-10s %10s %-13s %-4s %-4s %-40s %s\n", output::DTOC(r.record.returnDate).c_str(), amount.c_str(),
                collection::returnReference(r).c_str(), r.numSocio.c_str(), r.record.reason.c_str(),
                output::utf8FromCp1252(output::RTRIM(r.nombre)).c_str(), r.observa.c_str());
  }
  if (pdf.empty()) return 0;
  return printToPdf(collection::returnsReportName(run.fileName),
                    [&](output::PageCanvas& job) { collection::REPORTEDEVOLUCIONES(job, port, run); }, pdf);
}

}  // namespace canalix::cli
