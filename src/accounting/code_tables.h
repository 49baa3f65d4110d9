// The two code tables of the ledger, groups (CODIGOS) and concepts
// (CONCEPTO): the uniqueness check of a group code, the saving of both
// editors under the record-lock idiom, and their listing (IMPRIMIR).
#pragma once

#include <string>
#include <string_view>

#include "output/page_canvas.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::accounting {

inline constexpr std::string_view kAttentionTitle = "¡¡¡ Atención !!!";
inline constexpr std::string_view kDuplicateCode = "Ese código ya existe. Introduzca otro.";

// VALIDACODIGO: true when `code` (three characters, Windows-1252) may be
// stored in the group on which `codigos` stands (a new one when `isNew`). An
// existing group keeping its own code is accepted; otherwise a code that any
// live group holds is refused with the message, whatever order, scopes or
// filter the area has. The area keeps its position.
bool VALIDACODIGO(ui::UiPort& ui, store::WorkArea& codigos, const std::string& code, bool isNew);

// Saves a group: appended when `isNew`, else written over the current record
// of `codigos`, under the record-lock idiom. True when written.
bool saveCodigo(ui::UiPort& ui, store::WorkArea& codigos, bool isNew, const std::string& code,
                const std::string& name);
// Saves a conceptText the same way; concepts may repeat.
bool saveConcepto(ui::UiPort& ui, store::WorkArea& concepto, bool isNew, const std::string& conceptText);

// IMPRIMIR: the listing of the code table `table` ("CODIGOS" or "CONCEPTO")
// over all of `area` from its first record in its current order, drawn on
// `job`. The area is put back on its record afterwards. False when the
// report drew nothing.
bool IMPRIMIR(output::PageCanvas& job, ui::UiPort& ui, store::WorkArea& area, std::string_view table);
// The document name of that listing.
std::string codeListingName(std::string_view table);

}  // namespace canalix::accounting
