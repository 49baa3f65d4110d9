// Member notes files and the note flag.
#include "members/notes_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "output/cp1252.h"
#include "output/text_format.h"
#include "store/file_layer.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {

// Both ends are trimmed: "  12" gives "12.DBI".
std::string notesFileName(std::string_view numSocio) { return output::ALLTRIM(numSocio) + ".DBI"; }

std::filesystem::path notesPath(const std::filesystem::path& dataDir, std::string_view numSocio) {
  const std::string name = notesFileName(numSocio);
  std::error_code ec;
  // The exact name is tried first. Only when it is missing is the directory scanned, comparing
  // each entry's upper-cased name with it, so "12.dbi" is also found. A directory that cannot be
  // read matches nothing.
  if (!std::filesystem::exists(dataDir / name, ec))
    for (const auto& entry : std::filesystem::directory_iterator(dataDir, ec))
      if (output::UPPER(entry.path().filename().string()) == name) return entry.path();
  return dataDir / name;
}

std::string readNotes(const std::filesystem::path& dataDir, std::string_view numSocio) {
  std::ifstream in(notesPath(dataDir, numSocio), std::ios::binary);
  // A missing or unreadable file reads as empty notes.
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeNotes(ui::UiPort& ui, store::Workspace& ws, std::string_view numSocio, std::string_view text) {
  const std::filesystem::path path = notesPath(ws.dataDir(), numSocio);
  const int rc = store::writeFileAside(ws.env(), path, std::string(text));
  // writeFileAside returns 0 on success. Any other value is handed to strerror for the message.
  if (rc == 0) return true;
  ui.stop("No se han podido grabar las notas en el archivo " + path.string() + ":\r\n" + std::strerror(rc));
  return false;
}

bool GRABANOTA(ui::UiPort& ui, store::WorkArea& socios, std::string_view text, const store::Sleeper& sleep) {
  // Line breaks alone are no notes either.
  const bool empty = text.find_first_not_of(" \r\n\t") == std::string_view::npos;
  // A text made only of blanks, tabs, CR and LF gives the blank flag.
  const std::string flag = empty ? " " : "S";
  ui::LockRequest request;
  request.sleep = sleep;
  // The lambda only puts the flag. Locking and retrying are left to writeRecord with the given
  // sleeper.
  return ui::writeRecord(
      ui, socios, [&](store::WorkArea& a) { a.put("Anotacion", flag); }, request);
}

bool saveNotes(ui::UiPort& ui, store::Workspace& ws, std::string_view text, const store::Sleeper& sleep) {
  store::WorkArea& socios = ws.area("SOCIOS");
  // The file goes first. A failed file write leaves the flag untouched; a refused lock after it
  // leaves the new file with the old flag.
  if (!writeNotes(ui, ws, socios.getText("NumSocio"), text)) return false;
  return GRABANOTA(ui, socios, text, sleep);
}

}  // namespace canalix::members
