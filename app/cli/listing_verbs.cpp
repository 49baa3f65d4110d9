// The member printouts of canalix-cli; see listing_verbs.h.
//
// The members are those the members browser shows (its first order, the
// inactive members only when the configuration shows them), or the members
// named by number with --members, in the order given.
#include "listing_verbs.h"

#include <charconv>
#include <cstdio>

#include "config/configuration.h"
#include "members/mail_merge.h"
#include "members/member_listings.h"
#include "members/sepa_mandate.h"
#include "output/external_program.h"
#include "output/cp1252.h"
#include "members/members_browse.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "print_verbs.h"
#include "store/table_orders.h"
#include "verb_directory.h"
#include "verb_options.h"

namespace canalix::cli {
namespace {

// The data directory opened as a running copy opens it, SOCIOS as the
// browser shows it.
struct MembersDirectory {
  // Owns the opened directory; socios points into d->ws, so it is valid only while d lives. Moving
  // the struct moves the unique_ptr, not the workspace, so the pointer stays good after the move.
  std::unique_ptr<VerbDirectory> d;
  store::WorkArea* socios = nullptr;
};

// Opens the directory, prepares it as start-up does, then opens the tables with ABREFI before
// SOCIOS is looked up. SOCIOS gets the browser's first order (tab 0) and the inactive filter the
// configuration asks for. Gives nullopt if opening or preparation fails.
std::optional<MembersDirectory> openMembers(const std::string& dir, const std::string& usage) {
  MembersDirectory m;
  m.d = openVerbDirectory({dir}, usage);
  if (!m.d || !prepareAsStartUp(*m.d)) return std::nullopt;
  store::ABREFI(m.d->ws);
  m.socios = &m.d->ws.area("SOCIOS");
  members::ORDEN(*m.socios, members::memberOrderTabs(), 0);
  members::applyInactiveFilter(*m.socios, config::showInactiveMembers(m.d->ws));
  return m;
}

// The records of the members named in `list` ("3,12,40"), or of every member
// shown when it is empty. An error text names a number no member has.
std::vector<uint32_t> chosenMembers(store::WorkArea& socios, const std::string& list, std::string& error) {
  // An empty list yields every member shown, in the browser order set by openMembers.
  if (list.empty()) return members::visibleMembers(socios);
  std::vector<uint32_t> records;
  // The current order is saved and put back before returning, also after an error break, so SOCIOS
  // keeps the browser's order for later calls.
  const int order = socios.INDEXORD();
  socios.DBSETORDER(socios.orderNumber("NUMSOCIO"));
  size_t from = 0;
  // Walks the comma-separated items. For "3,12": the first comma is at 1, so the item is "3" and
  // from becomes 2. No comma follows, so min() gives 4, the item is "12" and from becomes 5, which
  // ends the loop. A trailing comma ("3,") leaves from equal to size(), so one more empty item is
  // read and rejected.
  while (from <= list.size()) {
    const size_t comma = std::min(list.find(',', from), list.size());
    const std::string number = output::ALLTRIM(list.substr(from, comma - from));
    from = comma + 1;
    int n = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    // Rejects empty items, text that is not a number or has characters after it ("12a" stops at
    // 'a'), and values outside 1 to 9999. The item is trimmed first, so " 12 " is accepted.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || n <= 0 || n > 9999) {
      error = "número de socio no válido: " + number;
      break;
    }
    // The key is the parsed value padded on the left to width 4. Leading zeros are therefore
    // ignored: "007" seeks 7. The error quotes the item as it was typed.
    if (!socios.DBSEEK(output::PADL(std::to_string(n), 4))) {
      error = "no existe el socio " + number;
      break;
    }
    // Duplicates are kept: "3,3" gives the same record twice.
    records.push_back(socios.RECNO());
  }
  socios.DBSETORDER(order);
  return records;
}

// The directory opened with the members `list` names (or every member shown);
// null after saying why.
struct Chosen {
  MembersDirectory m;
  std::vector<uint32_t> records;
};
// The record list may be empty when no list is given and no member is shown; each verb decides
// whether that is an error.
std::optional<Chosen> openChosen(const std::string& dir, const std::string& list, const std::string& usage) {
  std::optional<MembersDirectory> m = openMembers(dir, usage);
  if (!m) return std::nullopt;
  std::string error;
  std::vector<uint32_t> records = chosenMembers(*m->socios, list, error);
  if (!error.empty()) {
    fail(error);
    return std::nullopt;
  }
  return Chosen{std::move(*m), std::move(records)};
}

}  // namespace

int membersListVerb(const Args& args) {
  const std::string usage = "members-list DIRECTORIO --layout N PDF [--members N,N...]";
  // Only --layout and --members take values; any other option is reported through p.error.
  const VerbOptions p = parseVerbOptions(args, {"--layout", "--members"});
  if (!p.error.empty()) return fail(p.error);
  const std::string layout = p.value("--layout");
  if (p.positional.size() != 2 || layout.empty())
    return fail("uso: canalix-cli " + usage);
  if (layout != "1" && layout != "2" && layout != "3")
    return fail("el diseño del listado es 1 (votaciones), 2 (columnas elegidas) o 3 (dos líneas)");
  std::error_code ec;
  // The PDF path is made absolute before the directory is opened, against the working directory
  // the command started in. The error code is not checked.
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[1], ec);
  std::optional<Chosen> c = openChosen(p.positional[0], p.value("--members"), usage);
  if (!c) return 1;
  MembersDirectory* m = &c->m;
  const std::vector<uint32_t>& records = c->records;
  if (records.empty()) return fail("no hay socios que listar");
  members::ListingOptions options = members::readListingOptions(m->d->ws, output::DATE());
  // Validated above, so layout[0] - '0' can only be 1, 2 or 3, e.g. "2" gives layout 2.
  options.layout = members::ListingLayout(layout[0] - '0');
  store::Workspace& ws = m->d->ws;
  store::WorkArea& socios = *m->socios;
  // The lambda captures ws, socios, options and records by reference; all of them outlive
  // printToPdf, which runs the job before it returns.
  return printToPdf(
      std::string(members::kListingDocument),
      [&](output::PageCanvas& job, ui::UiPort& ui) {
        members::printMemberListing(job, ui, ws, socios, options, records);
      },
      pdf);
}

