// The printing verbs of canalix-cli; see print_verbs.h.
//
// Drawing needs a graphics session (fonts, pictures, the PDF writer): these
// verbs alone make one, on Qt's offscreen platform, so that they run on a
// server without a display and the other verbs never touch the graphics
// libraries at all.
#include "print_verbs.h"

#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "collection/receipt_form.h"
#include "output/text_format.h"
#include "shell/options_map.h"
#include "store/table_orders.h"
#include "terminal_port.h"
#include "ui/ui_port.h"
#include "verb_directory.h"

namespace canalix::cli {
namespace {

// The graphics session of a print verb, made only when there is none.
std::unique_ptr<QGuiApplication> graphicsSession() {
  if (QGuiApplication::instance()) return nullptr;
  static int argc = 1;
  static char name[] = "canalix-cli";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int printToPdf(const std::string& document, const output::PrintJobFunction& draw,
               const std::filesystem::path& pdf) {
  return printToPdf(document, [&draw](output::PageCanvas& job, ui::UiPort&) { draw(job); }, pdf);
}

int printToPdf(const std::string& document,
               const std::function<void(output::PageCanvas& job, ui::UiPort& ui)>& draw,
               const std::filesystem::path& pdf) {
  const auto session = graphicsSession();
  TerminalPort port;
  const auto drawn = [&](output::PageCanvas& job) { draw(job, port); };
  switch (output::printJobToPdf(port, document, drawn, pdf)) {
    case output::PdfJobResult::kWritten:
      std::printf("PDF escrito: %s\n", pdf.string().c_str());
      return 0;
    case output::PdfJobResult::kNoPages:
      return fail("no hay nada que imprimir en " + document);
    case output::PdfJobResult::kNotWritten:
      break;
  }
  return fail("no se pudo escribir el fichero " + pdf.string());
}

int printMapVerb(const Args& args) {
  if (args.size() != 2) return fail("uso: canalix-cli print-map DIRECTORIO PDF");
  std::error_code ec;
  if (!std::filesystem::is_directory(args[0], ec)) return fail("no existe el directorio " + args[0]);
  // The output is named from where the command was given; the drawing works
  // in the data directory, as the program does.
  const std::filesystem::path pdf = std::filesystem::absolute(args[1], ec);
  std::filesystem::current_path(args[0], ec);
  if (ec) return fail("no se puede trabajar en el directorio " + args[0]);
  return printToPdf(std::string(shell::kMapaDocument), shell::MAPA, pdf);
}

namespace {

constexpr const char* kPrintReceiptsUsage =
    "uso: canalix-cli print-receipts DIRECTORIO --year AÑO --number NN PDF";

bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

int printReceiptsVerb(const Args& args) {
  std::string dir, year, number, pdfName;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--year" || a == "--number") && i + 1 < args.size()) {
      (a == "--year" ? year : number) = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      return fail(std::string("opción desconocida: ") + a + "\n" + kPrintReceiptsUsage);
    } else if (dir.empty()) {
      dir = a;
    } else if (pdfName.empty()) {
      pdfName = a;
    } else {
      return fail(kPrintReceiptsUsage);
    }
  }
  if (dir.empty() || pdfName.empty() || year.empty() || number.empty()) return fail(kPrintReceiptsUsage);
  if (year.size() != 4 || !allDigits(year)) return fail("el año debe tener cuatro dígitos: " + year);
  if (number.size() == 1) number = "0" + number;
  if (number.size() != 2 || !allDigits(number) || number == "00" || number > "12")
    return fail("el número de recibo debe ir de 01 a 12: " + number);

  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(pdfName, ec);
  const std::unique_ptr<VerbDirectory> d = openVerbDirectory({dir}, "print-receipts DIRECTORIO");
  if (!d || !prepareAsStartUp(*d)) return 1;
  store::Workspace& ws = d->ws;
  store::ABREFI(ws);
  const std::vector<uint32_t> records = collection::receiptsOfPeriod(ws, year, number);
  if (records.empty()) return fail("no hay recibos " + number + "/" + year + " en " + dir);
  store::WorkArea& recibos = ws.area("RECIBOS");
  recibos.DBGOTO(records.front());
  const std::string document = collection::receiptsDocumentName(recibos, records.size(), true);
  // Pictures (the logo) are looked up from the data directory, as the program does.
  std::filesystem::current_path(d->dir, ec);
  const int result =
      printToPdf(document, [&](output::PageCanvas& job) { collection::IMPRIMERECIBOS(job, ws, records); }, pdf);
  if (result == 0) std::printf("%zu recibos impresos\n", records.size());
  return result;
}

}  // namespace canalix::cli
