/*
 * Builds, once, the list of DatoTable configurations that the generic browser looks up by table
 * alias. Small factories turn a field name into a column's value closure: text with an optional
 * prefix, a date through DTOC, or a number through STR at the field's own width and decimals. Each
 * entry pairs its columns with an editor kind, title closures for new and existing records, the
 * deletion description, a print action, a read-only flag and an optional row colour. datoTable
 * builds the list on its first call and returns pointers into it that stay valid afterwards.
 */
#include "accounting/dato_tables.h"

#include <array>

#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "store/names.h"

namespace canalix::accounting {
namespace {

using store::WorkArea;

// The prefix is placed in front of the raw field text. The result stays Windows-1252, as
// DatoColumn's value requires.
std::function<std::string(WorkArea&)> text(std::string field, std::string before = {}) {
  return [field, before](WorkArea& a) { return before + a.getText(field); };
}

std::function<std::string(WorkArea&)> date(std::string field) {
  return [field](WorkArea& a) { return output::DTOC(a.getDate(field)); };
}

// STR of a numeric field: its own width and decimals.
std::function<std::string(WorkArea&)> number(std::string field) {
  return [field](WorkArea& a) {
    // Width and decimals are looked up in the area's structure each time the closure runs, so the
    // column follows however the field is stored.
    const store::FieldSpec& f = a.structure()[size_t(a.fieldIndex(field))];
    return output::STR(a.getNumber(field), f.width, f.decimals);
  };
}

// Titles and descriptions are UTF-8 while table text is Windows-1252, so every field embedded in
// them goes through this conversion.
std::string utf8(const std::string& tableText) { return output::utf8FromCp1252(tableText); }

// Fecha comes first, followed by one right-aligned number column for each of the 14 entries: seven
// banknotes, the cheques and six coins, 15 columns in all.
std::vector<DatoColumn> cashCountColumns() {
  static constexpr std::array<std::pair<const char*, const char*>, 14> kCounts = {{{"EU500", "500 E."},
                                                                                   {"EU200", "200 E."},
                                                                                   {"EU100", "100 E."},
                                                                                   {"EU50", "50 E."},
                                                                                   {"EU20", "20 E."},
                                                                                   {"EU10", "10 E."},
                                                                                   {"EU5", "5 E."},
                                                                                   {"CHEQUE", "CHEQUES"},
                                                                                   {"CE50", "50 cent."},
                                                                                   {"CE20", "20 cent."},
                                                                                   {"CE10", "10 cent."},
                                                                                   {"CE5", "5 cent."},
                                                                                   {"CE2", "2 cent."},
                                                                                   {"CE1", "1 cent."}}};
  // A width of 0 leaves the column at the list's default width.
  std::vector<DatoColumn> columns = {{"Fecha", 0, false, date("Fecha")}};
  for (const auto& [field, title] : kCounts) columns.push_back({title, 0, true, number(field)});
  return columns;
}

std::vector<DatoTable> makeTables() {
  std::vector<DatoTable> t;
  t.push_back({"CODIGOS",
               "Mantenimiento de datos de Códigos de Gastos/Ingresos",
               "CODIGOS GASTOS/INGRESOS",
               "07. Contabilidad",
               {{" Clave   ", 45, false, text("Codigo", "    ")},
                {"                  Denominación", 170, false, text("NomCodigo")}},
               DatoEditor::kCodigo,
               "Alta de nuevo Grupo de Gastos/Ingresos",
               [](WorkArea& a) {
                 // The existing-record title joins the converted code and name with a hyphen.
                 return "Ver/Modificar Grupo de Gastos/Ingresos " + utf8(a.getText("Codigo")) + "-" +
                        utf8(a.getText("NomCodigo"));
               },
               [](WorkArea& a) { return "Grupo de Gastos/Ingresos " + utf8(a.getText("Codigo")); },
               DatoPrint::kCodeListing,
               false,
               {}});
  // Concepts have a single column, indented by four spaces like the group code.
  t.push_back(
      {"CONCEPTO",
       "Mantenimiento de datos de Conceptos de Gastos/Ingresos",
       "CONCEPTOS GASTOS/INGRESOS",
       "07. Contabilidad",
       {{"                  Concepto    ", 170, false, text("Concepto", "    ")}},
       DatoEditor::kConcepto,
       "Alta de nuevo Concepto de Gastos/Ingresos",
       [](WorkArea& a) { return "Ver/Modificar Concepto de Gastos/Ingresos " + utf8(a.getText("Concepto")); },
       [](WorkArea& a) { return "Concepto de Gastos/Ingresos " + utf8(a.getText("Concepto")); },
       DatoPrint::kCodeListing,
       false,
       {}});
  // CAJA has no help topic, and it uses the same fixed title for every existing movement.
  t.push_back({"CAJA",
               "Mantenimiento de datos del Libro de Caja",
               "LIBRO DE CAJA",
               "",
               {{"Fecha", 0, false, date("Fecha")},
                {"Importe", 0, true, number("Importe")},
                {"        Concepto", 0, false, text("Concepto")},
                {"   Cliente/Proveedor", 0, false, text("Cliente")}},
               DatoEditor::kApunte,
               "Alta de nuevo Apunte",
               [](WorkArea&) { return std::string("Modificar Apunte"); },
               [](WorkArea& a) { return utf8(a.getText("Concepto")); },
               DatoPrint::kCashBook,
               false,
               [](WorkArea& a) { return a.getNumber("Tipo") == 2 ? kCashOutColour : kCashInColour; }});
  // The count's date is what identifies a count in its deletion description.
  t.push_back({"ARQUEO",
               "Mantenimiento de datos de Arqueo de Caja",
               "ARQUEO DE CAJA",
               "",
               cashCountColumns(),
               DatoEditor::kArqueo,
               "Alta de nuevo Arqueo",
               [](WorkArea&) { return std::string("Modificar Arqueo"); },
               [](WorkArea& a) { return "Arqueo de caja del día " + output::DTOC(a.getDate("Fecha")); },
               DatoPrint::kCashCount,
               false,
               {}});
  // Users can be edited but have no print action.
  t.push_back({"USUARIOS",
               "Mantenimiento de datos de usuarios del programa",
               "USUARIOS",
               "08. Usuarios",
               {{" Nombre  ", 300, false, text("Nombre", "    ")}, {" Clave", 80, false, text("Clave")}},
               DatoEditor::kUsuario,
               "Alta de nuevo Usuario",
               [](WorkArea& a) { return "Ver/Modificar Usuario " + utf8(a.getText("Nombre")); },
               [](WorkArea& a) { return "Usuario " + utf8(a.getText("Nombre")); },
               DatoPrint::kNone,
               false,
               {}});
  // With no editor, empty title closures and readOnly set, the access log can only be viewed.
  t.push_back({"ACCESOS",
               "Mantenimiento de datos de accesos al programa",
               "ACCESOS",
               "08. Usuarios",
               {{" Fecha", 0, false, date("Fecha")},
                {"Hora Inicio", 0, false, text("Inicio")},
                {"Hora Fin", 0, false, text("Fin")},
                {"Clave Usuario", 0, false, text("Clave")},
                {"Nombre Usuario", 0, false, text("Nombre")}},
               DatoEditor::kNone,
               "",
               {},
               {},
               DatoPrint::kNone,
               true,
               {}});
  return t;
}

}  // namespace

// The static list is built on the first call. The lookup is a linear scan using store::sameName,
// and an alias not in the list gives nullptr.
const DatoTable* datoTable(std::string_view table) {
  static const std::vector<DatoTable> tables = makeTables();
  for (const DatoTable& t : tables)
    if (store::sameName(t.name, table)) return &t;
  return nullptr;
}

}  // namespace canalix::accounting
