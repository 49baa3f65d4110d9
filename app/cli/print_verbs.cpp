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

#include "shell/options_map.h"
#include "terminal_port.h"
#include "ui/ui_port.h"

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

}  // namespace canalix::cli
