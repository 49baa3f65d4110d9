// canalix-cli: the headless companion of canalix over the same data directory.
// One table of verbs; a missing or unknown verb prints the usage and exits 2.
// An engine error that escapes a verb prints the error report and exits 1.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/bank_verbs.h"
#include "cli/cash_verbs.h"
#include "cli/cli_verbs.h"
#include "cli/listing_verbs.h"
#include "cli/print_verbs.h"
#include "store/engine_error.h"

namespace {

using canalix::cli::Args;

// `name` is compared exactly with the word after the program name. `synopsis` is printed as it
// stands, so a line break in it must be followed by the indentation of the continuation. `run`
// receives only the arguments after the verb and returns the exit status.
struct Verb {
  std::string_view name;
  std::string_view synopsis;
  int (*run)(const Args&);
};

// The table's order is the order of the usage listing. The lookup takes the first entry whose name
// matches, so a repeated name would hide the later entry.
constexpr Verb kVerbs[] = {
    {"init", "init DIRECTORIO          crea DIRECTORIO y las tablas e índices que falten", canalix::cli::initVerb},
    {"demo", "demo DIRECTORIO          prepara DIRECTORIO y lo llena con una comunidad de demostración",
     canalix::cli::demoVerb},
    {"dump", "dump DIRECTORIO TABLA [--order N|ETIQUETA] [--scope DESDE HASTA]\n"
             "                           vuelca los registros de TABLA como texto delimitado",
     canalix::cli::dumpVerb},
    {"append", "append DIRECTORIO TABLA ARCHIVO --sdf|--delimited [DELIMITADOR]\n"
               "                           añade a TABLA las líneas de un archivo de texto",
     canalix::cli::appendVerb},
    {"copy", "copy DIRECTORIO TABLA ARCHIVO --sdf|--delimited [DELIMITADOR]\n"
             "                           copia los registros de TABLA en un archivo de texto",
     canalix::cli::copyVerb},
    {"reorganize", "reorganize DIRECTORIO    reorganiza todas las tablas y reconstruye sus índices",
     canalix::cli::reorganizeVerb},
    {"backup", "backup DIRECTORIO ZIP    copia de seguridad de los ficheros de datos de DIRECTORIO en ZIP",
     canalix::cli::backupVerb},
    {"restore", "restore DIRECTORIO ZIP [--yes]  restaura en DIRECTORIO la copia ZIP (--yes responde sí)",
     canalix::cli::restoreVerb},
    {"import-readings", "import-readings DIRECTORIO FICHERO --number N  importa las lecturas (.PRN o CSV) y las anota",
     canalix::cli::importReadingsVerb},
    {"generate",
     "generate DIRECTORIO --year AAAA --number NN [--dates EMISION,CARGO,LIMITE] [--general-meter N] "
     "[--electricity IMPORTE] [--post-ledger]  genera los recibos del periodo",
     canalix::cli::generateVerb},
    {"check", "check DIRECTORIO [TABLA] comprueba TABLA, o todas, y sus índices", canalix::cli::checkVerb},
    {"iban", "iban CCC                 IBAN de una cuenta de 20 dígitos", canalix::cli::ibanVerb},
    {"ccc", "ccc DIGITOS18            cuenta de 20 dígitos con sus dígitos de control", canalix::cli::cccVerb},
    {"dni", "dni NUMERO TIPO          comprueba un documento (1 NIF, 2 pasaporte, 3 NIE, 4 CIF)",
     canalix::cli::dniVerb},
    {"creditor-id", "creditor-id CODIGO NIF   identificador SEPA del acreedor (35 caracteres)",
     canalix::cli::creditorIdVerb},
    {"n19", "n19 DIRECTORIO --year AÑO --number NN FICHERO [--pagados] [--listado PDF]  remesa Norma 19 de los recibos domiciliados del periodo",
     canalix::cli::n19Verb},
    {"sepa", "sepa DIRECTORIO --year AÑO --number NN FICHERO [--pagados] [--listado PDF] [--xml]  remesa SEPA (C19.14, o XML pain.008 con --xml) de los recibos domiciliados",
     canalix::cli::sepaVerb},
    {"print-map", "print-map DIRECTORIO PDF escribe en el PDF el mapa de opciones de CANALIX",
     canalix::cli::printMapVerb},
    {"print-receipts",
     "print-receipts DIRECTORIO --year AÑO --number NN PDF  escribe en el PDF los recibos NN/AÑO",
     canalix::cli::printReceiptsVerb},
    {"payments", "payments DIRECTORIO FICHERO [--results SALIDA.DBF]  anota los pagos del fichero del banco",
     canalix::cli::paymentsVerb},
    {"returns", "returns DIRECTORIO FICHERO [--listado PDF]  anota las devoluciones del banco (C19.14 o pain.002)",
     canalix::cli::returnsVerb},
    {"claims", "claims DIRECTORIO --year AÑO PDF  detalle de los recibos pendientes del año, por socio",
     canalix::cli::claimsVerb},
    {"members-list", "members-list DIRECTORIO --layout N PDF [--members N,N...]  listado de socios (diseño 1, 2 o 3)",
     canalix::cli::membersListVerb},
    {"labels", "labels DIRECTORIO PDF [--members N,N...] [--remite]  señas postales, una página por socio",
     canalix::cli::labelsVerb},
    {"merge", "merge DIRECTORIO PLANTILLA CARPETA [--members N,N...] [--one-document]  cartas de la fusión (.odt, .docx)",
     canalix::cli::mergeVerb},
    {"cash-book", "cash-book DIRECTORIO --year AÑO PDF [--kind todos|entradas|salidas] [--daily]  libro de caja del año",
     canalix::cli::cashBookVerb},
    {"cash-count", "cash-count DIRECTORIO PDF [--date DD-MM-AAAA]  arqueo de caja más reciente (o el de esa fecha)",
     canalix::cli::cashCountVerb},
    {"summaries", "summaries DIRECTORIO --year AÑO PDF  resúmenes anuales de recibos (totales y desglose)",
     canalix::cli::summariesVerb},
    {"mandate", "mandate DIRECTORIO SOCIO PDF  mandato SEPA del socio rellenado en SEPA.PDF con pdftk",
     canalix::cli::mandateVerb},
};

// Exits with 2, which callers can tell apart from the 1 returned by a failing verb. `%.*s` is used
// because a string_view carries no terminating null.
int usage() {
  std::fputs("Uso: canalix-cli ORDEN ARGUMENTOS...\nÓrdenes:\n", stderr);
  for (const Verb& v : kVerbs) std::fprintf(stderr, "  %.*s\n", int(v.synopsis.size()), v.synopsis.data());
  return 2;
}

// Prints both codes, the description, the detail only when there is one, and then the operation
// and the file that failed.
void report(const canalix::store::EngineError& e) {
  std::fprintf(stderr, "Error %d/%d: %s\n", e.genCode(), e.subCode(), e.description().c_str());
  if (!e.detail().empty()) std::fprintf(stderr, "Detalle: %s\n", e.detail().c_str());
  std::fprintf(stderr, "Operación: %s\nArchivo: %s\n", e.operation().c_str(), e.file().c_str());
}

}  // namespace

// With no verb at all the program prints the usage and exits with 2.
int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view name = argv[1];
  // The verb sees its own arguments from index 0. For example, "canalix-cli append D T F --sdf"
  // passes {D, T, F, --sdf}.
  const Args args(argv + 2, argv + argc);
  for (const Verb& v : kVerbs) {
    if (v.name != name) continue;
    // The verb's return value becomes the process's exit status unchanged.
    try {
      return v.run(args);
    } catch (const canalix::store::EngineError& e) {
      report(e);
      return 1;
    } catch (const std::exception& e) {
      // Any other standard exception becomes one prefixed line on stderr, and the program exits
      // with 1.
      return canalix::cli::fail(e.what());
    }
  }
  // Reached only when no entry matched. The unknown word is named before the usage, and the exit
  // status is 2.
  std::fprintf(stderr, "canalix-cli: orden desconocida: %s\n", argv[1]);
  return usage();
}
