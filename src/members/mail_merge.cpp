// The mail merge; see mail_merge.h.
#include "members/mail_merge.h"

#include <optional>

#include "members/area_standing.h"
#include "members/member_listings.h"
#include "output/cp1252.h"
#include "output/text_format.h"

namespace canalix::members {
namespace {

using output::ALLTRIM;
using output::utf8FromCp1252;

// A community value, or 30 blanks where there is none (room to fill in by hand).
std::string orBlanks(const std::string& value) { return value.empty() ? std::string(30, ' ') : value; }

// Writes `letter` to `file`, never over the template it was made from.
void saveLetter(const output::OfficeDocument& letter, const std::filesystem::path& file,
                const std::filesystem::path& document) {
  // With an error_code, equivalent reports false instead of throwing when the paths cannot be
  // compared, as for a target not written yet, so only a target that resolves to the template file
  // itself is refused.
  std::error_code ec;
  if (std::filesystem::equivalent(file, document, ec))
    throw output::DocumentError("La carta " + file.string() + " ocuparía el lugar de la plantilla; elija otra carpeta");
  letter.save(file);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> mergeFields(store::Workspace& ws, const store::WorkArea& s) {
  // Read afresh for every member, since both merge loops call mergeFields once per record.
  const CommunityData co = communityData(ws);
  // Sexo "E" marks a company, which is addressed by its trimmed Nombre; anyone else goes through
  // addressName.
  const bool company = s.getText("Sexo") == "E";
  const std::string name = company ? ALLTRIM(s.getText("Nombre")) : addressName(s);
  // Values as the tables hold them, in CP1252; the loop below converts each one to UTF-8 and keeps
  // this order, which is the order of replacement.
  const std::vector<std::pair<std::string, std::string>> cp1252 = {
      {"[NOMBRECOMUNIDAD]", co.name},
      {"[DOMICILIOCOMUNIDAD]", co.address},
      {"[CPOSTALYLOCALIDADCOMUNIDAD]", postalTown(co.cpostal, co.town, co.province)},
      {"[TELEFONOCOMUNIDAD]", orBlanks(co.phone)},
      {"[EMAILCOMUNIDAD]", orBlanks(co.email)},
      {"[TRATAMIENTO]", ALLTRIM(s.getText("Tratami"))},
      {"[NUMEROSOCIO]", ALLTRIM(s.getText("NumSocio"))},
      {"[NOMBRE]", name},
      {"[DOMICILIO]", ALLTRIM(s.getText("Domicilio"))},
      {"[CPOSTALYLOCALIDAD]", postalTown(s.getText("Cpostal"), s.getText("Localidad"), s.getText("Provincia"))},
  };
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& [placeholder, value] : cp1252) fields.emplace_back(placeholder, utf8FromCp1252(value));
  return fields;
}

int FUSIONWORD(ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records,
               const std::filesystem::path& document, bool show, output::WordProcessor& processor) {
  std::error_code ec;
  // The error_code form turns an unreadable path into false, so a missing or inaccessible template
  // brings the alert instead of an exception.
  if (document.empty() || !std::filesystem::is_regular_file(document, ec)) {
    ui.alert(kNoMergeDocument);
    return 0;
  }
  store::WorkArea& socios = ws.area("SOCIOS");
  // Kept alive for the whole run, while DBGOTO moves SOCIOS from member to member.
  Standing standing(socios);
  int printed = 0;
  for (uint32_t recno : records) {
    socios.DBGOTO(recno);
    // A record number past the last is skipped and not counted.
    if (socios.Eof()) continue;
    // Each member gets its own TWord session, opened on the template and closed with End(false)
    // after printing.
    output::TWord word(processor);
    // Without a word processor the run stops here: the user was told once.
    if (!word.New()) break;
    if (!word.OpenDoc(document)) break;  // the same template would fail for every member
    if (show) word.Visualizar();
    for (const auto& [placeholder, value] : mergeFields(ws, socios)) word.Replace(placeholder, value);
    if (show) word.Visualizar();
    // Only successful prints are counted; a failed print moves on to the next member.
    if (word.PrintDoc()) ++printed;
    word.End(false);
  }
  return printed;
}

std::vector<std::filesystem::path> mergeToFiles(store::Workspace& ws, const std::vector<uint32_t>& records,
                                                const std::filesystem::path& document,
                                                const std::filesystem::path& folder, bool oneDocument) {
  store::WorkArea& socios = ws.area("SOCIOS");
  Standing standing(socios);
  // Opened once; a template that cannot be read throws before any file is written.
  const output::OfficeDocument blank = output::OfficeDocument::open(document);
  const std::string stem = document.stem().string();
  std::optional<output::OfficeDocument> all;
  std::vector<std::filesystem::path> written;
  for (uint32_t recno : records) {
    socios.DBGOTO(recno);
    if (socios.Eof()) continue;
    // A copy per member, so replacements never carry over from one letter to the next.
    output::OfficeDocument letter = blank;
    for (const auto& [placeholder, value] : mergeFields(ws, socios)) letter.replace(placeholder, value);
    if (oneDocument) {
      // The first letter becomes the document, and each later one is appended to it.
      if (all) all->append(letter);
      else all = std::move(letter);
      continue;
    }
    const std::filesystem::path file =
        folder / (ALLTRIM(socios.getText("NumSocio")) + "-" + stem + letter.extension());
    // A throw here leaves the files already saved on disk, but their list is never returned.
    saveLetter(letter, file, document);
    written.push_back(file);
  }
  // Empty when oneDocument is false or no record was found, and then nothing more is written.
  if (all) {
    const std::filesystem::path file = folder / (stem + all->extension());
    saveLetter(*all, file, document);
    written.push_back(file);
  }
  return written;
}

}  // namespace canalix::members
