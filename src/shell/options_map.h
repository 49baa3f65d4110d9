// The options map of the menu's "Mapa de CANALIX": one landscape A4 page with
// the program's options as a tree, the data tasks under "DATOS DE...." and the
// utilities under "UTILIDADES", and a title block with the program's picture.
#pragma once

#include <span>
#include <string_view>

#include "output/page_canvas.h"

namespace canalix::shell {

inline constexpr std::string_view kMapaDocument = "Mapa de CANALIX";

// One option of the map: its text, where it stands (centimetres from the
// sheet's top-left corner) and the option or heading it hangs from.
struct MapItem {
  std::string_view text;
  double row;
  double column;
  int level;                // 1 to 4, from the headings outwards; sets the font
  std::string_view parent;  // the text of a heading or of an item of the level before
};

// Every option of the map, in drawing order.
std::span<const MapItem> mapItems();

// MAPA: draws the map as one page on `job`, A4 landscape: the frame, the title
// block (boxes, grey inner frames, the picture "CANALIX", "MAPA DE CANALIX"),
// the two boxed headings, and every item with the lines that join it to its
// parent.
void MAPA(output::PageCanvas& job);

}  // namespace canalix::shell
