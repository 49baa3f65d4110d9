// A member's notes: one text file per member in the data directory, named
// after the trimmed member number with the extension ".DBI" ("  12" has
// 12.DBI), and the member's `Anotacion` flag that says whether it has any.
//
// The text is kept as the file holds it: Windows-1252 with CR LF line breaks.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::members {

// "12.DBI" for member "  12".
std::string notesFileName(std::string_view numSocio);
// The notes file of `numSocio` in `dataDir`: the existing one found without
// regard to case, else the upper-case name.
std::filesystem::path notesPath(const std::filesystem::path& dataDir, std::string_view numSocio);

// The content of the member's notes file; empty when there is none.
std::string readNotes(const std::filesystem::path& dataDir, std::string_view numSocio);

// Replaces the member's notes file with `text`, whole or not at all (written
// aside, then renamed). On failure shows "No se han podido grabar las notas
// ..." with the reason and returns false.
bool writeNotes(ui::UiPort& ui, store::Workspace& ws, std::string_view numSocio, std::string_view text);

// Sets `Anotacion` of the member `socios` stands on: "S" when the trimmed
// text is not empty, one blank when it is, under the record-lock idiom.
bool GRABANOTA(ui::UiPort& ui, store::WorkArea& socios, std::string_view text,
               const store::Sleeper& sleep = {});

// The notes dialog's save: the file, then the flag. A refused lock leaves
// the file written and the flag as it was.
bool saveNotes(ui::UiPort& ui, store::Workspace& ws, std::string_view text, const store::Sleeper& sleep = {});

}  // namespace canalix::members