int labelsVerb(const Args& args) {
  const std::string usage = "labels DIRECTORIO PDF [--members N,N...] [--remite]";
  const VerbOptions p = parseVerbOptions(args, {"--members"}, {"--remite"});
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 2) return fail("uso: canalix-cli " + usage);
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[1], ec);
  std::optional<Chosen> c = openChosen(p.positional[0], p.value("--members"), usage);
  if (!c) return 1;
  MembersDirectory* m = &c->m;
  const std::vector<uint32_t>& records = c->records;
  // --remite turns the sender on; without it the configuration's address option decides.
  const bool sender = p.has("--remite") || members::readAddressOptions(m->d->ws).sender;
  store::Workspace& ws = m->d->ws;
  return printToPdf(std::string(members::kAddressesDocument), [&](output::PageCanvas& job) {
    members::IMPRESENAS(job, ws, "SOCIOS", records, sender);
  }, pdf);
}

int mergeVerb(const Args& args) {
  const std::string usage = "merge DIRECTORIO PLANTILLA CARPETA [--members N,N...] [--one-document]";
  const VerbOptions p = parseVerbOptions(args, {"--members"}, {"--one-document"});
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 3) return fail("uso: canalix-cli " + usage);
  std::error_code ec;
  const std::filesystem::path document = std::filesystem::absolute(p.positional[1], ec);
  const std::filesystem::path folder = std::filesystem::absolute(p.positional[2], ec);
  // The template and output folder are checked before the directory is opened, so bad paths fail
  // without preparing the data.
  if (!std::filesystem::is_regular_file(document, ec)) return fail(std::string(members::kNoMergeDocument) + ": no existe " + document.string());
  if (!std::filesystem::is_directory(folder, ec)) return fail("no existe la carpeta " + folder.string());
  std::optional<Chosen> c = openChosen(p.positional[0], p.value("--members"), usage);
  if (!c) return 1;
  MembersDirectory* m = &c->m;
  const std::vector<uint32_t>& records = c->records;
  if (records.empty()) return fail("no hay socios a los que escribir");
  // Only DocumentError becomes an error message and exit 1; any other exception passes on. The
  // paths are printed once mergeToFiles has returned them all.
  try {
    for (const std::filesystem::path& file : members::mergeToFiles(m->d->ws, records, document, folder, p.has("--one-document")))
      std::printf("%s\n", file.string().c_str());
  } catch (const output::DocumentError& e) {
    return fail(e.what());
  }
  return 0;
}

int mandateVerb(const Args& args) {
  const std::string usage = "mandate DIRECTORIO SOCIO PDF";
  const VerbOptions p = parseVerbOptions(args, {});
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 3)
    return fail("uso: canalix-cli " + usage);
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[2], ec);
  // The member argument is used as the --members list, so "3,4" parses but is then refused because
  // it is not exactly one record.
  std::optional<Chosen> c = openChosen(p.positional[0], p.positional[1], usage);
  if (!c) return 1;
  MembersDirectory* m = &c->m;
  const std::vector<uint32_t>& records = c->records;
  if (records.size() != 1) return fail("indique un solo socio");
  store::WorkArea& socios = *m->socios;
  // SOCIOS must be positioned on the member before its Cuenta field is read.
  socios.DBGOTO(records.front());
  const std::string account = socios.getText("Cuenta");
  // Only the trimmed length is checked here, not whether every character is a digit.
  if (output::ALLTRIM(account).size() != 20)
    return fail("el socio " + p.positional[1] + " no tiene una cuenta bancaria de 20 dígitos");
  const store::Date today = output::DATE();
  const members::SepaData sepa = members::sepaDataOf(m->d->ws, socios, account, today);
  TerminalPort port;
  members::MandateSetup setup;
  setup.dataDir = m->d->dir;
  setup.workFolder = output::processWorkFolder();
  setup.time = output::TIME();
  const std::optional<std::filesystem::path> made =
      members::IMPRIMIRMANDATO(port, m->d->ws, socios, sepa, today, setup, {});
  if (!made) return 1;
  std::filesystem::copy_file(*made, pdf, std::filesystem::copy_options::overwrite_existing, ec);
  std::error_code removed;
  // The intermediate file is removed whether or not the copy worked, and any error from the
  // removal is ignored.
  std::filesystem::remove(*made, removed);
  // ec still holds the result of copy_file, because the removal used its own error code.
  if (ec) return fail("no se pudo escribir el fichero " + pdf.string());
  std::printf("PDF escrito: %s\n", pdf.string().c_str());
  return 0;
}

}  // namespace canalix::cli
