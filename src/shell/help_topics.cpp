// The help manual's topics; see help_topics.h.
#include "shell/help_topics.h"

namespace canalix::shell {
namespace {

// The array's order is the order of the index; each topic must match exactly the text the screens
// use.
constexpr HelpTopic kTopics[] = {
    {"01. Canalix", "01-canalix.html"},
    {"02. Periodo de cobro", "02-periodo-de-cobro.html"},
    {"03. Datos", "03-datos.html"},
    {"04. Socios", "04-socios.html"},
    {"05. Parcelas", "05-parcelas.html"},
    {"06. Recibos", "06-recibos.html"},
    {"07. Contabilidad", "07-contabilidad.html"},
    {"08. Usuarios", "08-usuarios.html"},
    {"09. Libro de Caja", "09-libro-de-caja.html"},
    {"10. Copias de seguridad", "10-copias.html"},
    {"11. Utilidades", "11-utilidades.html"},
    {"12. Resumen anual", "12-resumen-anual.html"},
};

}  // namespace

std::span<const HelpTopic> helpTopics() { return kTopics; }

// An exact, case-sensitive comparison against each topic in turn; for "04. Socios" it returns
// "04-socios.html", and an unknown or empty topic gives "index.html".
std::string helpPage(std::string_view topic) {
  for (const HelpTopic& t : kTopics)
    if (t.topic == topic) return std::string(t.page);
  return "index.html";
}

std::optional<std::filesystem::path> helpFolder(const std::filesystem::path& dataDir,
                                                const std::filesystem::path& programDir) {
  std::error_code ec;
  // The three places are tried in this order, and the first one that holds index.html is returned
  // as a canonical path; a file-system error counts as not found.
  for (const std::filesystem::path& folder :
       {dataDir / "help" / "es", programDir / "help" / "es", programDir / ".." / "share" / "canalix" / "help" / "es"}) {
    if (std::filesystem::is_regular_file(folder / "index.html", ec)) return std::filesystem::weakly_canonical(folder, ec);
  }
  return std::nullopt;
}

}  // namespace canalix::shell
