// The options map (MAPA). The page, in centimetres from the sheet's top-left
// corner of a landscape A4 (21 rows by 29.7 columns):
//
//   frame (1, 1)-(20, 28.7)                          title block (2..6.7, 23.5..27.5)
//   heading boxes at columns 1.5..5                  items at columns 6.1, 11.6,
//   ("DATOS DE...." rows 7.5..8.5,                   16.1 or 16.6, and 19.6, by level
//    "UTILIDADES" rows 16.5..17.5)
//
// Each list of items hangs from a vertical line 0.6 cm left of its column, with
// a tick 0.5 cm long to each item 0.2 cm below the item's text row; a
// horizontal line joins that vertical line to the parent at the parent's tick
// row, starting where the parent's text (or heading box) ends. Boxes paint
// their inside white, so every box is drawn before what lies on it.
#include "shell/options_map.h"

#include <algorithm>
#include <array>

namespace canalix::shell {
namespace {

using output::CAJA;
using output::LINEA;
using output::PageCanvas;
using output::PrintBrush;
using output::PrintFont;
using output::PrintPen;

struct Heading {
  std::string_view text;
  double top;
  double bottom;
  double textRow;
};

constexpr Heading kHeadings[] = {
    {"DATOS DE....", 7.5, 8.5, 7.7},
    {"UTILIDADES", 16.5, 17.5, 16.7},
};
constexpr double kHeadingLeft = 1.5;
constexpr double kHeadingRight = 5;
constexpr double kHeadingTextColumn = 2;

constexpr MapItem kItems[] = {
    {"Socios", 1.8, 6.1, 1, "DATOS DE...."},
    {"Parcelas", 4.3, 6.1, 1, "DATOS DE...."},
    {"Recibos", 6.3, 6.1, 1, "DATOS DE...."},
    {"Contabilidad", 9.3, 6.1, 1, "DATOS DE...."},
    {"Datos más frecuentes", 12.3, 6.1, 1, "DATOS DE...."},
    {"Usuarios", 14.3, 6.1, 1, "DATOS DE...."},
    {"Copias de Seguridad", 15.3, 6.1, 1, "UTILIDADES"},
    {"Reorganizar archivos", 15.8, 6.1, 1, "UTILIDADES"},
    {"Calculadora de Windows", 16.3, 6.1, 1, "UTILIDADES"},
    {"Calculadora del programa (F9)", 16.8, 6.1, 1, "UTILIDADES"},
    {"Calendario (F11)", 17.3, 6.1, 1, "UTILIDADES"},
    {"Editor de textos", 17.8, 6.1, 1, "UTILIDADES"},
    {"Mapa de CANALIX", 18.3, 6.1, 1, "UTILIDADES"},
    {"Nuevo/Modificar/Borrar/Notas", 1.8, 11.6, 2, "Socios"},
    {"Imprimir", 2.3, 11.6, 2, "Socios"},
    {"Nuevo, Modificar, Borrar", 4.3, 11.6, 2, "Parcelas"},
    {"PARCELAS (Todas) ", 4.8, 11.6, 2, "Parcelas"},
    {"Nuevo, Modificar, Borrar", 6.3, 11.6, 2, "Recibos"},
    {"Imprimir (Recibos y resumen anual)", 6.8, 11.6, 2, "Recibos"},
    {"RECIBOS (Todos)", 7.3, 11.6, 2, "Recibos"},
    {"Gestión de Recibos Pendientes de Pago", 7.8, 11.6, 2, "Recibos"},
    {"Grupos de Gastos / Ingresos", 8.8, 11.6, 2, "Contabilidad"},
    {"Conceptos de Gastos / Ingresos", 9.3, 11.6, 2, "Contabilidad"},
    {"Control de Gastos / Ingresos", 9.8, 11.6, 2, "Contabilidad"},
    {"Datos más frecuentes en socios y parcelas", 11.8, 11.6, 2, "Datos más frecuentes"},
    {"Datos de la Comunidad", 12.3, 11.6, 2, "Datos más frecuentes"},
    {"Datos en recibos y otros", 12.8, 11.6, 2, "Datos más frecuentes"},
    {"Control de usuarios del programa", 13.8, 11.6, 2, "Usuarios"},
    {"Control de accesos al programa", 14.3, 11.6, 2, "Usuarios"},
    {"Realizar copias", 15.3, 11.6, 2, "Copias de Seguridad"},
    {"Restaurar copias", 15.8, 11.6, 2, "Copias de Seguridad"},
    {"Listado", 2.3, 16.1, 3, "Imprimir"},
    {"Señas postales", 2.8, 16.1, 3, "Imprimir"},
    {"Generar recibos de un periodo", 4.2, 16.6, 3, "PARCELAS (Todas) "},
    {"Modificar (Individual o en bloque)", 4.8, 16.6, 3, "PARCELAS (Todas) "},
    {"Imprimir listado", 5.3, 16.6, 3, "PARCELAS (Todas) "},
    {"Ver resumen del periodo", 8.8, 19.6, 4, "RECIBOS (Todos)"},
    {"Modificar recibo (Individual o en bloque)", 9.3, 19.6, 4, "RECIBOS (Todos)"},
    {"Generar fichero adeudo en cuenta norma bancaria 19", 9.8, 19.6, 4, "RECIBOS (Todos)"},
    {"Imprimir (Recibos, Resumen Anual, Listado, Señas postales)", 10.3, 19.6, 4, "RECIBOS (Todos)"},
};

constexpr double kTickBelowText = 0.2;
constexpr double kSpineLeftOfItems = 0.6;
constexpr double kTickLength = 0.5;
constexpr double kInnerFrame = 0.05;

const PrintPen kPen{5};
const PrintBrush kGrey{output::kLightGrey};

// Headings and levels 1 to 4: Arial italic 12, 11, 10, 9 and 8.
const PrintFont& levelFont(int level) {
  static const std::array<PrintFont, 5> fonts = {
      PrintFont{"Arial", 12, false, true}, PrintFont{"Arial", 11, false, true},
      PrintFont{"Arial", 10, false, true}, PrintFont{"Arial", 9, false, true},
      PrintFont{"Arial", 8, false, true},
  };
  return fonts[size_t(std::clamp(level, 0, 4))];
}

// A box with a grey frame 0.05 cm inside it.
void boxWithInnerFrame(PageCanvas& job, double top, double left, double bottom, double right) {
  CAJA(top, left, bottom, right, job, 0, nullptr, &kPen);
  CAJA(top + kInnerFrame, left + kInnerFrame, bottom - kInnerFrame, right - kInnerFrame, job, 1, &kGrey);
}

void drawTitleBlock(PageCanvas& job) {
  const PrintFont title{"Arial", 12, true, false};
  boxWithInnerFrame(job, 2, 23.5, 6.7, 27.5);
  boxWithInnerFrame(job, 2.5, 24, 5.5, 27);
  CAJA(3, 24.5, 5, 26.5, job, 0, nullptr, &kPen);
  output::SAYBITMAP(3.03, 24.55, 1.95, 1.95, "CANALIX", job);
  job.CmSay(5.6, 23.9, "     MAPA DE", &title);
  job.CmSay(6.1, 23.9, "    CANALIX", &title);
}

// Where the line to a parent's children starts: the pixel row of its tick and
// the pixel column where its text (or its heading box) ends.
output::PixelPoint parentAnchor(const PageCanvas& job, std::string_view parent) {
  for (const Heading& h : kHeadings)
    if (h.text == parent) return job.Cmtr2Pix(h.textRow + kTickBelowText, kHeadingRight);
  for (const MapItem& item : kItems) {
    if (item.text != parent) continue;
    output::PixelPoint at = job.Cmtr2Pix(item.row + kTickBelowText, item.column);
    at.col += job.textWidth(item.text, &levelFont(item.level));
    return at;
  }
  return {};
}

// The vertical line of the children of `parent`, from the highest tick (or the
// parent's row) to the lowest, and the line that joins it to the parent.
void drawBranch(PageCanvas& job, std::string_view parent) {
  const output::PixelPoint from = parentAnchor(job, parent);
  int top = from.row;
  int bottom = from.row;
  int spine = -1;
  for (const MapItem& item : kItems) {
    if (item.parent != parent) continue;
    const output::PixelPoint tick = job.Cmtr2Pix(item.row + kTickBelowText, item.column - kSpineLeftOfItems);
    top = std::min(top, tick.row);
    bottom = std::max(bottom, tick.row);
    spine = tick.col;
  }
  if (spine < 0) return;
  job.Line(top, spine, bottom, spine, &kPen);
  job.Line(from.row, from.col, from.row, spine, &kPen);
}

}  // namespace

std::span<const MapItem> mapItems() { return kItems; }

void MAPA(PageCanvas& job) {
  job.SetSize(output::kA4WidthTenthsMm, output::kA4LengthTenthsMm);
  job.switchToLandscape();
  job.StartPage();
  CAJA(1, 1, 20, 28.7, job, 0, nullptr, &kPen);
  drawTitleBlock(job);
  for (const Heading& h : kHeadings) {
    boxWithInnerFrame(job, h.top, kHeadingLeft, h.bottom, kHeadingRight);
    job.CmSay(h.textRow, kHeadingTextColumn, h.text, &levelFont(0));
  }
  for (const MapItem& item : kItems) {
    job.CmSay(item.row, item.column, item.text, &levelFont(item.level));
    const double tickRow = item.row + kTickBelowText;
    const double spine = item.column - kSpineLeftOfItems;
    LINEA(tickRow, spine, tickRow, spine + kTickLength, job, &kPen);
  }
  // One branch per parent, drawn at its first child.
  for (size_t i = 0; i < std::size(kItems); ++i) {
    const std::string_view parent = kItems[i].parent;
    if (std::none_of(kItems, kItems + i, [&](const MapItem& m) { return m.parent == parent; }))
      drawBranch(job, parent);
  }
  job.EndPage();
}

}  // namespace canalix::shell
