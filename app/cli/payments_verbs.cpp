// canalix-cli payments: the bank's payments file read as the receipts
// browser reads it. One line per payment record with its result; with
// --results the results table is also copied, in its dBASE layout, to OUT.DBF.
#include <cstdio>

#include "cli_verbs.h"
#include "collection/claims.h"
#include "collection/payments_file.h"
#include "output/cp1252.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "store/table_orders.h"
#include "print_verbs.h"
#include "terminal_port.h"
#include "verb_directory.h"

namespace canalix::cli {

// Any token other than "--results VALUE" is taken as positional, unknown options included. A final
// "--results" with no value also ends up in rest.
int paymentsVerb(const Args& args) {
  const std::string usage = "uso: canalix-cli payments DIRECTORIO FICHERO [--results SALIDA.DBF]";
  std::vector<std::string> rest;
  std::optional<std::filesystem::path> resultsOut;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--results" && i + 1 < args.size())
      resultsOut = std::filesystem::path(args[++i]);
    else
      rest.push_back(args[i]);
  }
  if (rest.size() != 2) return fail(usage);
  const std::filesystem::path file = rest[1];
  std::error_code ec;
  // The payments file stays relative and is checked before the directory is opened, so a missing
  // file fails without preparing the data.
  if (!std::filesystem::is_regular_file(file, ec)) return fail("no existe el fichero de pagos " + file.string());
  const std::unique_ptr<VerbDirectory> d = openVerbDirectory({rest[0]}, usage);
  if (!d || !prepareAsStartUp(*d)) return 1;
  store::ABREFI(d->ws);
  TerminalPort port;
  // Questions asked while the file is processed take their default answers.
  const collection::PaymentsRun run = collection::processPaymentsFile(port, d->ws, file);
  // A run that did not finish exits 1 without printing anything here.
  if (!run.done()) return 1;
  std::printf("Emisora del fichero: %s (%zu recibos)\n", run.issuer.c_str(), run.rows.size());
  for (const collection::PaymentResult& r : run.rows) {
    const collection::PaymentRecord& p = r.record;
    // Valid records show cents as money with two decimals: 12345 becomes "123.45". Invalid records
    // show their importe text unchanged.
    const std::string amount = p.valid() ? output::ALLTRIM(output::STR(double(p.cents) / 100.0, 12, 2)) : p.importe;
    // Empty when the payment was not written; otherwise the written amount with two decimals.
    const std::string written = r.written ? output::ALLTRIM(output::STR(*r.written, 12, 2)) : std::string();
    // The member name is right-trimmed and converted from CP1252 to UTF-8 so it shows correctly on
    // the terminal.
    std::printf("%-4s %-4s %-6s %12s %12s %-13s %-4s %-45s %s\n", p.entidad.c_str(), p.sucursal.c_str(),
                p.fechaP.c_str(), amount.c_str(), written.c_str(), collection::paymentReference(r).c_str(),
                r.numSocio.c_str(), output::utf8FromCp1252(output::RTRIM(r.nombre)).c_str(), r.observa.c_str());
  }
  if (resultsOut) {
    // Copies the results table file, resolved inside the workspace, over any existing file at the
    // target path.
    std::filesystem::copy_file(d->ws.resolve(std::string(collection::kPaymentsTable) + ".DBF"), *resultsOut,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return fail("no se ha podido escribir " + resultsOut->string() + ": " + ec.message());
  }
  return 0;
}

int claimsVerb(const Args& args) {
  const std::string usage = "uso: canalix-cli claims DIRECTORIO --year AÑO SALIDA.pdf";
  std::string year;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    // Unlike payments, an unknown "--" option is refused here.
    if (args[i] == "--year" && i + 1 < args.size())
      year = args[++i];
    else if (args[i].rfind("--", 0) == 0)
      return fail("opción desconocida: " + args[i] + "\n" + usage);
    else
      rest.push_back(args[i]);
  }
  if (rest.size() != 2 || year.empty()) return fail(usage);
  // The year must be exactly four ASCII digits, e.g. "2024".
  if (year.size() != 4 || year.find_first_not_of("0123456789") != std::string::npos)
    return fail("el año debe tener cuatro dígitos: " + year);
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(rest[1], ec);
  const std::unique_ptr<VerbDirectory> d = openVerbDirectory({rest[0]}, usage);
  if (!d || !prepareAsStartUp(*d)) return 1;
  store::ABREFI(d->ws);
  const std::vector<uint32_t> records = collection::pendingReceipts(d->ws, year);
  if (records.empty()) return fail("no hay recibos pendientes de pago del año " + year);
  collection::ClaimOptions options;
  // Only the detail part of the claims printout is drawn.
  options.detailOnly = true;
  int members = 0;
  const int result = printToPdf(
      std::string(collection::kClaimJobName),
      [&](output::PageCanvas& job, ui::UiPort& ui) {
        // members is set only when the job runs the lambda; it is printed only when the PDF was
        // written.
        members = collection::IMPRIMERECLA(ui, job, d->ws, records, options, nullptr);
      },
      pdf);
  if (result == 0) std::printf("%zu recibos pendientes de %d socios\n", records.size(), members);
  return result;
}

}  // namespace canalix::cli
